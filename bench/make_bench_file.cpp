// Writes the benchmark's input: a Vorbis first page, 100 audio pages of 4 KiB, and a last page
// of 255 segments of 255 bytes, the largest page there is and so the longest backward scan.
#include <iostream>

#include "ogg_builder.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_bench_file <output.ogg>\n";
        return 2;
    }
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

    test::write_file(argv[1], contents);
    return 0;
}
