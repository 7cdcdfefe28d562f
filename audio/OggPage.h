#pragma once
// The framing of an Ogg page: its header fields, its length and its checksum.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace audio {

constexpr size_t kOggHeaderSize = 27;
constexpr uint8_t kOggContinued = 0x01;
constexpr uint8_t kOggFirstPage = 0x02;

struct OggPageHeader {
    uint8_t version = 0;
    uint8_t flags = 0;
    uint32_t serial = 0;
    uint32_t sequence = 0;
    uint32_t stored_checksum = 0;
    size_t segments = 0;     // entries of the lacing table that follows the fixed header
    size_t header_size = 0;  // fixed header and lacing table
    size_t body_size = 0;    // the sum of the lacing values

    size_t page_size() const { return header_size + body_size; }
};

// True when bytes start with the capture pattern "OggS".
bool starts_with_ogg_capture(std::span<const uint8_t> bytes);

// The header of the page at the start of bytes; none when the capture pattern is missing or
// the fixed header and lacing table are not all there (the body need not be).
std::optional<OggPageHeader> parse_ogg_page_header(std::span<const uint8_t> bytes);

// The checksum of a whole page, computed as the format does: with its checksum field as zero.
uint32_t ogg_page_checksum(std::span<const uint8_t> page);

// Stores the page's computed checksum in its checksum field.
void set_ogg_page_checksum(std::span<uint8_t> page);

}  // namespace audio
