// Writes into a folder what each input of the command-line cases must be once patched, made
// without the tool: libogg finds the audio stream's last page that carries a position,
// libvorbisfile or libopusfile gives the stream's start and rate (48 kHz for Opus, whose
// pre-skip is read from its header), the position start + pre-skip + rate × 105 goes into the
// page and libogg sets its checksum. Their committed copies in tests/data/cli/patched are checked
// against this program's output, and the cases hold the tool's patch against them.
// Usage: make_patched FOLDER (the inputs are found in KESTRUNE_TEST_DATA)
#include <ogg/ogg.h>
#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/ogg_sync.h"

namespace {

// The inputs, below KESTRUNE_TEST_DATA; each is written under its own name.
constexpr const char* inputs[] = {
    "oggenc-44100-stereo-3s.ogg",         "ffmpeg-vorbis-theora-3s.ogg",
    "oggz-chop-skeleton-8000-mono-from-10s.ogg", "cli/cut-in-last-page.ogg",
    "cli/damaged-last-page.ogg",          "cli/no-position-last-page.ogg",
    "cli/pattern-in-last-bytes.ogg",     "cli/opus.ogg",
};

// The sample rate in the Vorbis identification header that the page at `offset` begins.
long header_rate(const std::string& bytes, std::size_t offset)
{
    const auto segments = static_cast<unsigned char>(bytes[offset + 26]);
    const std::size_t body = offset + 27 + segments;
    long rate = 0;
    for (int i = 3; i >= 0; --i) {
        rate = rate * 256 + static_cast<unsigned char>(bytes[body + 12 + static_cast<std::size_t>(i)]);
    }
    return rate;
}

// `bytes` patched as the tool must patch them; empty when libogg finds no page to patch.
std::string patched(const std::filesystem::path& path, std::string bytes)
{
    const auto view = test::sync_pages(bytes);
    const auto last = view.last_positioned_page();
    const auto first = std::find_if(view.pages.begin(), view.pages.end(),
                                    [&](const test::synced_page& page) { return page.serial == view.audio_serial; });
    if (!last || first == view.pages.end()) {
        return {};
    }
    // A real file's start is where libvorbisfile or libopusfile counts its length from; the
    // crafted ones, which hold no audio packet, start at 0.
    const std::size_t body = first->offset + 27 + static_cast<unsigned char>(bytes[first->offset + 26]);
    const bool opus = bytes.compare(body, 8, "OpusHead") == 0;
    long rate = opus ? 48000 : header_rate(bytes, first->offset);
    const std::int64_t pre_skip =
        opus ? static_cast<unsigned char>(bytes[body + 10]) + 256 * static_cast<unsigned char>(bytes[body + 11]) : 0;
    std::int64_t start = 0;
    OggVorbis_File file;
    if (opus) {
        int error = 0;
        if (OggOpusFile* opened = op_open_file(path.string().c_str(), &error)) {
            start = last->granule - pre_skip - op_pcm_total(opened, -1);
            op_free(opened);
        }
    } else if (ov_fopen(path.string().c_str(), &file) == 0) {
        rate = ov_info(&file, -1)->rate;
        start = last->granule - ov_pcm_total(&file, -1);
        ov_clear(&file);
    }
    auto granule = static_cast<std::uint64_t>(start + pre_skip + rate * 105);
    auto* header = reinterpret_cast<unsigned char*>(bytes.data() + last->offset);
    for (int i = 0; i < 8; ++i) {
        header[6 + i] = static_cast<unsigned char>(granule & 0xFFU);
        granule >>= 8U;
    }
    ogg_page page{};
    page.header = header;
    page.header_len = 27 + header[26];
    page.body = header + page.header_len;
    page.body_len = static_cast<long>(last->length) - page.header_len;
    ogg_page_checksum_set(&page);
    return bytes;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: make_patched <folder>\n";
        return 2;
    }
    for (const char* input : inputs) {
        const std::filesystem::path path = std::filesystem::path(KESTRUNE_TEST_DATA) / input;
        std::ifstream in(path, std::ios::binary);
        const std::string made = patched(path, std::string(std::istreambuf_iterator<char>(in), {}));
        if (made.empty()) {
            std::cerr << "make_patched: libogg finds no page to patch in " << path << '\n';
            return 1;
        }
        std::ofstream(std::filesystem::path(argv[1]) / path.filename(), std::ios::binary) << made;
    }
    return 0;
}
