// Writes the fuzzer's crafted seed files into a folder: small pages built to sit on each edge the
// tests name (false capture patterns, empty and truncated pages, damaged checksums, trailing tags,
// other streams' pages, a second link, a page without a position, an empty end page, a cut last
// page), the crafted tails (runs of page starts, pages inside pages), and the streams with headers
// and audio packets that start late or fall back to 0.
#include <iostream>
#include <map>

#include "support/crafted_tails.h"
#include "support/ogg_builder.h"
#include "support/stream_start_cases.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_seeds <folder>\n";
        return 2;
    }
    const std::string first = test::first_page(44100);
    const std::string minimal = test::minimal_file(44100, 200ULL * 44100);
    test::page_fields false_page;
    false_page.body = test::filler(40, 3);
    false_page.checksum = 0x12345678;
    test::page_fields empty;
    empty.lacing = std::vector<std::uint8_t>{0, 0};
    test::page_fields video;
    video.serial = 77;
    video.granule = 1000;
    video.body = test::filler(90, 4);
    test::page_fields next_link = video;
    next_link.flags = 2;
    test::page_fields no_position;
    no_position.granule = ~std::uint64_t{0};
    no_position.body = test::filler(60, 5);
    test::page_fields largest;
    largest.granule = 99;
    largest.body = test::filler(255 * 255);

    test::page_fields end_page;
    end_page.flags = 4;
    end_page.granule = 300ULL * 44100;
    end_page.sequence = 2;
    end_page.lacing = std::vector<std::uint8_t>{0};

    // Another stream's page whose body holds a whole page of the Vorbis stream.
    test::page_fields hidden;
    hidden.granule = 250ULL * 44100;
    hidden.body = test::filler(40, 6);
    test::page_fields hiding = video;
    hiding.body = test::filler(30, 7) + test::build_page(hidden) + test::filler(20, 8);

    std::map<std::string, std::string> seeds = {
        {"minimal", minimal},
        {"first-page-only", first},
        {"version-one-tail", minimal + "OggS\x01" + test::filler(30)},
        {"pattern-in-last-bytes", minimal + std::string("OggS\0", 5) + test::filler(10)},
        {"false-page-after-last", minimal + test::build_page(false_page)},
        {"empty-last-page", first + test::build_page(empty)},
        {"truncated-last-page", minimal.substr(0, minimal.size() - 7)},
        {"tag-block", minimal + "TAG" + std::string(125, ' ')},
        {"largest-last-page", first + test::build_page(largest)},
        {"other-stream-last", minimal + test::build_page(video) + test::build_page(video)},
        {"chained", minimal + test::build_page(next_link) + test::build_page(video)},
        {"no-position-last", minimal + test::build_page(no_position)},
        {"empty-end-page", minimal + test::build_page(end_page)},
        {"cut-in-last-header", minimal + test::build_page(video).substr(0, 20)},
        {"hidden-in-other-stream", minimal + test::build_page(hiding)},
    };
    for (const auto& c : test::crafted_tails()) {
        seeds.emplace("tail-" + c.name, c.file);
    }
    for (const auto& c : test::stream_start_cases()) {
        seeds.emplace(std::string("start-") + c.name, c.file);
    }
    for (const auto& [name, bytes] : seeds) {
        test::write_file(std::filesystem::path(argv[1]) / (name + ".ogg"), bytes);
    }
    return 0;
}
