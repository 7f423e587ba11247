// Prints what libogg, libvorbis and libvorbisfile make of an Ogg Vorbis file, as one JSON object,
// for the JSON tests to hold the tool's report against: the sample rate, the last page that carries
// a position and that position, the stream's start and length in seconds as libvorbisfile gives
// them, and the audio's own end as the independent count (reference_end.h) gives it.
// Usage: reference_lengths FILE
#include <ogg/ogg.h>
#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "reference_end.h"

int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::cerr << "usage: reference_lengths FILE\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The last page of the first page's stream with a position other than -1 and 0, by libogg.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    ogg_page page;
    long offset = 0;
    long last_offset = -1;
    long last_end = -1;
    long long last_granule = -1;
    int serial = -1;
    for (long got; (got = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (got < 0) {
            offset -= got;
            continue;
        }
        if (serial < 0) {
            serial = ogg_page_serialno(&page);
        }
        const long long granule = ogg_page_granulepos(&page);
        if (ogg_page_serialno(&page) == serial && granule != -1 && granule != 0) {
            last_offset = offset;
            last_end = offset + got;
            last_granule = granule;
        }
        offset += got;
    }
    ogg_sync_clear(&sync);

    OggVorbis_File file;
    if (serial < 0 || last_offset < 0 || ov_fopen(argv[1], &file) != 0) {
        std::cerr << "reference_lengths: libvorbisfile does not read " << argv[1] << '\n';
        return 1;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const long long length = ov_pcm_total(&file, -1);
    const double seconds = ov_time_total(&file, -1);
    const long rate = info->rate;
    ov_clear(&file);

    const auto counted = test::reference(bytes, static_cast<std::uint32_t>(serial), last_offset, last_end);
    std::printf("{\"sample_rate\":%ld,\"last_page_offset\":%ld,\"stored\":%lld,\"start\":%lld,\"seconds\":%.17g", rate,
                last_offset, last_granule, last_granule - length, seconds);
    if (counted.end) {
        std::printf(",\"audio\":%llu", static_cast<unsigned long long>(*counted.end));
    }
    std::printf("}\n");
    return 0;
}
