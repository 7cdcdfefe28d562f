#pragma once
// MP3 streams damaged as a faulty copy or transmission leaves them, the audio data of every frame
// kept: wrong CRC words, stray bytes between frames. The frames are found by a walk of its own
// (MPEG-1 Layer III, what lame makes at 32 kHz and above), not by the program's parser.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace fixtures {

// Where each frame of the stream starts, from the first header on; empty at a header this walk
// does not know.
std::vector<size_t> layer3_frame_starts(const std::vector<uint8_t>& file);

// The file with the CRC word of frames first..last (0 is the file's first frame) changed; false
// when those frames carry none (made without lame -p) or are not there.
bool with_wrong_crc_words(std::vector<uint8_t>& file, size_t first, size_t last);

// The file with stray bytes after every nth frame, counted from frame from (0 is the file's first
// frame): after frames from + n - 1, from + 2n - 1, and so on.
std::vector<uint8_t> with_stray_bytes(const std::vector<uint8_t>& file, size_t every, const std::vector<uint8_t>& stray,
                                      size_t from = 0);

}  // namespace fixtures
