// What a folder handle holds on Windows, for the files opened in it.
#pragma once

#include <string>

#include "files/folder_handle.h"
#include "files/windows_error.h"

namespace kestrune {

struct folder_handle::native {
    HANDLE handle = INVALID_HANDLE_VALUE;  // held without leave to delete: the folder can't move
    std::wstring path;                     // its path, through held folders only
    ~native();
};

}  // namespace kestrune
