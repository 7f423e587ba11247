// The text printer: the tool's fixed English lines, made from a file's report and from the counts
// of a run. Scripts match on these lines, so they never change.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <system_error>

#include "engine/report.h"
#include "engine/reporter.h"

namespace kestrune {

// The words for people: a file's path when it is named, its lines on `out` as they are learnt
// (those known before its write go out before it), the reason for a refusal on `err`, and the
// counts after two or more files in check and restore, or a walk.
class text_reporter final : public reporter {
public:
    text_reporter(std::ostream& out, std::ostream& err, mode how, bool recursive)
        : out_(out), err_(err), how_(how), recursive_(recursive)
    {
    }

    void begin_file(const std::filesystem::path& path, bool named, const run_totals& so_far) override;
    bool before_write(const file_report& so_far) override;
    bool end_file(const file_report& report) override;
    bool same_file(const std::filesystem::path& path, const std::filesystem::path& first) override;
    void folder_link(const std::filesystem::path& path) override;
    bool unread_folder(const std::filesystem::path& path, const std::error_code& error) override;
    void no_files_in(const std::filesystem::path& folder) override;
    bool end_run(const run_totals& totals) override;
    void output_lost() override;

private:
    std::ostream& out_;
    std::ostream& err_;
    mode how_;
    bool recursive_;
    std::filesystem::path path_;  // the file being handled
    bool told_ = false;           // its lines known before its write are out
};

// Prints all the lines of `report` on `out`, in the order the run learnt them.
void print_text(const file_report& report, std::ostream& out);

// The file's last line, which tells its fate, without its newline; empty where none is printed.
std::string last_line_of(const file_report& report);

// Why a refused file was refused, for standard error: the system's reason where there is one, else
// what the first page holds, else the file's last line, without its newline. Empty when the file
// was not refused.
std::string reason_of(const file_report& report);

// The lines on standard error that every reporter writes alike, each "kestrune: PATH: ...".
namespace error_line {
// Why the file at `path` was refused, and "(use -r to search it)" after a folder given without
// -r (`recursive`); nothing when it was not refused.
void refused(const std::filesystem::path& path, const file_report& report, bool recursive, std::ostream& err);
void folder_link(const std::filesystem::path& path, std::ostream& err);
void unread_folder(const std::filesystem::path& path, const std::error_code& error, std::ostream& err);
void no_files_in(const std::filesystem::path& folder, std::ostream& err);
}  // namespace error_line

}  // namespace kestrune
