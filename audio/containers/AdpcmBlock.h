#pragma once
// Microsoft ADPCM block decoding: the arithmetic of the decode node, kept apart from
// the node so that it can be checked on hand-made blocks.
#include <array>
#include <cstdint>
#include <span>
#include <utility>

namespace audio {

// Frames one coded block of that size holds; 0 when the block cannot hold its header
// and at least one byte of codes.
int adpcm_samples_per_block(int block_align, int channels);

// A predictor's coefficient pair (c1, c2), as a file's fmt chunk lists them.
using AdpcmCoefficients = std::pair<int32_t, int32_t>;

// The seven pairs the format defines, which every file lists first.
inline constexpr std::array<AdpcmCoefficients, 7> kStandardAdpcmCoefficients = {
    {{256, 0}, {512, -256}, {0, 0}, {192, 64}, {240, 0}, {460, -208}, {392, -232}}};

// Decodes one block into samples_per_block interleaved frames of out (16-bit), with the
// pairs of the file's table. A block whose predictor index lies beyond the table stays
// silent (out is left as it was).
void decode_adpcm_block(std::span<const uint8_t> block, int channels, int samples_per_block,
                        std::span<const AdpcmCoefficients> table, int16_t* out);

}  // namespace audio
