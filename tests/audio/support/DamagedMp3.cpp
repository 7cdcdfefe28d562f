/*
 * Finds MPEG-1 Layer III frames by walking header to header with their computed lengths, then
 * damages copies of a stream without touching frame audio data. Both damage functions rely on
 * layer3_frame_starts, so they work only on streams that walk cleanly to the end or to a trailing
 * 128-byte tag.
 */
#include "tests/audio/support/DamagedMp3.h"

namespace fixtures {

namespace {

constexpr int kKbps[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
constexpr int kRates[4] = {44100, 48000, 32000, 0};

// The length of the MPEG-1 Layer III frame whose header is at p; 0 for anything else.
size_t layer3_frame_length(const uint8_t* p) {
    if (p[0] != 0xFF || (p[1] & 0xFE) != 0xFA) {
        return 0;
    }
    // The bitrate index is the high nibble of byte 2, and the sample-rate index is the two bits
    // below it; a zero from either table marks an index this walk rejects.
    const int kbps = kKbps[p[2] >> 4];
    const int rate = kRates[(p[2] >> 2) & 3];
    if (kbps == 0 || rate == 0) {
        return 0;
    }
    // Integer division truncates: at 128 kbps and 44100 Hz, 18432000 / 44100 gives 417, plus 1
    // when the padding bit is set.
    return static_cast<size_t>(144000 * kbps / rate + ((p[2] >> 1) & 1));
}

// A clear protection bit means a 16-bit CRC follows the header.
bool protected_frame(const uint8_t* p) { return (p[1] & 1) == 0; }

}  // namespace

std::vector<size_t> layer3_frame_starts(const std::vector<uint8_t>& file) {
    std::vector<size_t> starts;
    for (size_t at = 0; at + 4 <= file.size();) {
        const size_t length = layer3_frame_length(file.data() + at);
        // A frame running past the end also stops the walk, so a cut-short stream yields no
        // starts.
        if (length == 0 || at + length > file.size()) {
            // The ID3v1 tag lame may put after the frames ends the walk.
            return file.size() - at == 128 && file[at] == 'T' ? starts : std::vector<size_t>{};
        }
        starts.push_back(at);
        at += length;
    }
    return starts;
}

bool with_wrong_crc_words(std::vector<uint8_t>& file, size_t first, size_t last) {
    const std::vector<size_t> starts = layer3_frame_starts(file);
    if (last >= starts.size() || first > last) {
        return false;
    }
    for (size_t frame = first; frame <= last; ++frame) {
        uint8_t* header = file.data() + starts[frame];
        // Earlier frames in the range are already changed when this returns false.
        if (!protected_frame(header)) {
            return false;
        }
        // The CRC word follows the four header bytes.
        header[4] ^= 0xA5;
        header[5] ^= 0x5A;
    }
    return true;
}

std::vector<uint8_t> with_stray_bytes(const std::vector<uint8_t>& file, size_t every, const std::vector<uint8_t>& stray,
                                      size_t from) {
    const std::vector<size_t> starts = layer3_frame_starts(file);
    std::vector<uint8_t> damaged;
    size_t copied = 0;
    // With every = 3 and from = 0, stray bytes go before frames 3, 6, 9, and so on. With no
    // starts, the whole file is copied unchanged.
    for (size_t frame = from + every; frame < starts.size(); frame += every) {
        damaged.insert(damaged.end(), file.begin() + static_cast<std::ptrdiff_t>(copied),
                       file.begin() + static_cast<std::ptrdiff_t>(starts[frame]));
        damaged.insert(damaged.end(), stray.begin(), stray.end());
        copied = starts[frame];
    }
    damaged.insert(damaged.end(), file.begin() + static_cast<std::ptrdiff_t>(copied), file.end());
    return damaged;
}

}  // namespace fixtures
