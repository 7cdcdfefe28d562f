#pragma once
// The frames an Ogg Vorbis file decodes to, found once on opening by walking the audio packets
// of each of its links, the way Mp3FrameTable times an MP3 stream: a packet's mode gives its
// block size, and with the block before it the frames it decodes to, so no audio is decoded.
// Positions, the length and seeks count these frames, the decoder's own timeline; the granule
// positions of the pages count only where the decoder trims by them, at the first and the last
// page of a link.
#include <cstdint>
#include <memory>
#include <vector>

#include "audio/containers/VorbisSetupCheck.h"
#include "base/File.h"

namespace audio {

class VorbisCodec;

class VorbisPacketTable {
public:
    VorbisPacketTable();
    ~VorbisPacketTable();
    VorbisPacketTable(const VorbisPacketTable&) = delete;
    VorbisPacketTable& operator=(const VorbisPacketTable&) = delete;

    struct Link {
        uint32_t start = 0;  // its first page
        uint32_t end = 0;    // just after its last
        int serial = 0;      // of its Vorbis stream
        int64_t first_frame = 0;
        int64_t frames = 0;
        uint32_t audio_bytes = 0;  // of its pages after those of the headers
    };
    // Where decoding may start afresh: a page, the first packet that begins on it (its number
    // among the link's packets, the headers 0 to 2), and the frame at which the packets after
    // the first one decoded there hand out theirs (that one only sets up the overlap). Packet 0
    // is the link's start, read from its headers on.
    struct Restart {
        int link = 0;
        uint32_t offset = 0;
        uint32_t packet = 0;
        int64_t frame = 0;
    };
    // Frames the format's decoder drops of a packet, from its start and from its end.
    struct Trim {
        uint32_t packet = 0;
        int front = 0;
        int back = 0;
    };

    // Walks every page of the links find_vorbis_links found; a link whose headers the decoder
    // does not take ends the file before it. False when the first one is such a link.
    bool build(skinner::File& file, const VorbisLinks& links);

    int64_t length() const { return length_; }
    int link_count() const { return static_cast<int>(links_.size()); }
    // The table is read through these alone, each bounds-checked: a link out of range is the
    // nearest one, a frame out of range the nearest end.
    const Link& link(int index) const;
    // The last restart at or before frame.
    Restart restart_before(int64_t frame) const;
    Trim trim_of(int link, uint32_t packet) const;
    // The first link's decoder, its headers taken, for the reader to decode with (once).
    std::unique_ptr<VorbisCodec> take_first_codec();

private:
    bool add_link(skinner::File& file, uint32_t start, uint32_t end, int serial);

    std::vector<Link> links_;
    std::vector<Restart> restarts_;
    std::vector<std::vector<Trim>> trims_;  // for each link, by packet
    std::unique_ptr<VorbisCodec> first_codec_;
    int64_t length_ = 0;
};

}  // namespace audio
