#pragma once
// Ogg Vorbis files taken apart and put together again with libogg, for tests that change
// them: pages, checksums, and the bits of a setup header.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace fixtures {

// A page as libogg's sync layer finds it (true checksum) in a file's bytes.
struct OggPageSpan {
    size_t at = 0;
    size_t header_size = 0;
    size_t body_size = 0;
    size_t size() const { return header_size + body_size; }
};
std::vector<OggPageSpan> ogg_pages(const std::vector<uint8_t>& bytes);

// Gives the page its right checksum again after a change.
void set_ogg_checksum(std::vector<uint8_t>& bytes, const OggPageSpan& page);

// The file with by added to the granule position of every page after the header pages (those
// that end no packet, -1, keep it), each page's checksum made right again: a stream that starts
// further along its timeline, or, moved back, one whose first samples are trimmed.
std::vector<uint8_t> with_granules_shifted(std::vector<uint8_t> bytes, int64_t by);

// The file with the first stream's setup header replaced by what edit makes of it: the header
// packets are laid out on new pages, and the pages after them numbered on, all with right
// checksums. Empty when the file does not start with the three headers.
using PacketEdit = std::function<std::vector<uint8_t>(const std::vector<uint8_t>&)>;
std::vector<uint8_t> with_setup_header(const std::vector<uint8_t>& file, const PacketEdit& edit);

// Bits of a packet, least significant bit of each byte first.
uint32_t packet_bits(const std::vector<uint8_t>& bytes, size_t bit, int n);

// A packet written bit by bit, least significant bit of each byte first.
class BitWriter {
public:
    BitWriter& put(uint64_t value, int bits);
    // A codebook's unordered code lengths; 0 marks an unused entry (and makes the table sparse).
    BitWriter& lengths(const std::vector<int>& lengths);
    // n bits of bytes from bit on.
    BitWriter& copy(const std::vector<uint8_t>& bytes, size_t bit, size_t n);
    const std::vector<uint8_t>& bytes() const { return bytes_; }
    size_t bit_count() const { return bit_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bit_ = 0;
};

// Where the codebooks of a setup header end (a bit offset into the packet), as the format
// lays them out; 0 when they do not fit the packet.
size_t setup_codebooks_end(const std::vector<uint8_t>& setup);

// The setup header with one more codebook (the bits given) after its last one: no floor or
// residue uses it, since they name the books that were there.
std::vector<uint8_t> with_codebook_added(const std::vector<uint8_t>& setup, const BitWriter& book);

}  // namespace fixtures
