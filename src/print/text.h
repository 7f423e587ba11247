// The text printer: the tool's fixed English lines, made from a file's report and from the counts
// of a run. Scripts match on these lines, so they never change.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>

#include "engine/report.h"

namespace kestrune {

// Which of a file's lines to print: those known before its one write (the sample rate and the
// lengths), the last line that tells its fate, or all of them.
enum class text_part : std::uint8_t { before_write, last, all };

// Prints the lines of `report` on `out`, in the order the run learnt them.
void print_text(const file_report& report, std::ostream& out, text_part which = text_part::all);

// The file's last line, which tells its fate, without its newline; empty where none is printed.
std::string last_line_of(const file_report& report);

// Why a refused file was refused, for standard error: the system's reason where there is one, else
// what the first page holds, else the file's last line, without its newline.
std::string reason_of(const file_report& report);

// The name line of a file that the run reached again, by any route, after handling it as `first`:
// "PATH: same file as FIRST, passed over". Both are given as shown.
void print_text_same_file(std::string_view path, std::string_view first, std::ostream& out);

// "N files: P patched." (patch), "N files: A agree, D differ." (check) or "N files: R restored, U
// unchanged." (restore), with
// ", V not Vorbis" and ", F failed" before the stop when there are any.
void print_text_summary(const outcome_counts& counts, mode how, std::ostream& out);

}  // namespace kestrune
