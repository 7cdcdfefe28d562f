#pragma once
// The pages of an Ogg file as libogg's sync layer finds them (capture pattern, checksum, bytes
// that are not a page passed over), and the packets of one stream assembled from its pages.
#include <ogg/ogg.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/File.h"

namespace audio {

// The checksum of an Ogg page (its checksum field as zeros): the CRC-32 of polynomial
// 0x04C11DB7, first bit highest, no initial value or final inversion. Opening a file checks
// every page of it: this runs at the speed of memory where the processor multiplies without
// carries, and byte by byte elsewhere.
uint32_t ogg_checksum(const uint8_t* bytes, size_t size);

class OggPageReader {
public:
    // The pages that start at begin or later and end by end, read chunk bytes at a time.
    OggPageReader(skinner::File& file, uint32_t begin, uint32_t end, uint32_t chunk = 64 << 10);
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page with a true checksum and where it starts in the file, found where libogg's
    // sync layer finds it (at the capture pattern nearest on, bytes that are not a page passed
    // over); false at the end, or when more than max_gap bytes that are not a page come first.
    // The page's bytes stay the reader's, until the next call.
    bool next(ogg_page& page, uint32_t& offset, uint32_t max_gap);

private:
    // Makes the n bytes from at_ on lie in the buffer; false when the file has fewer before end.
    bool buffered(uint32_t n);
    // Where the next capture pattern may start after the one at at_ failed (within the bytes
    // buffered, else after them).
    uint32_t next_candidate() const;
    bool whole_page(uint32_t& size);

    skinner::File& file_;
    uint32_t end_;
    uint32_t chunk_;
    std::vector<uint8_t> buffer_;
    uint32_t buffer_start_;  // where buffer_[0] lies in the file
    uint32_t fill_ = 0;
    uint32_t at_ = 0;  // the first byte not yet handed back or passed over
};

// Puts the file back where it was when the scope ends: the decoder reads the same File.
class PositionKeeper {
public:
    explicit PositionKeeper(skinner::File& file) : file_(file), position_(file.position()) {}
    ~PositionKeeper() { file_.seek(position_); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    skinner::File& file_;
    uint32_t position_;
};

class OggPacketStream {
public:
    explicit OggPacketStream(int serial);
    ~OggPacketStream();
    OggPacketStream(const OggPacketStream&) = delete;
    OggPacketStream& operator=(const OggPacketStream&) = delete;

    // False when the page is not one of this stream's.
    bool add(ogg_page& page);
    // Forgets the pages taken: the next page starts the stream afresh, a packet it continues
    // dropped.
    void reset();
    // 1 with the next whole packet, 0 when it needs more pages, -1 for a packet lost between
    // pages that do not follow one another.
    int next(ogg_packet& packet);

private:
    ogg_stream_state state_;
};

}  // namespace audio
