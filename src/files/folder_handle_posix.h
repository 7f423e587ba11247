// What a folder handle holds on POSIX systems, for the files opened in it.
#pragma once

#include "files/folder_handle.h"

namespace kestrune {

struct folder_handle::native {
    int descriptor = -1;
    ~native();
};

}  // namespace kestrune
