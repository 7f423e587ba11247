// The page's entry point, a twin of main's run for one file. The worker (worker.js) calls
// kestrune_run with the name and size of the file the user chose and the mode; the tool's own code
// then runs on it, reading what it asks for through read_file, which the worker serves from the File.
// Nothing is written here: the one header write is kept, and the page writes it into the file
// itself, where the browser allows, or splices it into the copy the user downloads.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "engine/engine.h"
#include "engine/reporter.h"
#include "print/json.h"
#include "print/text.h"

// Copies up to `length` bytes from offset `offset` of the chosen file into `into`; returns the
// count copied, fewer at the end of the file, or -1 when the read fails. The worker holds the
// last blocks it read from the File and copies from them at once; when a block must first be
// read, which the browser does asynchronously, the tool's run is suspended meanwhile (Asyncify)
// and resumes with the result.
EM_JS(int, read_file, (double offset, int length, std::uint8_t* into), {
    return Module.readFile(offset, length, into, Asyncify);
});

namespace {

// A read-only view of the chosen file whose writes are kept in memory: reads come from the File in
// blocks, and positions are 64-bit (a double carries them exactly up to 2^53 bytes).
class file_view : public std::streambuf {
public:
    explicit file_view(std::int64_t size) : size_(size) {}

    // The bytes written and where they go; the tool writes at most one page header.
    std::int64_t written_at = -1;
    std::vector<std::uint8_t> written;
    // Set once a read of the File failed, which the end of the file is not.
    std::error_code read_error;

protected:
    int_type underflow() override
    {
        if (gptr() < egptr()) {
            return traits_type::to_int_type(*gptr());
        }
        position_ = tell();
        const auto wanted = static_cast<int>(std::min<std::int64_t>(block_size, size_ - position_));
        const int got = wanted > 0 ? read_file(static_cast<double>(position_), wanted, block_) : 0;
        if (got < 0 && !read_error) {
            read_error = std::make_error_code(std::errc::io_error);
        }
        if (got <= 0) {
            setg(nullptr, nullptr, nullptr);
            return traits_type::eof();
        }
        auto* begin = reinterpret_cast<char*>(block_);
        setg(begin, begin, begin + got);
        return traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode) override
    {
        const std::int64_t base = dir == std::ios_base::beg ? 0 : dir == std::ios_base::end ? size_ : tell();
        return seek(base + off);
    }

    pos_type seekpos(pos_type pos, std::ios_base::openmode) override { return seek(pos); }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        // The tool writes one header, at the place it last sought.
        const std::int64_t at = tell();
        if (written_at >= 0 || count <= 0 || at + count > size_) {
            return 0;
        }
        written_at = at;
        written.assign(bytes, bytes + count);
        return count;
    }

private:
    static constexpr int block_size = 64 * 1024;

    [[nodiscard]] std::int64_t tell() const { return position_ + (gptr() - eback()); }

    pos_type seek(std::int64_t target)
    {
        if (target < 0 || target > size_) {
            return pos_type(off_type(-1));
        }
        setg(nullptr, nullptr, nullptr);
        position_ = target;
        return pos_type(off_type(target));
    }

    std::int64_t size_;
    std::int64_t position_ = 0;  // the file offset of the get area's first byte
    std::uint8_t block_[block_size]{};
};

// What one run gives the page: the report as one JSON object (the command line's --json line),
// the tool's lines as the command line prints them, the reason for a refusal, and the header to
// splice in.
struct result {
    std::string report;
    std::string lines;
    std::string reason;  // why a refused file was refused, as on the command line's standard error
    double patch_offset = -1;
    std::vector<std::uint8_t> patch;
};

// The page's reporter: what the tool says of its one file, kept for the page to show. There is no
// standard output to lose, and the write is the page's, once the run is over.
class capture final : public kestrune::reporter {
public:
    explicit capture(result& into) : into_(into) {}

    void begin_file(const std::filesystem::path& path, bool /*named*/, const kestrune::run_totals& /*so_far*/) override
    {
        path_ = path;
    }
    bool before_write(const kestrune::file_report& /*so_far*/) override { return true; }
    bool end_file(const kestrune::file_report& report) override
    {
        std::ostringstream json;
        kestrune::print_json(report, path_, json);
        into_.report = json.str();
        std::ostringstream lines;
        kestrune::print_text(report, lines);
        into_.lines = lines.str();
        into_.reason = kestrune::reason_of(report);
        return true;
    }
    // A run of one file, and no walk, meets none of these.
    bool same_file(const std::filesystem::path& /*path*/, const std::filesystem::path& /*first*/) override
    {
        return true;
    }
    void folder_link(const std::filesystem::path& /*path*/) override {}
    bool unread_folder(const std::filesystem::path& /*path*/, const std::error_code& /*error*/) override
    {
        return true;
    }
    void no_files_in(const std::filesystem::path& /*folder*/) override {}
    bool end_run(const kestrune::run_totals& /*totals*/) override { return true; }
    void output_lost() override {}

private:
    result& into_;
    std::filesystem::path path_;
};

}  // namespace

extern "C" {

// Runs the tool on the chosen file `name` of `size` bytes in `mode`: 0 patch, 1 check, 2 restore,
// as the command line's default, --check and --restore. The caller frees the result.
EMSCRIPTEN_KEEPALIVE result* kestrune_run(const char* name, double size, int mode)
{
    auto* run = new result;
    file_view file(static_cast<std::int64_t>(size));
    const auto how = mode == 1 ? kestrune::mode::check : mode == 2 ? kestrune::mode::restore : kestrune::mode::patch;
    capture sink(*run);
    kestrune::file_ops ops;
    ops.io_error = [&file] { return file.read_error; };
    ops.before_write = [&sink](const kestrune::file_report& so_far) { return sink.before_write(so_far); };
    sink.begin_file(name, false, {});
    const auto report = kestrune::process_stream(file, how, ops);
    sink.end_file(report);
    // A page that held the position already was not written: the copy is the file as it is.
    if (report.result == kestrune::outcome::written) {
        run->patch_offset = static_cast<double>(std::max<std::int64_t>(file.written_at, 0));
        run->patch = std::move(file.written);
    }
    return run;
}

EMSCRIPTEN_KEEPALIVE const char* kestrune_report(const result* run) { return run->report.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kestrune_lines(const result* run) { return run->lines.c_str(); }
EMSCRIPTEN_KEEPALIVE const char* kestrune_reason(const result* run) { return run->reason.c_str(); }
EMSCRIPTEN_KEEPALIVE double kestrune_patch_offset(const result* run) { return run->patch_offset; }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* kestrune_patch_bytes(const result* run) { return run->patch.data(); }
EMSCRIPTEN_KEEPALIVE int kestrune_patch_length(const result* run) { return static_cast<int>(run->patch.size()); }
EMSCRIPTEN_KEEPALIVE void kestrune_free(result* run) { delete run; }

}  // extern "C"
