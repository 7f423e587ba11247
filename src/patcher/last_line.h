// An output stream buffer that passes everything on to another and keeps the last line written,
// so that a file's fate, its last line, can be repeated on standard error. Before each write it
// calls a function of the owner's, which clears the progress line.
#pragma once

#include <functional>
#include <utility>
#include <streambuf>
#include <string>
#include <string_view>

namespace kestrune {

class last_line_buffer : public std::streambuf {
public:
    explicit last_line_buffer(std::streambuf* to, std::function<void()> before_write = {})
        : to_(to), before_write_(std::move(before_write))
    {
    }

    // The last whole line written, without its newline; empty before the first.
    [[nodiscard]] std::string_view last_line() const { return last_; }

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
        if (before_write_) {
            before_write_();
        }
        const std::string_view text(bytes, static_cast<std::size_t>(count));
        const auto newline = text.rfind('\n');
        if (newline == std::string_view::npos) {
            current_ += text;
        } else {
            // The last newline ends the last line; what follows it begins the next.
            const auto line = text.substr(0, newline);
            const auto previous = line.rfind('\n');
            if (previous == std::string_view::npos) {
                current_ += line;
            } else {
                current_.assign(line.substr(previous + 1));
            }
            last_.swap(current_);
            current_.assign(text.substr(newline + 1));
        }
        return to_->sputn(bytes, count);
    }

    int sync() override { return to_->pubsync(); }

private:
    std::streambuf* to_;
    std::function<void()> before_write_;
    std::string current_;
    std::string last_;
};

}  // namespace kestrune
