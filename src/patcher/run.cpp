#include <fstream>

#include "patcher/messages.h"
#include "patcher/patcher.h"

namespace kestrune {

int run(std::span<const std::filesystem::path> arguments, std::ostream& out)
{
    if (arguments.empty()) {
        out << message::usage;
        return 0;
    }

    // "r+b": read and write an existing file; it is neither created nor truncated.
    // The filebuf closes the file on every path when it goes out of scope.
    std::filebuf file;
    if (file.open(arguments.front(), std::ios::in | std::ios::out | std::ios::binary) == nullptr) {
        out << message::cannot_open;
        return 1;
    }

    return patch_file(file, out);
}

int patch_file(std::filebuf& file, std::ostream& out)
{
    ogg_page_header header{};
    const auto stream = identify_stream(file, header, out);
    if (!stream) {
        return 1;
    }
    return patch_last_page(file, header, *stream, out);
}

}  // namespace kestrune
