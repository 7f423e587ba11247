// Names as the tool shows them in its lines and reasons: what is not printable escaped, so that no
// name can pose as a line or look like another name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "print/shown_name.h"

namespace {

namespace fs = std::filesystem;

// Names are shown with what is not printable escaped, and a backslash doubled, so that no two
// names look the same; printable UTF-8 is kept.
TEST(ShownName, EscapesWhatIsNotPrintable)
{
    const struct {
        std::string name;
        std::string shown;
    } cases[] = {
        {"song.ogg", "song.ogg"},
        {"fake.ogg:\nStored length agrees with the audio.\nq.ogg", "fake.ogg:\\nStored length agrees with the audio.\\nq.ogg"},
        {"a\tb\rc", "a\\tb\\rc"},
        {"\x1b]0;owned\x07.ogg", "\\x1b]0;owned\\x07.ogg"},
        {std::string("nul\0x", 5), "nul\\x00x"},
        {"del\x7f", "del\\x7f"},
        {"c1 \xc2\x85 \xc2\x9b \xc2\x9f end", "c1 \\u0085 \\u009b \\u009f end"},
        {"Şarkı_音楽_🎵 \xc2\xa0.ogg", "Şarkı_音楽_🎵 \xc2\xa0.ogg"},
        {"bidi \xe2\x80\xaegpj.ogg, zero\xe2\x80\x8bwidth", "bidi \\u202egpj.ogg, zero\\u200bwidth"},
        {"tag \xf3\xa0\x80\x81", "tag \\u0e0001"},
        {"a\x1b.ogg", "a\\x1b.ogg"},
#ifndef _WIN32
        {"a\\x1b.ogg", "a\\\\x1b.ogg"},
        {"C:\\music\\", "C:\\\\music\\\\"},
        {"lone \x9b byte \xc2", "lone \\x9b byte \\xc2"},
        {"csi \x9b" "2J, cut \xe2\x82", "csi \\x9b2J, cut \\xe2\\x82"},
        {"overlong \xc0\xaf, surrogate \xed\xa0\x80, past \xf4\x90\x80\x80",
         "overlong \\xc0\\xaf, surrogate \\xed\\xa0\\x80, past \\xf4\\x90\\x80\\x80"},
        {"latin1 caf\xe9.ogg", "latin1 caf\\xe9.ogg"},
#endif
    };
    for (const auto& c : cases) {
#ifdef _WIN32
        const fs::path path(std::u8string(c.name.begin(), c.name.end()));
#else
        const fs::path path(c.name);
#endif
        EXPECT_EQ(kestrune::shown_name(path), c.shown);
    }
}

}  // namespace
