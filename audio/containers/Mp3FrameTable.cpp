#include "audio/containers/Mp3FrameTable.h"

#include <algorithm>
#include <cmath>

#include "audio/containers/StreamWindow.h"

namespace audio {

namespace {

constexpr uint32_t kScanBytes = 64 * 1024;
// Hours of frames at any rate.
constexpr uint32_t kReservedFrames = 1 << 18;

// The first offset from offset on that may begin a header; the stream's size when none does.
uint32_t next_sync(StreamWindow& window, uint32_t offset) {
    const uint32_t size = window.size();
    while (offset < size) {
        const uint32_t n = std::min(size - offset, kScanBytes);
        const uint8_t* p = window.at(offset, n);
        if (p == nullptr) {
            break;
        }
        const uint8_t* found = next_sync_byte(p, p + n);
        if (found != p + n) {
            return offset + static_cast<uint32_t>(found - p);
        }
        offset += n;
    }
    return size;
}

// The frame of format's stream whose header is at offset, when it lies whole in the stream.
bool frame_at(StreamWindow& window, uint32_t offset, const Mp3FrameInfo& format, Mp3FrameInfo& out) {
    const uint8_t* h = window.at(offset, 4);
    return h != nullptr && parse_mp3_frame_header(h, out) && same_mp3_stream(out, format) &&
           static_cast<uint64_t>(offset) + static_cast<uint32_t>(out.frame_length) <= window.size();
}

// Bytes that may stand between frames of a damaged stream, as many after each.
constexpr uint32_t kMaxStrayBytes = 16;

// The data ends at offset, or an ID3v1 tag follows there.
bool ends_at(StreamWindow& window, uint64_t offset) {
    if (offset > window.size()) {
        return false;
    }
    const uint8_t* tag = window.size() - offset < 4 ? nullptr : window.at(static_cast<uint32_t>(offset), 3);
    return tag == nullptr || (tag[0] == 'T' && tag[1] == 'A' && tag[2] == 'G');
}

bool frame_starts_at(StreamWindow& window, uint64_t offset, const Mp3FrameInfo& format) {
    Mp3FrameInfo frame;
    return offset <= window.size() && frame_at(window, static_cast<uint32_t>(offset), format, frame);
}

// A header after lost bytes is believed when the stream goes on after its frame: another frame
// of it follows directly, or after a few stray bytes when as many stand after that frame too (a
// damaged copy that put a byte after every frame); or the data ends there, or an ID3v1 tag
// follows. A header that a frame's data holds by chance is hardly ever followed so.
bool stream_goes_on(StreamWindow& window, uint32_t offset, const Mp3FrameInfo& frame, const Mp3FrameInfo& format) {
    const uint64_t next = uint64_t{offset} + static_cast<uint32_t>(frame.frame_length);
    if (frame_starts_at(window, next, format) || ends_at(window, next)) {
        return true;
    }
    for (uint32_t stray = 1; stray <= kMaxStrayBytes && next + stray < window.size(); ++stray) {
        Mp3FrameInfo second;
        if (!frame_at(window, static_cast<uint32_t>(next + stray), format, second)) {
            continue;
        }
        const uint64_t after = next + stray + static_cast<uint32_t>(second.frame_length);
        if (frame_starts_at(window, after + stray, format) || ends_at(window, after) || ends_at(window, after + stray)) {
            return true;
        }
    }
    return false;
}

}  // namespace

void Mp3FrameTable::build(skinner::InputStream& in, uint32_t first, const Mp3FrameInfo& format) {
    starts_.clear();
    samples_per_frame_ = format.samples_per_frame;
    sample_rate_ = format.sample_rate;
    StreamWindow window(in);
    if (format.frame_length > 0) {
        // A guess from the file's size, never more than a long file's worth: the file may hold
        // much else than frames.
        starts_.reserve(std::min<uint32_t>(window.size() / static_cast<uint32_t>(format.frame_length) + 1, kReservedFrames));
    }
    end_ = first;
    uint32_t at = first;
    bool lost = false;
    while (window.size() - std::min(at, window.size()) >= 4) {
        Mp3FrameInfo frame;
        if (frame_at(window, at, format, frame) && (!lost || stream_goes_on(window, at, frame, format))) {
            starts_.push_back(at);
            at += static_cast<uint32_t>(frame.frame_length);
            end_ = at;
            lost = false;
        } else {
            lost = true;
            at = next_sync(window, at + 1);
        }
    }
    set_timing(0, int64_t{frame_count()} * samples_per_frame_);
}

void Mp3FrameTable::set_timing(int skip, int64_t samples) {
    skip_ = std::max(skip, 0);
    samples_ = std::clamp<int64_t>(samples, 0, int64_t{frame_count()} * samples_per_frame_);
}

uint32_t Mp3FrameTable::start_of(int frame) const {
    return frame >= frame_count() ? end_ : starts_[static_cast<size_t>(std::max(frame, 0))];
}

int Mp3FrameTable::frame_at_or_after(uint32_t position) const {
    return static_cast<int>(std::lower_bound(starts_.begin(), starts_.end(), position) - starts_.begin());
}

int Mp3FrameTable::frame_containing(uint32_t position) const {
    if (position >= end_ && !empty()) {
        return frame_count();
    }
    return static_cast<int>(std::upper_bound(starts_.begin(), starts_.end(), position) - starts_.begin()) - 1;
}

int Mp3FrameTable::frame_starting_at(uint32_t position) const {
    const int frame = frame_at_or_after(position);
    return frame < frame_count() && starts_[static_cast<size_t>(frame)] == position ? frame : -1;
}

double Mp3FrameTable::duration() const { return sample_rate_ == 0 ? 0.0 : static_cast<double>(samples_) / sample_rate_; }

double Mp3FrameTable::seconds_at(uint32_t position) const {
    if (empty() || sample_rate_ == 0 || position <= starts_.front()) {
        return 0.0;
    }
    if (position >= end_) {
        return duration();
    }
    // Within a frame the bytes are taken as evenly spread over its samples.
    const int frame = frame_containing(position);
    const uint32_t start = start_of(frame);
    const double within = static_cast<double>(position - start) / (start_of(frame + 1) - start);
    const double decoded = (frame + within) * samples_per_frame_;
    return std::clamp(decoded - skip_, 0.0, static_cast<double>(samples_)) / sample_rate_;
}

uint32_t Mp3FrameTable::position_at(double seconds) const {
    if (empty() || samples_per_frame_ == 0) {
        return 0;
    }
    if (seconds >= duration()) {
        return end_;
    }
    const double decoded = std::max(seconds, 0.0) * sample_rate_ + skip_;
    const int frame = static_cast<int>(std::min(std::floor(decoded / samples_per_frame_), static_cast<double>(frame_count())));
    const uint32_t start = start_of(frame);
    const double within = decoded / samples_per_frame_ - frame;
    return start + static_cast<uint32_t>(std::lround(within * (start_of(frame + 1) - start)));
}

}  // namespace audio
