#pragma once
// A check of an Ogg Vorbis file made before the decoder sees it, which finds the part the
// decoder is given: the decoder divides by zero on some damaged setup headers, loses memory on
// a later link whose headers it cannot read, and would hand on a later link's samples of
// another rate or channel count as if they were the first link's.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "base/File.h"

namespace audio {

struct VorbisLinks {
    uint32_t begin = 0;            // the first page, after any leading ID3v2 tags
    uint32_t end = 0;              // just after the last page of the last link taken
    std::vector<uint32_t> starts;  // where each link taken begins
    std::vector<int> serials;      // the serial number of each one's Vorbis stream
    int rate = 0;
    int channels = 0;
};

// The links from the file's start that the decoder reads, as far as they keep the first one's
// rate and channel count: each begins with the first pages of its streams, among them a Vorbis
// stream whose three headers the decoder takes and whose codebooks are sound (see below). The
// first page starts the file or follows its leading ID3v2 tags (by their stated sizes). None
// when the first link is not such a one. The file's position is left where it was.
std::optional<VorbisLinks> find_vorbis_links(skinner::File& file);

// True when the codebooks of the setup header packet (from its type byte) can be built and
// used by the decoder: laid out as the format says, the used entries of each codebook with more
// than one forming a complete prefix code (the decoder builds every codebook, whether a floor
// or residue uses it or not), no value table of no dimensions for used entries, and a table of
// lookup type 1 whose size the decoder counts without overflow. A codebook with no used entry
// or no entries is sound. What follows the codebooks is left to the decoder's own reading.
bool vorbis_codebooks_sound(std::span<const uint8_t> setup_packet);

}  // namespace audio
