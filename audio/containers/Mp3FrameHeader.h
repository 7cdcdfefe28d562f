#pragma once
// The 4-byte MPEG audio frame header, shared by the MP3 reader and its decode node.
#include <cstdint>
#include <cstring>

namespace audio {

struct Mp3FrameInfo {
    int32_t version = 0;  // 1 MPEG-1, 2 MPEG-2, 3 MPEG-2.5
    int32_t layer = 0;
    int32_t channels = 0;
    int32_t sample_rate = 0;
    int32_t bitrate = 0;  // kbps
    int32_t frame_length = 0;  // bytes
    int32_t samples_per_frame = 0;  // per channel
};

// h holds the four header bytes read big-endian.
bool is_valid_mp3_header(uint32_t h);
// p must point at four readable bytes.
bool parse_mp3_frame_header(const uint8_t* p, Mp3FrameInfo& out);
// Frames of one stream: all but the bit rate (and so the length) alike.
bool same_mp3_stream(const Mp3FrameInfo& a, const Mp3FrameInfo& b);

// The first byte in [p, end) that may begin a header (every header begins with 0xFF); end when
// none does. Passes long stretches of other bytes (zeros, text) at the speed of memory.
inline const uint8_t* next_sync_byte(const uint8_t* p, const uint8_t* end) {
    const void* found = p < end ? std::memchr(p, 0xFF, static_cast<size_t>(end - p)) : nullptr;
    return found != nullptr ? static_cast<const uint8_t*>(found) : end;
}

}  // namespace audio
