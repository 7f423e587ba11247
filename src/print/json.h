// The JSON printer: JSON Lines, one object for each file as soon as it is done (after one that
// announces its write, where it is written), then one for the run, for scripts to read.
// doc/kestrune.schema.json describes them.
#pragma once

#include <filesystem>
#include <ostream>
#include <system_error>

#include "engine/report.h"
#include "engine/reporter.h"

namespace kestrune {

// One line: {"type":"file","path":...,"mode":...,"outcome":...} with what the report holds.
// The path is {"text": ...} when it is valid UTF-8 (UTF-16 on Windows), else {"bytes": ...}, its
// bytes (UTF-16LE code units on Windows) in base64, so that any path can be recovered.
void print_json(const file_report& report, const std::filesystem::path& path, std::ostream& out);

// JSON Lines for scripts: each file's object once it is done, after one that announces its write
// where it is written; the reason for a refusal on `err`, as the text has it; an object for a
// folder a walk could not read; and the run's counts at the end.
class json_reporter final : public reporter {
public:
    json_reporter(std::ostream& out, std::ostream& err, mode how, bool recursive)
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
};

}  // namespace kestrune
