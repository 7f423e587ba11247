// The Windows API's error codes as std::error_code, in the portable form where there is one, so
// that the reasons read as they do on other systems ("No such file or directory").
#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <system_error>

namespace kestrune {

inline std::error_code windows_error(DWORD code = GetLastError())
{
    const std::error_code error(static_cast<int>(code), std::system_category());
    const auto portable = error.default_error_condition();
    return portable.category() == std::generic_category() ? std::error_code(portable.value(), std::generic_category())
                                                          : error;
}

}  // namespace kestrune
