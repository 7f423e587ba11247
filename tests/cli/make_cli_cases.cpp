// Writes the crafted inputs of the command-line cases into a folder. Their committed copies in
// tests/data/cli are checked against this program's output by the native test run, and are what
// the cases run on, natively and under Wine.
#include <iostream>
#include <map>

#include "support/ogg_builder.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_cli_cases <folder>\n";
        return 2;
    }
    const std::string first = test::first_page(44100);
    const std::string minimal = test::minimal_file(44100, 200ULL * 44100);
    std::string version_one = test::vorbis_id_body(44100);
    version_one[7] = 1;
    test::page_fields not_vorbis;
    not_vorbis.body = version_one;
    test::page_fields damaged;
    damaged.granule = 300ULL * 44100;
    damaged.sequence = 2;
    damaged.body = test::filler(80, 9);
    std::string damaged_page = test::build_page(damaged);
    damaged_page.back() ^= 1;

    test::page_fields no_position;
    no_position.granule = ~std::uint64_t{0};
    no_position.sequence = 2;
    no_position.body = test::filler(70, 10);

    test::page_fields after_minimal;
    after_minimal.granule = 300ULL * 44100;
    after_minimal.sequence = 2;
    after_minimal.body = test::filler(90, 11);
    const std::string cut_last = minimal + test::build_page(after_minimal);

    // An Opus stream's head page and one audio page, as an Opus file named .ogg begins.
    test::page_fields opus_head;
    opus_head.flags = 0x02;
    opus_head.serial = 0x4f505553;
    opus_head.body = std::string("OpusHead\x01\x02\x38\x01\x80\xbb\0\0\0\0\0", 19);
    test::page_fields opus_audio;
    opus_audio.serial = opus_head.serial;
    opus_audio.sequence = 1;
    opus_audio.granule = 48000;
    opus_audio.flags = 0x04;
    opus_audio.body = test::filler(60, 12);

    // A Speex stream's head page and one audio page: a codec the tool does not patch.
    test::page_fields speex_head;
    speex_head.flags = 0x02;
    speex_head.serial = 0x53504558;
    speex_head.body = "Speex   1.2" + test::filler(69);
    test::page_fields speex_audio = opus_audio;
    speex_audio.serial = speex_head.serial;

    const std::map<std::string, std::string> cases = {
        {"opus.ogg", test::build_page(opus_head) + test::build_page(opus_audio)},
        {"speex.ogg", test::build_page(speex_head) + test::build_page(speex_audio)},
        {"twenty-bytes.ogg", first.substr(0, 20)},
        {"riff.ogg", "RIFF" + first.substr(4)},
        {"vorbis-version-1.ogg", test::build_page(not_vorbis) + minimal.substr(58)},
        {"first-page-only.ogg", first + test::filler(200)},
        {"pattern-in-last-bytes.ogg", minimal + std::string("OggS\0", 5) + test::filler(10)},
        {"body-cut-short.ogg", minimal.substr(0, minimal.size() - 9)},
        {"damaged-last-page.ogg", minimal + damaged_page},
        {"no-position-last-page.ogg", minimal + test::build_page(no_position)},
        {"cut-in-last-page.ogg", cut_last.substr(0, cut_last.size() - 1)},
    };
    for (const auto& [name, bytes] : cases) {
        test::write_file(std::filesystem::path(argv[1]) / name, bytes);
    }
    return 0;
}
