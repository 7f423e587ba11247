#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "ogg_builder.h"
#include "patcher/patcher.h"

namespace {

enum class failing_step { write, flush, close };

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
        status = kestrune::patch_file(stream, out);
        EXPECT_EQ(stream.fired(), GetParam());
    }

    EXPECT_EQ(status, 1);
    EXPECT_EQ(out.str(),
              "Audio sample rate is 44100.\nOld song length:200 seconds.\nFailed to write new last ogg header.\n");
    EXPECT_EQ(file.contents(), contents);
}

INSTANTIATE_TEST_SUITE_P(Steps, WriteFailure,
                         ::testing::Values(failing_step::write, failing_step::flush, failing_step::close),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

}  // namespace
