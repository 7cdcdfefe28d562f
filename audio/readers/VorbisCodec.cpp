/*
 * Wraps one tremor Vorbis decoder: three header packets fill the info and comment, the third sets
 * up the synthesis and block state, and ready_ then unlocks block_size, decode, waiting, take and
 * restart, which do nothing before it.
 */
#include "audio/readers/VorbisCodec.h"

#include <algorithm>

namespace audio {

VorbisCodec::VorbisCodec() {
    block_by_first_byte_.fill(-1);
    vorbis_info_init(&info_);
    vorbis_comment_init(&comment_);
}

VorbisCodec::~VorbisCodec() {
    // The dsp and block states exist only once take_header has set ready_.
    if (ready_) {
        vorbis_block_clear(&block_);
        vorbis_dsp_clear(&dsp_);
    }
    vorbis_comment_clear(&comment_);
    vorbis_info_clear(&info_);
}

bool VorbisCodec::take_header(ogg_packet& packet) {
    if (ready_ || vorbis_synthesis_headerin(&info_, &comment_, &packet) != 0) {
        return false;
    }
    if (++headers_ < 3) {
        return true;
    }
    if (vorbis_synthesis_init(&dsp_, &info_) != 0) {
        return false;
    }
    if (vorbis_block_init(&dsp_, &block_) != 0) {
        // ready_ stays false, so the destructor would not clear the dsp state; it is cleared here.
        vorbis_dsp_clear(&dsp_);
        return false;
    }
    ready_ = true;
    return true;
}

int VorbisCodec::block_size(ogg_packet& packet) {
    if (!ready_) {
        return 0;
    }
    int* known = packet.bytes >= 2 ? &block_by_first_byte_[packet.packet[0]] : nullptr;
    if (known != nullptr && *known >= 0) {
        return *known;
    }
    // The block's W flag picks the long (1) or short (0) size; a refused packet gives 0, which the
    // table keeps too, so that first byte is not asked about again.
    const int size = vorbis_synthesis_trackonly(&block_, &packet) == 0 ? vorbis_info_blocksize(&info_, block_.W != 0 ? 1 : 0) : 0;
    if (known != nullptr) {
        *known = size;
    }
    return size;
}

bool VorbisCodec::decode(ogg_packet& packet) {
    if (!ready_) {
        return false;
    }
    ogg_packet bare = packet;
    bare.granulepos = -1;
    bare.e_o_s = 0;
    return vorbis_synthesis(&block_, &bare) == 0 && vorbis_synthesis_blockin(&dsp_, &block_) == 0;
}

int VorbisCodec::waiting(ogg_int32_t**& pcm) {
    pcm = nullptr;
    return ready_ ? std::max(vorbis_synthesis_pcmout(&dsp_, &pcm), 0) : 0;
}

void VorbisCodec::take(int frames) {
    if (ready_ && frames > 0) {
        vorbis_synthesis_read(&dsp_, frames);
    }
}

void VorbisCodec::restart() {
    if (ready_) {
        vorbis_synthesis_restart(&dsp_);
    }
}

}  // namespace audio
