/*
 * Every read and skip checks against end_ before touching the stream. Any failure sets failed_,
 * and from then on every read and skip returns false. Readers made by chunk share one stream but
 * each keeps its own position_, so a parent and its chunk readers can be used in turn.
 */
#include "audio/containers/RiffReader.h"

#include "base/File.h"

namespace audio {

RiffReader::RiffReader(skinner::InputStream& stream, uint32_t end)
    : stream_(stream), position_(stream.position()), end_(end), failed_(false) {
    // An end before the start gives an empty reader that has already failed, so remaining() cannot
    // wrap around.
    if (end_ < position_) {
        end_ = position_;
        failed_ = true;
    }
}

RiffReader::RiffReader(skinner::InputStream& stream, uint32_t position, uint32_t end, bool failed)
    : stream_(stream), position_(position), end_(end), failed_(failed) {}

RiffReader RiffReader::chunk(uint32_t size) const {
    if (failed_ || size > remaining()) {
        // A child that runs past this reader's end, or whose parent has failed, is empty and
        // already failed, so the error shows at its first read.
        return RiffReader(stream_, position_, position_, true);
    }
    return RiffReader(stream_, position_, position_ + size, false);
}

bool RiffReader::read_bytes(void* out, uint32_t n) {
    if (failed_ || n > remaining()) {
        failed_ = true;
        return false;
    }
    // Another reader on the same stream may have moved it since this reader's last read.
    if (stream_.position() != position_ && !stream_.seek(position_)) {
        failed_ = true;
        return false;
    }
    const uint32_t got = n == 0 ? 0 : stream_.read(out, n);
    // Position advances by the bytes actually read, so after a short read it still matches the
    // stream.
    position_ += got;
    if (got != n) {
        failed_ = true;
        return false;
    }
    return true;
}

bool RiffReader::read_u16(uint16_t& out) {
    uint8_t b[2];
    if (!read_bytes(b, 2)) {
        return false;
    }
    out = static_cast<uint16_t>(b[0] | b[1] << 8);
    return true;
}

bool RiffReader::read_i16(int16_t& out) {
    uint16_t u;
    if (!read_u16(u)) {
        return false;
    }
    out = static_cast<int16_t>(u);
    return true;
}

bool RiffReader::read_u32(uint32_t& out) {
    uint8_t b[4];
    if (!read_bytes(b, 4)) {
        return false;
    }
    out = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
          static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    return true;
}

bool RiffReader::skip(uint32_t n) {
    if (failed_ || n > remaining() || !stream_.seek(position_ + n)) {
        failed_ = true;
        return false;
    }
    position_ += n;
    return true;
}

bool RiffReader::skip_rest() {
    return skip(remaining());
}

bool RiffReader::skip_chunk(uint32_t size) {
    if (!skip(size)) {
        return false;
    }
    if (size % 2 == 1 && remaining() > 0) {
        uint8_t pad;
        if (!read_bytes(&pad, 1)) {
            return false;
        }
        // Example: a 3-byte chunk followed directly by the next id. The byte read is that id's
        // first, so position_ steps back and no longer matches the stream.
        if (pad != 0) {
            --position_;  // the next read seeks back to it
        }
    }
    return true;
}

}  // namespace audio
