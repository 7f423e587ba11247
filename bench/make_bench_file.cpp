// Writes a benchmark input: a Vorbis first page, 100 audio pages of 4 KiB, and a last audio page
// of 255 segments of 255 bytes, the largest page there is and so the longest backward scan and
// checksum. With a count, that many 4 KiB pages of another stream (a video track) follow it, all
// of which the scan passes over and verifies.
#include <cstdlib>
#include <iostream>

#include "ogg_builder.h"

int main(int argc, char* argv[])
{
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_bench_file <output.ogg> [pages of another stream after the last]\n";
        return 2;
    }
    const unsigned long trailing = argc == 3 ? std::strtoul(argv[2], nullptr, 10) : 0;
    std::string contents = test::first_page(44100);
    for (std::uint32_t i = 1; i <= 100; ++i) {
        test::page_fields page;
        page.sequence = i;
        page.granule = i * 4096ULL;
        page.body = test::filler(4096, static_cast<std::uint8_t>(i));
        contents += test::build_page(page);
    }
    test::page_fields last;
    last.flags = 4;
    last.sequence = 101;
    last.granule = 200ULL * 44100;
    last.body = test::filler(255 * 255, 200);
    contents += test::build_page(last);

    for (unsigned long i = 0; i < trailing; ++i) {
        test::page_fields video;
        video.serial = 0x76696465;
        video.sequence = static_cast<std::uint32_t>(i);
        video.granule = i;
        video.body = test::filler(4096, static_cast<std::uint8_t>(i));
        contents += test::build_page(video);
    }

    test::write_file(argv[1], contents);
    return 0;
}
