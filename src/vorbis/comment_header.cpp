/*
 * Checks a comment header as a state machine whose fields may be split across calls at any byte.
 * The loop in follow consumes bytes of the current field and counts left_ down; at zero,
 * field_ended chooses the next field and sets left_ for it. Between calls the place is held only
 * in the object's few members, and no text is stored.
 */
#include "vorbis/comment_header.h"

#include <algorithm>
#include <array>

namespace kestrune {
namespace {

constexpr std::array<std::uint8_t, 7> comment_prefix{3, 'v', 'o', 'r', 'b', 'i', 's'};
constexpr std::uint64_t number_width = 4;  // every length and the count are 32-bit little-endian

}  // namespace

void comment_check::follow(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    while (at < bytes.size() && field_ != field::done && field_ != field::broken) {
        switch (field_) {
        case field::prefix:
            // left_ falls from 7 to 1, so the index runs from 0 to 6.
            if (bytes[at++] != comment_prefix[comment_prefix.size() - static_cast<std::size_t>(left_)]) {
                field_ = field::broken;
                continue;
            }
            --left_;
            break;
        case field::vendor_length:
        case field::count:
        case field::comment_length:
            // left_ falls from 4 to 1, giving shifts of 0, 8, 16 and 24: bytes 44, 1, 0, 0 make
            // 300.
            number_ |= std::uint32_t{bytes[at++]} << (8U * (number_width - left_));
            --left_;
            break;
        case field::vendor:
        case field::comment: {
            // Text is passed over whole, however it is split into segments.
            const auto step = std::min<std::uint64_t>(left_, bytes.size() - at);
            at += static_cast<std::size_t>(step);
            left_ -= step;
            break;
        }
        case field::framing:
            field_ = (bytes[at++] & 1U) != 0 ? field::done : field::broken;
            continue;
        case field::done:
        case field::broken:
            break;
        }
        if (left_ == 0) {
            field_ended();
        }
    }
}

void comment_check::field_ended()
{
    switch (field_) {
    case field::prefix:
        expect_number(field::vendor_length);
        return;
    case field::vendor_length:
        begin_text(field::vendor, number_);
        return;
    case field::vendor:
        expect_number(field::count);
        return;
    case field::count:
        comments_ = number_;
        next_comment();
        return;
    case field::comment_length:
        begin_text(field::comment, number_);
        return;
    case field::comment:
        next_comment();
        return;
    case field::framing:
    case field::done:
    case field::broken:
        return;
    }
}

void comment_check::expect_number(field number)
{
    field_ = number;
    left_ = number_width;
    number_ = 0;
}

void comment_check::begin_text(field text, std::uint32_t length)
{
    field_ = text;
    left_ = length;
    if (length == 0) {
        // This nests only one level: what follows a text is a number or the framing bit, and both
        // wait for bytes.
        field_ended();  // an empty text ends at once
    }
}

void comment_check::next_comment()
{
    if (comments_ == 0) {
        field_ = field::framing;
        left_ = 1;
    } else {
        // Counted off before its length is read, so a count of 1 reaches 0 here and the framing
        // bit follows that comment.
        --comments_;
        expect_number(field::comment_length);
    }
}

}  // namespace kestrune
