// The Vorbis comment header, the stream's second packet (Vorbis I, section 5.2.1), checked as its
// bytes come, so that a packet made large by pictures is never held in memory.
#pragma once

#include <cstdint>
#include <span>

namespace kestrune {

// Follows the header's fields: type 3 and "vorbis", the vendor length and vendor string, the
// comment count, each comment's length and text, then the framing bit. A decoder refuses a header
// whose lengths run past the packet's end or whose framing bit is 0; bytes after it are ignored.
class comment_check {
public:
    // Takes the packet's next bytes; once the header is decided, they are passed over at once.
    void take(std::span<const std::uint8_t> bytes)
    {
        if (field_ != field::done && field_ != field::broken) {
            follow(bytes);
        }
    }

    // Starts again with the next packet's bytes.
    void restart() { *this = comment_check{}; }

    // Whether the bytes taken so far hold a whole comment header with its framing bit set.
    [[nodiscard]] bool complete() const { return field_ == field::done; }

private:
    enum class field : std::uint8_t { prefix, vendor_length, vendor, count, comment_length, comment, framing, done, broken };

    // Follows the fields through `bytes`.
    void follow(std::span<const std::uint8_t> bytes);

    // Moves on from a field whose bytes have all come.
    void field_ended();
    // The next field is a 32-bit number: a length or the count.
    void expect_number(field number);
    // The next field is a text of `length` bytes.
    void begin_text(field text, std::uint32_t length);
    // The next field is another comment's length, or the framing bit after the last.
    void next_comment();

    field field_ = field::prefix;
    std::uint64_t left_ = 7;     // bytes of the current field still to come
    std::uint32_t number_ = 0;   // a length or count field, assembled least significant byte first
    std::uint32_t comments_ = 0; // comments still to come
};

}  // namespace kestrune
