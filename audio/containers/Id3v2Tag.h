#pragma once
// The ID3v2 tags that taggers put before the audio of MP3 and other files.
#include <cstdint>

namespace skinner {
class File;
}

namespace audio {

// Leading tags followed one after another, at most (real files carry one, seldom two).
constexpr int kMaxLeadingTags = 8;
constexpr uint32_t kId3v2HeaderSize = 10;

// An ID3v2 tag's header: its body's first byte and the body's size, read both as the synchsafe
// number it should be and as a plain one (a common damage).
struct Id3v2Head {
    uint64_t body = 0;
    bool synchsafe = true;
    uint32_t size = 0;
    uint32_t plain = 0;
};

// The header of a tag that starts at offset; false when none does.
bool read_id3v2_head(skinner::File& file, uint64_t offset, Id3v2Head& out);

}  // namespace audio
