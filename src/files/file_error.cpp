/*
 * Gives the tool's own error values a category, so that they travel as std::error_code beside the
 * system's, each with its message.
 */
#include "files/file_error.h"

#include <string>

namespace kestrune {

const std::error_category& file_error_category()
{
    // Error codes compare categories by address, so every call must return this same object.
    static const struct : std::error_category {
        [[nodiscard]] const char* name() const noexcept override { return "kestrune"; }
        [[nodiscard]] std::string message(int value) const override
        {
            switch (static_cast<file_error>(value)) {
            case file_error::not_regular:
                return "not a regular file";
            case file_error::changed:
                return "the file changed while it was read; nothing was written";
            case file_error::moved:
                return "the folder was moved or replaced while it was searched";
            }
            // Reached for a value that is no enumerator, such as 0.
            return "unknown error";
        }
    } category;
    return category;
}

}  // namespace kestrune
