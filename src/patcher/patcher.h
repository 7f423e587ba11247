// The length patcher: one run over one file, from the command line to the patched last page.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <streambuf>

#include "ogg/page_header.h"

namespace kestrune {

// The length in seconds that a patched file announces; the success message states the same number.
inline constexpr std::uint32_t TARGET_SECONDS = 105;

// The whole run: `arguments` are the command-line arguments after the program name (only the first
// is used). Prints its lines on `out` and returns the exit status, 0 or 1. The file is opened for
// update, never created or truncated, and is closed on every path.
int run(std::span<const std::filesystem::path> arguments, std::ostream& out);

// Reads the first page from a stream at offset 0 and checks that its body starts with a Vorbis
// identification header. Returns the sample rate, after printing it, with `header` holding the first
// page's header. On failure prints one message and returns nothing; the stream position is then unspecified.
std::optional<std::uint32_t> identify_stream(std::streambuf& stream, ogg_page_header& header,
                                             std::ostream& out);

}  // namespace kestrune
