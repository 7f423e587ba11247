// Prints the JSON line of a refusal at each step the engine can refuse a file, some of which no
// file on disk can be made to reach from a script (a read or a write that fails, a file changed
// while it is read), and of a file of each other codec, so that the JSON tests check every cause
// and codec against the schema.
#include <iostream>
#include <system_error>

#include "engine/report.h"
#include "print/json.h"

int main()
{
    using kestrune::refusal_cause;
    for (int step = static_cast<int>(refusal_cause::cannot_open); step <= static_cast<int>(refusal_cause::changed); ++step) {
        kestrune::file_report report;
        report.how = kestrune::mode::restore;
        report.cause = static_cast<refusal_cause>(step);
        if (report.cause >= refusal_cause::no_last_page) {
            report.codec = kestrune::stream_codec::vorbis;
            report.sample_rate = 44100;
        }
        if (report.cause >= refusal_cause::chained) {
            report.last_page_offset = 8151;
            report.stored = 4630500;
        }
        if (report.cause == refusal_cause::write_failed) {
            report.error = std::make_error_code(std::errc::io_error);
            report.audio_end = 132352;
            report.target = 132352;
        }
        kestrune::print_json(report, "song.ogg", std::cout);
    }
    // A file of each other codec, so that every codec's name is checked against the schema too.
    using kestrune::stream_codec;
    for (int codec = static_cast<int>(stream_codec::flac); codec <= static_cast<int>(stream_codec::unknown); ++codec) {
        kestrune::file_report report;
        report.result = kestrune::outcome::not_vorbis;
        report.cause = refusal_cause::not_vorbis;
        report.other_codec = static_cast<stream_codec>(codec);
        kestrune::print_json(report, "song.ogg", std::cout);
    }
    return 0;
}
