#pragma once
// A check of an Ogg Vorbis stream's headers made before the decoder sees them: the decoder
// divides by zero on codebooks whose code lengths do not form a complete prefix code.
#include <cstdint>
#include <span>

#include "base/File.h"

namespace audio {

// True when a page of a Vorbis stream starts at offset, and that stream's identification,
// comment and setup headers follow with every codebook sound (see below). Pages of other
// streams and damaged pages are passed over as the decoder passes over them. The file's
// position is left where it was.
bool vorbis_headers_sound(skinner::File& file, uint32_t offset);

// True when the setup header packet (from its type byte) starts with well-formed codebooks:
// sync pattern, dimensions and entries of at least 1, lengths of 1 to 32 bits, lookup type 0
// to 2 with a value table inside the packet, and lengths whose Kraft sum is exactly 1 (a
// codebook with a single used entry aside). What follows the codebooks is not looked at.
bool vorbis_codebooks_sound(std::span<const uint8_t> setup_packet);

}  // namespace audio
