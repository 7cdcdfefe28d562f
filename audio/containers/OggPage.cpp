#include "audio/containers/OggPage.h"

#include <algorithm>

namespace audio {

OggPageReader::OggPageReader(skinner::File& file, uint32_t begin, uint32_t end, uint32_t chunk)
    : file_(file), next_read_(begin), end_(end), chunk_(std::max<uint32_t>(chunk, 1)), position_(begin) {
    ogg_sync_init(&sync_);
}

OggPageReader::~OggPageReader() { ogg_sync_clear(&sync_); }

bool OggPageReader::read_more() {
    const uint32_t wanted = std::min(chunk_, end_ - std::min(end_, next_read_));
    if (wanted == 0 || !file_.seek(next_read_)) {
        return false;
    }
    char* buffer = ogg_sync_buffer(&sync_, static_cast<long>(wanted));
    const uint32_t got = buffer != nullptr ? file_.read(buffer, wanted) : 0;
    if (got == 0) {
        return false;
    }
    ogg_sync_wrote(&sync_, static_cast<long>(got));
    next_read_ += got;
    return true;
}

bool OggPageReader::next(ogg_page& page, uint32_t& offset, uint32_t max_gap) {
    uint32_t gap = 0;
    for (;;) {
        const long step = ogg_sync_pageseek(&sync_, &page);
        if (step > 0) {
            offset = position_;
            position_ += static_cast<uint32_t>(step);
            return true;
        }
        if (step < 0) {
            // Bytes that are not a page, or a page whose checksum is false.
            const auto skipped = static_cast<uint32_t>(-step);
            position_ += skipped;
            gap += skipped;
            if (gap > max_gap) {
                return false;
            }
        } else if (!read_more()) {
            return false;
        }
    }
}

OggPacketStream::OggPacketStream(int serial) { ogg_stream_init(&state_, serial); }

OggPacketStream::~OggPacketStream() { ogg_stream_clear(&state_); }

bool OggPacketStream::add(ogg_page& page) { return ogg_stream_pagein(&state_, &page) == 0; }

void OggPacketStream::reset() { ogg_stream_reset(&state_); }

int OggPacketStream::next(ogg_packet& packet) { return ogg_stream_packetout(&state_, &packet); }

}  // namespace audio
