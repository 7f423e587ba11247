#include "print/shown_name.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace kestrune {
namespace {

constexpr std::array<char, 16> hex{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

// One piece of a name: a character with the bytes that spell it, or a byte (or, on Windows, a
// lone surrogate, of no bytes) that spells none.
struct piece {
    char32_t code = 0;
    std::size_t at = 0;      // where its UTF-8 bytes lie in the name's
    std::size_t length = 0;
    bool valid = true;

    [[nodiscard]] std::string_view in(std::string_view name) const { return name.substr(at, length); }
};

// Unicode's format characters (category Cf) and the line and paragraph separators: they show
// nothing, or move what follows, so two names that differ by them would look the same.
constexpr std::array<std::pair<char32_t, char32_t>, 21> invisible{{
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},   {0x070F, 0x070F},
    {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064},   {0x2066, 0x206F},   {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD},
    {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
}};

// Whether a valid character is shown as it is.
bool printable(char32_t code)
{
    if (code < 0x20 || (code >= 0x7f && code < 0xa0)) {
        return false;
    }
    return std::none_of(invisible.begin(), invisible.end(),
                        [code](const auto& range) { return code >= range.first && code <= range.second; });
}

#ifndef _WIN32
// The length of the valid UTF-8 sequence at the start of `text`, with its character in `code`;
// 0 when the first byte begins none (overlong forms, surrogates and values past U+10FFFF too).
std::size_t utf8_sequence(std::string_view text, char32_t& code)
{
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
    const std::uint8_t first = byte(0);
    std::size_t length = 0;
    char32_t lowest = 0;
    if (first < 0x80) {
        code = first;
        return 1;
    }
    if (first >= 0xc2 && first <= 0xdf) {
        length = 2, lowest = 0x80, code = first & 0x1fU;
    } else if (first >= 0xe0 && first <= 0xef) {
        length = 3, lowest = 0x800, code = first & 0x0fU;
    } else if (first >= 0xf0 && first <= 0xf4) {
        length = 4, lowest = 0x10000, code = first & 0x07U;
    } else {
        return 0;
    }
    if (text.size() < length) {
        return 0;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0U) != 0x80) {
            return 0;
        }
        code = (code << 6U) | (byte(i) & 0x3fU);
    }
    const bool surrogate = code >= 0xd800 && code <= 0xdfff;
    return code < lowest || code > 0x10ffff || surrogate ? 0 : length;
}
#endif

#ifdef _WIN32
void append_utf8(std::string& out, char32_t code)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xc0U | (code >> 6U));
        out += static_cast<char>(0x80U | (code & 0x3fU));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xe0U | (code >> 12U));
        out += static_cast<char>(0x80U | ((code >> 6U) & 0x3fU));
        out += static_cast<char>(0x80U | (code & 0x3fU));
    } else {
        out += static_cast<char>(0xf0U | (code >> 18U));
        out += static_cast<char>(0x80U | ((code >> 12U) & 0x3fU));
        out += static_cast<char>(0x80U | ((code >> 6U) & 0x3fU));
        out += static_cast<char>(0x80U | (code & 0x3fU));
    }
}
#endif

// The name's pieces, each placed in `bytes`, which receives the name as UTF-8 bytes. On Windows the
// UTF-16 name is converted here, a lone surrogate becoming an invalid piece of no bytes.
std::vector<piece> split(const std::filesystem::path& path, std::string& bytes)
{
    bytes.clear();
    std::vector<piece> pieces;
#ifdef _WIN32
    const std::wstring& units = path.native();
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char32_t unit = units[i];
        const char32_t next = i + 1 < units.size() ? char32_t{units[i + 1]} : 0U;
        const bool pair = unit >= 0xd800U && unit <= 0xdbffU && next >= 0xdc00U && next <= 0xdfffU;
        const bool valid = pair || unit < 0xd800U || unit > 0xdfffU;
        const char32_t code = pair ? 0x10000U + ((unit - 0xd800U) << 10U) + (next - 0xdc00U) : unit;
        i += pair ? 1 : 0;
        const std::size_t at = bytes.size();
        if (valid) {
            append_utf8(bytes, code);
        }
        pieces.push_back({code, at, bytes.size() - at, valid});
    }
#else
    bytes = path.native();
    for (std::size_t at = 0; at < bytes.size();) {
        char32_t code = 0;
        const std::size_t length = utf8_sequence(std::string_view(bytes).substr(at), code);
        pieces.push_back({code, at, std::max<std::size_t>(length, 1), length != 0});
        at += pieces.back().length;
    }
#endif
    return pieces;
}

void append_hex_byte(std::string& out, std::uint8_t byte)
{
    out += {'\\', 'x', hex[byte >> 4U], hex[byte & 15U]};
}

// \uNNNN, or \uNNNNNN past U+FFFF.
void append_code_point(std::string& out, char32_t code)
{
    out += "\\u";
    for (unsigned digit = code > 0xffff ? 6 : 4; digit > 0; --digit) {
        out += hex[(code >> (4U * (digit - 1))) & 15U];
    }
}

}  // namespace

std::optional<std::string> unicode_name(const std::filesystem::path& path)
{
    std::string bytes;
    const auto pieces = split(path, bytes);
    if (std::any_of(pieces.begin(), pieces.end(), [](const piece& p) { return !p.valid; })) {
        return std::nullopt;
    }
    return bytes;
}

std::string shown_name(const std::filesystem::path& path)
{
    // On Windows a backslash separates folders, and no name holds one: it is shown as it is.
#ifdef _WIN32
    constexpr bool backslash_separates = true;
#else
    constexpr bool backslash_separates = false;
#endif
    std::string bytes;
    const std::vector<piece> pieces = split(path, bytes);
    std::string shown;
    shown.reserve(bytes.size());
    for (const piece& p : pieces) {
        if (!p.valid && p.length != 0) {
            append_hex_byte(shown, static_cast<std::uint8_t>(bytes[p.at]));
        } else if (p.code == '\\' && !backslash_separates) {
            shown += "\\\\";
        } else if (p.code == '\n') {
            shown += "\\n";
        } else if (p.code == '\t') {
            shown += "\\t";
        } else if (p.code == '\r') {
            shown += "\\r";
        } else if (p.code < 0x20 || p.code == 0x7f) {
            append_hex_byte(shown, static_cast<std::uint8_t>(p.code));
        } else if (!p.valid || !printable(p.code)) {
            append_code_point(shown, p.code);  // a lone surrogate (Windows) or a character not shown
        } else {
            shown += p.in(bytes);
        }
    }
    return shown;
}

std::string typed_name(const std::filesystem::path& path)
{
    std::string bytes;
    const std::vector<piece> pieces = split(path, bytes);
    const bool all_printable = std::all_of(pieces.begin(), pieces.end(), [](const piece& p) {
        return p.valid && printable(p.code);
    });
    // Characters no shell reads specially, at any place in a word.
    const auto plain = [](const piece& p) {
        constexpr std::string_view safe = "+,-./:=@_%";
        return p.code >= 0x80 || (p.code >= '0' && p.code <= '9') || (p.code >= 'A' && p.code <= 'Z') ||
               (p.code >= 'a' && p.code <= 'z') || safe.find(static_cast<char>(p.code)) != std::string_view::npos;
    };
    if (all_printable && std::all_of(pieces.begin(), pieces.end(), plain)) {
        return bytes;
    }
#ifdef _WIN32
    // Windows names hold no double quote and no control character; cmd and PowerShell both take a
    // double-quoted word as it stands, but for what only a lone surrogate could spell.
    return all_printable ? '"' + bytes + '"' : shown_name(path);
#else
    if (all_printable) {
        std::string quoted = "'";
        for (const char c : bytes) {
            quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
        }
        return quoted + "'";
    }
    // Bytes that can't be typed are spelt as escapes in ANSI-C quotes, which bash, zsh and ksh read.
    std::string quoted = "$'";
    for (const piece& p : pieces) {
        if (p.valid && printable(p.code)) {
            if (p.code == '\\' || p.code == '\'') {
                quoted += '\\';
            }
            quoted += p.in(bytes);
        } else {
            for (const char c : p.in(bytes)) {
                append_hex_byte(quoted, static_cast<std::uint8_t>(c));
            }
        }
    }
    return quoted + "'";
#endif
}

}  // namespace kestrune
