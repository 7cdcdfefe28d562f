#pragma once
// A window of a stream's bytes for parsers that walk a file's headers: it is read again only
// when a request falls outside it.
#include <cstdint>
#include <vector>

namespace skinner {
class InputStream;
}

namespace audio {

class StreamWindow {
public:
    explicit StreamWindow(skinner::InputStream& in);

    uint32_t size() const { return size_; }

    // Points at the n bytes at offset, reading them when needed; null when they do not lie
    // whole in the stream.
    const uint8_t* at(uint32_t offset, uint32_t n);

    // Copies the n bytes at offset, zeros past the stream's end (as a decoder's buffer holds
    // there); false, with zeros only, when none of them is in the stream.
    bool copy(uint64_t offset, uint8_t* out, uint32_t n);

private:
    skinner::InputStream& in_;
    uint32_t size_;
    std::vector<uint8_t> bytes_;
    uint32_t start_ = 0;
    uint32_t fill_ = 0;
};

}  // namespace audio
