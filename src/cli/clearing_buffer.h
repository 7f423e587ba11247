// An output stream buffer that passes everything on to another and, before each write, calls a
// function of the owner's, which clears the progress line.
#pragma once

#include <functional>
#include <streambuf>
#include <utility>

namespace kestrune {

class clearing_buffer : public std::streambuf {
public:
    clearing_buffer(std::streambuf* to, std::function<void()> before_write)
        : to_(to), before_write_(std::move(before_write))
    {
    }

protected:
    int_type overflow(int_type c) override
    {
        if (traits_type::eq_int_type(c, traits_type::eof())) {
            return traits_type::not_eof(c);
        }
        const char byte = traits_type::to_char_type(c);
        return xsputn(&byte, 1) == 1 ? c : traits_type::eof();
    }

    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        before_write_();
        return to_->sputn(bytes, count);
    }

    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    std::function<void()> before_write_;
};

}  // namespace kestrune
