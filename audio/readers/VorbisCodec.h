#pragma once
// One Vorbis stream's decoder as tremor keeps it: the three headers, then its audio packets one
// by one, whose frames come out in tremor's fixed point.
#include <array>
#include <cstdint>

#include <tremor/ivorbiscodec.h>

namespace audio {

class VorbisCodec {
public:
    VorbisCodec();
    ~VorbisCodec();
    VorbisCodec(const VorbisCodec&) = delete;
    VorbisCodec& operator=(const VorbisCodec&) = delete;

    // Takes the stream's next header packet; after the third the decoder is set up. False for a
    // packet the decoder refuses.
    bool take_header(ogg_packet& packet);
    bool ready() const { return ready_; }
    int channels() const { return info_.channels; }
    long rate() const { return info_.rate; }
    long nominal_bitrate() const { return info_.bitrate_nominal; }

    // The block size of an audio packet, as the decoder reads it from the packet's type bit and
    // mode number; 0 for a packet the decoder does not decode (a header, a mode the setup does
    // not have, too few bits). The one place the table reads a packet.
    int block_size(ogg_packet& packet);

    // Decodes an audio packet; its frames then wait to be taken. False for a packet the decoder
    // does not decode. The packet's granule position and end-of-stream mark are kept from the
    // decoder, which would trim frames by them: the reader trims by its table alone.
    bool decode(ogg_packet& packet);
    // The frames waiting, one array per channel.
    int waiting(ogg_int32_t**& pcm);
    void take(int frames);
    // The next packet decoded gives no frames, as a stream's first does: it only sets up the
    // overlap with the one after it.
    void restart();

private:
    vorbis_info info_;
    vorbis_comment comment_;
    vorbis_dsp_state dsp_{};
    vorbis_block block_{};
    // The decoder's answer for packets of two bytes or more, by their first byte: what it reads
    // (the type bit, at most six bits of mode number, two bits of neighbouring block sizes) lies
    // in those, and only the first decides. -1 before the decoder was asked.
    std::array<int, 256> block_by_first_byte_;
    int headers_ = 0;
    bool ready_ = false;
};

}  // namespace audio
