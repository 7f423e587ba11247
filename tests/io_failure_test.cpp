#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include "support/invariant.h"
#include "support/ogg_builder.h"
#include "cli/run.h"
#include "engine/engine.h"

namespace {

enum class failing_step { write, flush, close };

// The operations on a file stream opened for update: it is writable already and closes itself.
kestrune::file_ops closing(std::filebuf& stream)
{
    kestrune::file_ops ops;
    ops.close = [&stream] {
        return stream.close() != nullptr ? std::error_code{} : std::make_error_code(std::errc::io_error);
    };
    return ops;
}

void PrintTo(failing_step step, std::ostream* os)
{
    *os << (step == failing_step::write ? "write" : step == failing_step::flush ? "flush" : "close");
}

// A file stream on a device that fails at a chosen step of the header write and at every write
// after it. Reads work. At `close` the flush claims success but keeps the bytes, and the close then
// cannot write them, as with a device that reports its errors late.
class failing_filebuf : public std::filebuf {
public:
    explicit failing_filebuf(failing_step step) : step_(step) {}
    // The step at which the injected failure actually fired, if any.
    [[nodiscard]] std::optional<failing_step> fired() const { return fired_; }

protected:
    std::streamsize xsputn(const char* s, std::streamsize n) override
    {
        return step_ == failing_step::write ? fail<std::streamsize>(0) : std::filebuf::xsputn(s, n);
    }
    int sync() override
    {
        if (pbase() < pptr()) {
            if (step_ == failing_step::flush) {
                return fail(-1);
            }
            if (step_ == failing_step::close) {
                return 0;  // claims success, keeps the bytes
            }
        }
        return std::filebuf::sync();
    }
    int_type overflow(int_type c) override
    {
        // Asked to write out pending bytes, as the close does.
        const bool writing_out = traits_type::eq_int_type(c, traits_type::eof()) && pbase() < pptr();
        if (writing_out && (step_ == failing_step::close || fired_)) {
            return fail(traits_type::eof());
        }
        return std::filebuf::overflow(c);
    }

private:
    template <typename T>
    T fail(T result)
    {
        if (!fired_) {
            fired_ = step_;
        }
        return result;
    }

    failing_step step_;
    std::optional<failing_step> fired_;
};

class WriteFailure : public ::testing::TestWithParam<failing_step> {};

TEST_P(WriteFailure, IsReportedAndLeavesFileUnchanged)
{
    const std::string contents = test::minimal_file(44100, 200ULL * 44100);
    const test::temp_file file(contents);
    std::ostringstream out;
    int status = 0;
    {
        failing_filebuf stream(GetParam());
        ASSERT_NE(stream.open(file.path(), std::ios::in | std::ios::out | std::ios::binary), nullptr);
        const auto report = kestrune::process_file(stream, kestrune::mode::patch, closing(stream));
        status = kestrune::exit_status(report.result);
        out << test::lines_of(report);
        EXPECT_EQ(stream.fired(), GetParam());
    }

    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(),
              "Audio sample rate is 44100.\nOld song length:200 seconds.\nFailed to write new last ogg header.\n");
    EXPECT_EQ(file.contents(), contents);
    EXPECT_EQ(test::invariant_violation(contents, file.contents(), status), std::nullopt);
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteFailure,
                         ::testing::Values(failing_step::write, failing_step::flush, failing_step::close),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// A file stream whose reads fail from the `fail_at`-th read call after the scan of the tail began
// (its seek to the end of the file), as on a disk that fails part way.
class failing_read_filebuf : public std::filebuf {
public:
    explicit failing_read_filebuf(int fail_at) : fail_at_(fail_at) {}

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override
    {
        if (off == 0 && dir == std::ios_base::end) {
            reads_ = 0;
        }
        return std::filebuf::seekoff(off, dir, which);
    }
    std::streamsize xsgetn(char* s, std::streamsize n) override
    {
        return failing() ? 0 : std::filebuf::xsgetn(s, n);
    }
    int_type underflow() override { return failing() ? traits_type::eof() : std::filebuf::underflow(); }
    int_type uflow() override { return failing() ? traits_type::eof() : std::filebuf::uflow(); }

private:
    bool failing() { return reads_ >= 0 && ++reads_ >= fail_at_; }

    int fail_at_;
    int reads_ = -1;  // -1 until the tail scan begins
};

TEST(ReadFailure, InTheTailScanIsReportedAndNothingIsWritten)
{
    const std::string contents = test::minimal_file(44100, 200ULL * 44100, 5000);
    const test::temp_file file(contents);
    std::set<std::string> outputs;
    // Fail each read call of the tail scan in turn, until the scan needs fewer reads than that and
    // the run succeeds.
    int fail_at = 1;
    for (;; ++fail_at) {
        ASSERT_LT(fail_at, 100) << "the tail scan never succeeded";
        std::ostringstream out;
        int status = 0;
        {
            failing_read_filebuf stream(fail_at);
            ASSERT_NE(stream.open(file.path(), std::ios::in | std::ios::out | std::ios::binary), nullptr);
            const auto report = kestrune::process_file(stream, kestrune::mode::patch, closing(stream));
            status = kestrune::exit_status(report.result);
            out << test::lines_of(report);
        }
        if (status == 0) {
            break;
        }
        EXPECT_EQ(status, 1) << fail_at;
        EXPECT_EQ(file.contents(), contents) << fail_at;
        outputs.insert(out.str());
    }
    EXPECT_GT(fail_at, 1) << "the tail's block read was failed";
    // The tail is read in blocks, once: a failed read there leaves nothing to verify the page with.
    EXPECT_EQ(outputs, (std::set<std::string>{"Audio sample rate is 44100.\nCould not read last ogg header.\n"}));
}


// Lines that can't be written before the patch stop it, and so does the JSON object that announces
// the write; a lost success line, or the file's JSON object, fails the run, though the file is
// patched by then. Either way standard error says so, once.
TEST(OutputFailure, StopsBeforeThePatchOrFailsTheRun)
{
    const std::string rate_line = "Audio sample rate is 44100.\n";
    const std::string length_line = "Old song length:200 seconds.\n";
    const std::string contents = test::minimal_file(44100, 200ULL * 44100);
    struct output_case {
        std::size_t room;
        int status;
        bool patched;
    };
    // With --json, the object that announces the write is what must get out first: its length is
    // found by a run on the same path.
    const auto write_object = [&](const std::filesystem::path& path) {
        const std::size_t length = test::run_tool({"--json", path}).output.find('\n') + 1;
        test::write_file(path, contents);
        return length;
    };
    struct json_case {
        bool json;
        output_case expected;
    };
    for (const auto& [json, c] :
         {json_case{false, {0, 1, false}}, json_case{false, {rate_line.size() - 1, 1, false}},
          json_case{false, {rate_line.size() + 3, 1, false}},
          json_case{false, {rate_line.size() + length_line.size(), 1, true}}, json_case{false, {1000, 0, true}},
          json_case{true, {0, 1, false}}, json_case{true, {1, 1, false}}, json_case{true, {2, 1, true}},
          json_case{true, {10000, 0, true}}}) {
        const test::temp_file file(contents);
        // For --json, rooms 1 and 2 stand for the object that announces the write less one byte, and whole.
        const std::size_t room =
            json && (c.room == 1 || c.room == 2) ? write_object(file.path()) - 2 + c.room : c.room;
        test::full_output buffer(room);
        std::ostream out(&buffer);
        std::ostringstream err;
        std::vector<std::filesystem::path> arguments{file.path()};
        if (json) {
            arguments.insert(arguments.begin(), "--json");
        }

        EXPECT_EQ(kestrune::run(arguments, out, err), c.status) << room << (json ? " json" : "");
        EXPECT_EQ(err.str(), c.status == 0 ? "" : "kestrune: could not write to standard output.\n") << room;
        EXPECT_EQ(file.contents() != contents, c.patched) << room << (json ? " json" : "");
        EXPECT_EQ(test::invariant_violation(contents, file.contents(), c.patched ? 0 : 1), std::nullopt) << room;
    }
}

// With several files, lost output ends the run: the files after it are not begun.
TEST(OutputFailure, EndsARunOfSeveralFiles)
{
    const std::string contents = test::minimal_file(44100, 200ULL * 44100);
    const test::temp_file first(contents);
    const test::temp_file second(contents);
    test::full_output buffer(10);
    std::ostream out(&buffer);
    std::ostringstream err;
    const std::vector<std::filesystem::path> arguments{first.path(), second.path()};

    EXPECT_EQ(kestrune::run(arguments, out, err), 1);
    EXPECT_EQ(err.str(), "kestrune: could not write to standard output.\n");
    EXPECT_EQ(first.contents(), contents);
    EXPECT_EQ(second.contents(), contents);
}

}  // namespace
