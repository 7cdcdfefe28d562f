/*
 * Reads Ogg page headers and computes and stores the CRC-32 checksum each page carries, using a
 * table built at compile time.
 */
#include "audio/OggPage.h"

#include <array>
#include <cstring>

namespace audio {

namespace {

// Byte offset of the page's four-byte checksum field, stored little-endian like the serial and
// sequence numbers.
constexpr size_t kChecksumAt = 22;

uint32_t read_le32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// CRC-32 with the polynomial 0x04c11db7, most significant bit first, no reflection and
// no final inversion.
constexpr std::array<uint32_t, 256> make_crc_table() {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t r = i << 24;
        for (int bit = 0; bit < 8; ++bit) {
            r = (r & 0x80000000u) != 0 ? (r << 1) ^ 0x04c11db7u : r << 1;
        }
        table[i] = r;
    }
    return table;
}

// Built by the compiler, so no run-time setup is needed.
constexpr std::array<uint32_t, 256> kCrcTable = make_crc_table();

}  // namespace

bool starts_with_ogg_capture(std::span<const uint8_t> bytes) {
    return bytes.size() >= 4 && std::memcmp(bytes.data(), "OggS", 4) == 0;
}

std::optional<OggPageHeader> parse_ogg_page_header(std::span<const uint8_t> bytes) {
    if (bytes.size() < kOggHeaderSize || !starts_with_ogg_capture(bytes)) {
        return std::nullopt;
    }
    OggPageHeader header;
    header.version = bytes[4];
    header.flags = bytes[5];
    header.serial = read_le32(&bytes[14]);
    header.sequence = read_le32(&bytes[18]);
    header.stored_checksum = read_le32(&bytes[kChecksumAt]);
    header.segments = bytes[26];
    // Each segment has one lacing byte after the fixed header; the body's size is their sum, each
    // at most 255.
    header.header_size = kOggHeaderSize + header.segments;
    // A page whose lacing table runs past the bytes given is refused rather than read short.
    if (bytes.size() < header.header_size) {
        return std::nullopt;
    }
    for (size_t i = 0; i < header.segments; ++i) {
        header.body_size += bytes[kOggHeaderSize + i];
    }
    return header;
}

uint32_t ogg_page_checksum(std::span<const uint8_t> page) {
    uint32_t crc = 0;
    for (size_t i = 0; i < page.size(); ++i) {
        // The checksum field counts as zero, so a stored page can be checked against its own
        // stored value.
        const uint8_t byte = i >= kChecksumAt && i < kChecksumAt + 4 ? 0 : page[i];
        crc = (crc << 8) ^ kCrcTable[((crc >> 24) ^ byte) & 0xFF];
    }
    return crc;
}

void set_ogg_page_checksum(std::span<uint8_t> page) {
    // Too short to hold the field: nothing is written.
    if (page.size() < kOggHeaderSize) {
        return;
    }
    const uint32_t crc = ogg_page_checksum(page);
    for (size_t i = 0; i < 4; ++i) {
        page[kChecksumAt + i] = static_cast<uint8_t>(crc >> (8 * i));
    }
}

}  // namespace audio
