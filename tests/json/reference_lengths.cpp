// Prints what libogg, libvorbis and libvorbisfile make of an Ogg Vorbis file, as one JSON object,
// for the JSON tests to hold the tool's report against: the sample rate, the last page that carries
// a position and that position, the stream's start and length in seconds as libvorbisfile gives
// them, and the audio's own end as the independent count (reference_end.h) gives it.
// Usage: reference_lengths FILE
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "support/ogg_sync.h"
#include "support/reference_end.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: reference_lengths FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The last page of the audio stream with a position other than -1 and 0, by libogg.
    const auto view = test::sync_pages(bytes);
    const auto last = std::find_if(view.pages.rbegin(), view.pages.rend(), [&](const test::synced_page& page) {
        return page.serial == view.audio_serial && page.granule != -1 && page.granule != 0;
    });

    OggVorbis_File file;
    if (last == view.pages.rend() || ov_fopen(argv[1], &file) != 0) {
        std::cerr << "reference_lengths: libvorbisfile does not read " << argv[1] << '\n';
        return 1;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const long long length = ov_pcm_total(&file, -1);
    const double seconds = ov_time_total(&file, -1);
    const long rate = info->rate;
    ov_clear(&file);

    const auto offset = static_cast<long>(last->offset);
    const auto counted = test::reference(bytes, static_cast<std::uint32_t>(last->serial), offset,
                                         offset + static_cast<long>(last->length));
    const auto stored = static_cast<long long>(last->granule);
    std::printf("{\"sample_rate\":%ld,\"last_page_offset\":%ld,\"stored\":%lld,\"start\":%lld,\"seconds\":%.17g", rate,
                offset, stored, stored - length, seconds);
    if (counted.end) {
        std::printf(",\"audio\":%llu", static_cast<unsigned long long>(*counted.end));
    }
    std::printf("}\n");
    return 0;
}
