// The comment header is checked as its bytes come, however the packet is split into segments,
// with the outcome a decoder's unpacking gives (Vorbis I, section 5.2.1).
#include <gtest/gtest.h>

#include <string>

#include "support/ogg_builder.h"
#include "vorbis/comment_header.h"

namespace {

// A comment header: the vendor string, then each comment with its length, then `framing`.
std::string comment_packet(const std::string& vendor, const std::vector<std::string>& comments, char framing = 1)
{
    // The length is given: one type byte and the six letters.
    std::string packet("\x03vorbis", 7);
    const auto number = [&](std::size_t value) {
        packet.append(4, '\0');
        // Fills the four zero bytes just appended, lowest byte first.
        test::put_le(packet, packet.size() - 4, 4, value);
    };
    number(vendor.size());
    packet += vendor;
    number(comments.size());
    for (const auto& comment : comments) {
        number(comment.size());
        packet += comment;
    }
    packet.push_back(framing);
    return packet;
}

// Whether the check accepts `packet` when it comes in pieces of `piece` bytes.
bool accepted(const std::string& packet, std::size_t piece)
{
    kestrune::comment_check check;
    for (std::size_t at = 0; at < packet.size(); at += piece) {
        // The last piece may be shorter, as substr stops at the end. Each piece is a copy that is
        // gone after its turn, so the check must keep for itself what it needs of earlier ones.
        const auto part = packet.substr(at, piece);
        check.take(std::span(reinterpret_cast<const std::uint8_t*>(part.data()), part.size()));
    }
    return check.complete();
}

TEST(CommentHeader, AcceptedOnlyWholeAndFramed)
{
    const std::string picture(70000, 'p');  // longer than a page
    std::string vendor_past_end = comment_packet("vendor", {});
    // The vendor's length follows the 7-byte prefix; 1000 is far more than the 22 bytes of the
    // whole packet.
    test::put_le(vendor_past_end, 7, 4, 1000);
    std::string count_past_end = comment_packet("vendor", {"A=1"});
    // Two comments are announced at byte 17 and one follows, so just the framing byte is left
    // where four bytes of length are due.
    test::put_le(count_past_end, 7 + 4 + 6, 4, 2);
    std::string setup_type = comment_packet("v", {});
    setup_type[0] = '\x05';
    std::string framing_missing = comment_packet("v", {"A=1"});
    framing_missing.pop_back();
    std::string comment_past_end = comment_packet("vendor", {"A=1"});
    // Byte 21 holds the length of "A=1". With 4 instead of 3, the comment swallows the framing
    // byte and none is left to end the packet.
    test::put_le(comment_past_end, 7 + 4 + 6 + 4, 4, 4);
    // Only the lowest bit of the framing byte counts: 3 has it set and passes, 2 has not and
    // fails.
    const struct {
        const char* name;
        std::string packet;
        bool accepted;
    } cases[] = {
        {"no vendor, no comments", comment_packet("", {}), true},
        {"vendor and comments", comment_packet("kestrune", {"TITLE=a", "", "ARTIST=b"}), true},
        {"a picture longer than a page", comment_packet("v", {"METADATA_BLOCK_PICTURE=" + picture}), true},
        {"bytes after the framing bit", comment_packet("v", {"A=1"}) + "more", true},
        {"framing byte with other bits", comment_packet("v", {}, '\x03'), true},
        {"framing bit clear", comment_packet("v", {"A=1"}, '\x02'), false},
        {"no framing byte", framing_missing, false},
        {"vendor length past the end", vendor_past_end, false},
        {"comment count past the end", count_past_end, false},
        {"comment length past the end", comment_past_end, false},
        {"another packet type", setup_type, false},
        {"cut inside the prefix", std::string("\x03vorb", 5), false},
        {"empty", "", false},
    };
    for (const auto& c : cases) {
        // Pieces of 1 and 3 bytes split the prefix and the four-byte lengths, 255 is a full Ogg
        // segment, and the last size takes the packet whole.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{3}, std::size_t{255}, c.packet.size() + 1}) {
            EXPECT_EQ(accepted(c.packet, piece), c.accepted) << c.name << ", in pieces of " << piece;
        }
    }
}

}  // namespace
