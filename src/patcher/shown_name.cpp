#include "patcher/shown_name.h"

#include <array>

namespace kestrune {

std::string shown_name(const std::filesystem::path& path)
{
#ifdef _WIN32
    const auto utf8 = path.u8string();
    const std::string bytes(utf8.begin(), utf8.end());
#else
    const std::string& bytes = path.native();
#endif
    constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};
    std::string shown;
    shown.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        const auto next = i + 1 < bytes.size() ? static_cast<unsigned char>(bytes[i + 1]) : 0U;
        if (byte == '\n') {
            shown += "\\n";
        } else if (byte == '\t') {
            shown += "\\t";
        } else if (byte == '\r') {
            shown += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            shown += {'\\', 'x', hex[byte >> 4U], hex[byte & 15U]};
        } else if (byte == 0xc2 && next >= 0x80 && next <= 0x9f) {
            // U+0080 to U+009F, two bytes in UTF-8.
            shown += {'\\', 'u', '0', '0', hex[next >> 4U], hex[next & 15U]};
            ++i;
        } else {
            shown += static_cast<char>(byte);
        }
    }
    return shown;
}

}  // namespace kestrune
