// Reasons of the tool's own for refusing a file or a folder, as std::error_code, beside the
// operating system's.
#pragma once

#include <system_error>

namespace kestrune {

enum class file_error {
    not_regular = 1,  // a FIFO, a device, a socket: reading it could wait for ever or never end
    changed,          // the file changed between its reading and its writing
    moved,            // a folder was moved or replaced while the walk was in it
};

const std::error_category& file_error_category();

inline std::error_code make_error_code(file_error e) { return {static_cast<int>(e), file_error_category()}; }

}  // namespace kestrune

template <>
struct std::is_error_code_enum<kestrune::file_error> : std::true_type {};
