/*
 * Serves byte ranges from one 64 KiB buffer, refilling it from the requested offset when a range
 * falls outside it; copy clips a range to the stream's end and zero-fills the rest.
 */
#include "audio/containers/StreamWindow.h"

#include <algorithm>
#include <cstring>

#include "base/File.h"

namespace audio {

namespace {

constexpr uint32_t kWindowBytes = 64 * 1024;

}  // namespace

StreamWindow::StreamWindow(skinner::InputStream& in) : in_(in), size_(in.size()), bytes_(kWindowBytes) {}

const uint8_t* StreamWindow::at(uint32_t offset, uint32_t n) {
    if (offset > size_ || n > size_ - offset) {
        return nullptr;
    }
    // A refill starts at offset itself, so a range longer than kWindowBytes, or than the bytes
    // read, gives null.
    if (offset < start_ || offset + n > start_ + fill_) {
        start_ = offset;
        fill_ = in_.seek(offset) ? in_.read(bytes_.data(), kWindowBytes) : 0;
        if (n > fill_) {
            return nullptr;
        }
    }
    return bytes_.data() + (offset - start_);
}

bool StreamWindow::copy(uint64_t offset, uint8_t* out, uint32_t n) {
    std::memset(out, 0, n);
    // Example: size_ 100, offset 90, n 16 gives present 10, and the last 6 bytes stay zero.
    const uint32_t present = offset < size_ ? static_cast<uint32_t>(std::min<uint64_t>(n, size_ - offset)) : 0;
    const uint8_t* bytes = present > 0 ? at(static_cast<uint32_t>(offset), present) : nullptr;
    if (bytes == nullptr) {
        return false;
    }
    std::memcpy(out, bytes, present);
    return true;
}

}  // namespace audio
