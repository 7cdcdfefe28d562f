#pragma once
// The pages of an Ogg file as libogg's sync layer finds them (capture pattern, checksum, bytes
// that are not a page passed over), and the packets of one stream assembled from its pages.
#include <ogg/ogg.h>

#include <cstdint>

#include "base/File.h"

namespace audio {

class OggPageReader {
public:
    // The pages that start at begin or later and end by end, read chunk bytes at a time.
    OggPageReader(skinner::File& file, uint32_t begin, uint32_t end, uint32_t chunk = 64 << 10);
    ~OggPageReader();
    OggPageReader(const OggPageReader&) = delete;
    OggPageReader& operator=(const OggPageReader&) = delete;

    // The next page with a true checksum and where it starts in the file; false at the end,
    // or when more than max_gap bytes that are not a page come first.
    bool next(ogg_page& page, uint32_t& offset, uint32_t max_gap);

private:
    bool read_more();

    skinner::File& file_;
    uint32_t next_read_;
    uint32_t end_;
    uint32_t chunk_;
    uint32_t position_;  // the first byte the sync layer has not handed back or passed over
    ogg_sync_state sync_;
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
