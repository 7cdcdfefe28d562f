/*
 * Counts a block's whole frames from its byte length and format, and copies format fields between
 * blocks.
 */
#include "audio/pipeline/AudioBlock.h"

namespace audio {

int AudioBlock::frame_count() const {
    if (length() == 0) {
        return 0;
    }
    // Each sample rounds up to whole bytes: stereo 12-bit gives 2 * 2 = 4 bytes per frame.
    int frame_bytes = channels * ((bits + 7) / 8);
    if (frame_bytes <= 0) {
        return 0;  // a malformed format never divides by zero
    }
    return static_cast<int>(length() / static_cast<uint32_t>(frame_bytes));
}

void AudioBlock::copy_format_from(const AudioBlock& other) {
    channels = other.channels;
    bits = other.bits;
    sample_rate = other.sample_rate;
}

}  // namespace audio
