// Writes a benchmark input. By default: a Vorbis first page, 100 audio pages of 4 KiB, and a last
// audio page of 255 segments of 255 bytes, the largest page there is and so the longest backward
// scan and checksum. With a count, that many 4 KiB pages of another stream (a video track) follow
// it, all of which the scan passes over and verifies. With --cover: a stream whose comment header
// holds a 300 KB picture, which the forward read of the headers passes over page by page.
// With --tail: crafted bytes after a first page, or after a whole real file, that make every few
// bytes a candidate page; with --mux: a real file whose second stream's 64 KB pages, after the
// Vorbis stream's last, are full of such bytes.
#include <cstdlib>
#include <iostream>
#include <string_view>
#include <vector>

#include "support/ogg_builder.h"

namespace {

// Lays `packets` out on pages of at most 255 lacing values, as a muxer does, each page carrying
// `granule` (or -1 where no packet ends on it).
std::string paginate(const std::vector<std::string>& packets, std::uint64_t granule, std::uint32_t& sequence)
{
    std::string pages;
    test::page_fields page;
    page.lacing = std::vector<std::uint8_t>{};
    bool ends = false;
    const auto flush = [&] {
        page.granule = ends ? granule : ~std::uint64_t{0};
        page.sequence = sequence++;
        pages += test::build_page(page);
        page.body.clear();
        page.lacing->clear();
        ends = false;
    };
    for (const auto& packet : packets) {
        for (std::size_t at = 0;; at += 255) {
            const std::size_t size = std::min<std::size_t>(255, packet.size() - at);
            page.lacing->push_back(static_cast<std::uint8_t>(size));
            page.body += packet.substr(at, size);
            if (size < 255) {
                ends = true;
            }
            if (page.lacing->size() == 255) {
                flush();
                page.flags = size == 255 ? 1 : 0;  // the next page continues this packet
            }
            if (size < 255) {
                break;
            }
        }
    }
    if (!page.lacing->empty()) {
        flush();
    }
    return pages;
}

std::string cover_file()
{
    std::uint32_t sequence = 1;
    std::string comment = test::vorbis_comment_body();
    const std::string picture = "METADATA_BLOCK_PICTURE=" + test::filler(300 * 1000);
    test::put_le(comment, 7 + 4 + 14, 4, 1);  // one user comment
    comment.insert(comment.size() - 1, std::string(4, '\0') + picture);
    test::put_le(comment, comment.size() - 1 - picture.size() - 4, 4, picture.size());

    std::string contents = test::first_page(44100) + paginate({comment, test::vorbis_setup_body()}, 0, sequence);
    for (std::uint32_t i = 1; i <= 20; ++i) {
        const std::vector<std::string> audio(200, std::string("\x00", 1) + test::filler(19, static_cast<std::uint8_t>(i)));
        contents += paginate(audio, i * 200 * 128, sequence);
    }
    return contents;
}

// `unit` repeated to `size` bytes.
std::string repeat(std::string_view unit, std::size_t size)
{
    std::string out;
    out.reserve(size + unit.size());
    while (out.size() < size) {
        out += unit;
    }
    out.resize(size);
    return out;
}

// The crafted tails: "OggS", 0 and two FF bytes, each claiming about 32 KB; "OggS" and 0 alone;
// 282-byte headers of 255 segments of 255, each claiming the largest body.
std::string crafted(std::string_view kind, std::size_t size)
{
    if (kind == "claims") {
        return repeat(std::string("OggS\0\xff\xff", 7), size);
    }
    if (kind == "starts") {
        return repeat(std::string("OggS\0", 5), size);
    }
    if (kind == "headers") {
        return repeat(std::string("OggS\0", 5) + std::string(21, '\0') + std::string(256, '\xff'), size);
    }
    std::cerr << "unknown tail: " << kind << "\n";
    std::exit(2);
}

// The length of the page at `at`.
std::size_t page_length(const std::string& bytes, std::size_t at)
{
    std::size_t length = 27 + static_cast<unsigned char>(bytes[at + 26]);
    for (std::size_t i = 0; i < static_cast<unsigned char>(bytes[at + 26]); ++i) {
        length += static_cast<unsigned char>(bytes[at + 27 + i]);
    }
    return length;
}

// The pages of `real` before its first audio page with a position: the three headers' pages.
std::string header_pages(const std::string& real)
{
    std::size_t at = 0;
    while (at + 27 <= real.size() && test::get_le(real, at + 6, 8) == 0) {
        at += page_length(real, at);
    }
    return real.substr(0, at);
}

// `file` with the first page of another stream, `other`, after its own first page, where a muxer
// begins every stream.
std::string with_stream_begun(const std::string& file, const test::page_fields& other)
{
    const std::size_t first = page_length(file, 0);
    return file.substr(0, first) + test::build_page(other) + file.substr(first);
}

// Crafted streams that the forward read of --check must go through, `size` bytes after the
// headers of `real`: "tiny", pages of one 1-byte audio packet (29 bytes); "packets", pages of 255
// 1-byte audio packets; "between", the tiny pages each followed by a 29-byte page of another
// stream, begun after the first page as multiplexed streams are.
std::string forward_stream(std::string_view kind, const std::string& real, std::size_t size)
{
    const std::string headers = header_pages(real);
    test::page_fields vorbis;
    vorbis.serial = static_cast<std::uint32_t>(test::get_le(real, 14, 4));
    test::page_fields other;
    other.serial = vorbis.serial + 1;
    other.flags = 2;
    other.body = "x";
    std::string contents = headers;
    if (kind == "between") {
        contents = with_stream_begun(headers, other);
        other.flags = 0;
    } else if (kind != "tiny" && kind != "packets") {
        std::cerr << "unknown stream: " << kind << "\n";
        std::exit(2);
    }
    // The audio pages go on from the real file's first one.
    auto sequence = static_cast<std::uint32_t>(test::get_le(real, headers.size() + 18, 4));
    const std::size_t packets = kind == "packets" ? 255 : 1;
    vorbis.lacing = std::vector<std::uint8_t>(packets, 1);
    vorbis.body = std::string(packets, '\0');  // mode 0: short blocks, 128 samples each after the first
    for (std::uint64_t granule = 0; contents.size() < size;) {
        granule += packets * 128;
        vorbis.granule = granule;
        vorbis.sequence = sequence++;
        contents += test::build_page(vorbis);
        if (kind == "between") {
            ++other.sequence;
            contents += test::build_page(other);
        }
    }
    return contents;
}

// A real file with a second stream: its first page after the Vorbis first page, then, after the
// whole Vorbis stream, 64 KB pages of it up to `size` bytes, their bodies made of `unit` repeated
// or, when it is empty, of pseudo-random bytes that hold no "OggS".
std::string mux(const std::string& real, std::size_t size, std::string_view unit)
{
    test::page_fields other;
    other.serial = 0x76696465;
    other.flags = 2;
    other.body = "a second stream's header";
    std::string contents = with_stream_begun(real, other);
    other.flags = 0;
    other.body = unit.empty() ? test::filler(255 * 255, 7) : repeat(unit, 255 * 255);
    while (contents.size() < size) {
        ++other.sequence;
        other.granule = other.sequence;
        contents += test::build_page(other);
    }
    return contents;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc == 3 && std::string_view(argv[1]) == "--cover") {
        test::write_file(argv[2], cover_file());
        return 0;
    }
    // --tail KIND SIZE OUT [AFTER]: the crafted tail after a first page, or after the file AFTER.
    if ((argc == 5 || argc == 6) && std::string_view(argv[1]) == "--tail") {
        const std::string head = argc == 6 ? test::read_file(argv[5]) : test::first_page(44100);
        test::write_file(argv[4], head + crafted(argv[2], std::strtoul(argv[3], nullptr, 10)));
        return 0;
    }
    // --two-pages OUT: a first page and the largest last page, the first audio page too.
    if (argc == 3 && std::string_view(argv[1]) == "--two-pages") {
        test::page_fields last;
        last.flags = 4;
        last.sequence = 1;
        last.granule = 200ULL * 44100;
        last.body = test::filler(255 * 255, 200);
        test::write_file(argv[2], test::first_page(44100) + test::build_page(last));
        return 0;
    }
    // --mux SIZE OUT REAL: the other stream's bodies full of "OggS", 0, FF, FF; --mux-plain: of
    // bytes that hold no capture pattern, as a video stream's would.
    if (argc == 5 && (std::string_view(argv[1]) == "--mux" || std::string_view(argv[1]) == "--mux-plain")) {
        const std::string_view unit = std::string_view(argv[1]) == "--mux" ? std::string_view("OggS\0\xff\xff", 7) : "";
        test::write_file(argv[3], mux(test::read_file(argv[4]), std::strtoul(argv[2], nullptr, 10), unit));
        return 0;
    }
    // --stream tiny|packets|between SIZE OUT REAL
    if (argc == 6 && std::string_view(argv[1]) == "--stream") {
        test::write_file(argv[4], forward_stream(argv[2], test::read_file(argv[5]), std::strtoul(argv[3], nullptr, 10)));
        return 0;
    }
    if (argc != 2 && argc != 3) {
        std::cerr << "usage: make_bench_file <output.ogg> [pages of another stream after the last]\n"
                     "       make_bench_file --cover <output.ogg>\n"
                     "       make_bench_file --two-pages <output.ogg>\n"
                     "       make_bench_file --tail claims|starts|headers <bytes> <output.ogg> [<after.ogg>]\n"
                     "       make_bench_file --mux|--mux-plain <bytes> <output.ogg> <real.ogg>\n"
                     "       make_bench_file --stream tiny|packets|between <bytes> <output.ogg> <real.ogg>\n";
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
