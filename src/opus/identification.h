// The Opus identification header, the first packet of an Ogg Opus stream (RFC 7845, section 5.1).
#pragma once

#include <cstdint>
#include <span>
#include <variant>

namespace kestrune {

// Every Opus position counts samples at 48 kHz, whatever rate the input had.
inline constexpr std::uint32_t opus_rate = 48000;

struct opus_identification {
    std::uint8_t version;
    std::uint8_t channels;
    std::uint16_t pre_skip;     // samples at 48 kHz that decoders drop at the stream's start
    std::uint32_t input_rate;   // the rate of the encoder's input, for information only; 0 when unset
    std::int16_t output_gain;   // Q7.8 dB
    std::uint8_t mapping_family;
};

// What is wrong with a packet that starts "OpusHead" but is no identification header a decoder
// accepts.
enum class opus_head_fault : std::uint8_t {
    short_header,       // under 19 bytes, or under 21 + channels with a channel mapping table
    unknown_version,    // the version's upper four bits are not 0: a later, incompatible format
    no_channels,        // a channel count of 0
    too_many_channels,  // family 0 takes one or two channels, family 1 one to eight
    extra_bytes,        // versions 0 and 1 are exactly as long as their fields
    no_streams,         // a mapping table of no stream, or more coupled streams than streams
    bad_mapping,        // a channel mapped to no stream
    not_alone,          // the header shares its page with another packet
};

// Reads an identification packet, which starts "OpusHead" (else: short_header). The fault when it
// is refused as libopusfile refuses it, except that any mapping family with a well-formed table is taken: the
// length does not depend on it.
std::variant<opus_identification, opus_head_fault> read_opus_head(std::span<const std::uint8_t> packet);

// The identification header on a stream's first page, of lacing values `lacing`, which must hold
// it alone (RFC 7845, section 3): read_opus_head's answer, or not_alone.
std::variant<opus_identification, opus_head_fault> read_opus_first_page(std::span<const std::uint8_t> body,
                                                                        std::span<const std::uint8_t> lacing);

// Whether `packet` is the comment header, which starts "OpusTags".
bool is_opus_tags(std::span<const std::uint8_t> packet);

}  // namespace kestrune
