// The JSON printer: JSON Lines, one object for each file as soon as it is done (after one that
// announces its write, where it is written), then one for the run, for scripts to read.
// doc/kestrune.schema.json describes them.
#pragma once

#include <filesystem>
#include <ostream>

#include "engine/report.h"

namespace kestrune {

// One line: {"type":"file","path":...,"mode":...,"outcome":...} with what the report holds.
// The path is {"text": ...} when it is valid UTF-8 (UTF-16 on Windows), else {"bytes": ...}, its
// bytes (UTF-16LE code units on Windows) in base64, so that any path can be recovered.
void print_json(const file_report& report, const std::filesystem::path& path, std::ostream& out);

// One line: {"type":"write","path":...,"mode":...,"last_page_offset":N,"position":P} right before
// the file's one write, so that a script that lost it knows the file may not be as it was, and a
// run whose output is lost writes nothing. `report` holds the page and the position to write.
void print_json_write(const file_report& report, const std::filesystem::path& path, std::ostream& out);

// One line: {"type":"file","path":...,"mode":...,"outcome":"same_file","same_as":...} for a file that
// the run reached again, by any route, after handling it as `first`.
void print_json_same_file(const std::filesystem::path& path, const std::filesystem::path& first, mode how,
                          std::ostream& out);

// One line: {"type":"summary","mode":...,"files":N, a count for each outcome,"status":S}.
void print_json_summary(const outcome_counts& counts, mode how, int status, std::ostream& out);

}  // namespace kestrune
