/*
 * A PCM WAVE reader on top of FileReaderWAV, whose positions are byte offsets into the data chunk,
 * taken from the file's own position rather than a separate counter. The constructor cuts the
 * length to whole frames, seek lands on a frame boundary, and read copies bytes straight from the
 * file, turning 24-bit samples into 16-bit ones. push_units feeds read in pieces of at most
 * kFramesPerPush frames and pushes each block.
 */
#include "audio/readers/FileReaderPCM.h"

#include <algorithm>

#include "audio/pipeline/PositionMath.h"

namespace audio {

namespace {

constexpr int kFramesPerPush = 5000;

// 24-bit samples as 16-bit ones: the upper two bytes of each (little-endian) sample.
skinner::SharedBuffer to_16_bits(const skinner::SharedBuffer& wide) {
    // Leftover bytes that make no whole 3-byte sample are dropped: 7 bytes give 2 samples and 4
    // bytes out.
    const uint32_t samples = wide.length() / 3;
    skinner::SharedBuffer narrow(samples * 2);
    const uint8_t* from = wide.const_data();
    uint8_t* to = narrow.data();
    for (uint32_t i = 0; i < samples; ++i) {
        // Bytes 1 and 2 of a little-endian 24-bit sample are its top 16 bits; the low byte is cut
        // off, not rounded.
        to[2 * i] = from[3 * i + 1];
        to[2 * i + 1] = from[3 * i + 2];
    }
    return narrow;
}

}  // namespace

FileReaderPCM::FileReaderPCM(const std::u16string& path) : FileReaderWAV(path, std::make_unique<WaveFormatPCM>()) {
    if (open_) {
        // A trailing partial frame is no sample of every channel, so it is left out.
        const uint32_t align = record_->block_align;
        // For example, 1003 bytes present with a block_align of 4 give a length of 1000.
        length_ = clamp_to_int(data_bytes_present() / align * align);
    }
}

// Matches the blocks read hands out, since 24-bit data is narrowed there.
int FileReaderPCM::get_bits() { return record_->bits == 24 ? 16 : record_->bits; }

int FileReaderPCM::get_length() {
    NodeGuard guard(lock_);
    return length_;
}

int FileReaderPCM::get_position() {
    NodeGuard guard(lock_);
    if (!open_) {
        return 0;
    }
    const uint32_t at = file_.position();
    return at > record_->data_offset ? clamp_to_int(at - record_->data_offset) : 0;
}

void FileReaderPCM::seek(int position) {
    NodeGuard guard(lock_);
    if (!open_) {
        return;
    }
    const int align = record_->block_align;
    // A position of 1003 with an align of 4 becomes 1000, so reads always start on a frame.
    const int p = std::clamp(position, 0, length_) / align * align;
    file_.seek(record_->data_offset + static_cast<uint32_t>(p));
}

int FileReaderPCM::seconds_to_position(double seconds) {
    return clamp_to_int(int64_t{frames_in(seconds, record_->sample_rate)} * record_->block_align);
}

double FileReaderPCM::position_to_seconds(int position) {
    if (record_->block_align == 0 || record_->sample_rate == 0) {
        return 0.0;
    }
    return static_cast<double>(position) / record_->block_align / record_->sample_rate;
}

bool FileReaderPCM::push_time_span(double seconds) {
    return push_units(seconds_to_position(seconds));
}

bool FileReaderPCM::push_units(int count) {
    if (!is_open() || record_->block_align == 0) {
        return false;
    }
    // A count of 10 bytes with an align of 4 gives 2 frames; the 2 bytes left over are not pushed.
    int frames = count / record_->block_align;
    if (count > 0 && frames == 0) {
        return false;  // less than one frame asked: nothing can move
    }
    while (frames > 0) {
        AudioBlock block;
        read(block, std::min(frames, kFramesPerPush));
        if (block.empty()) {
            return false;
        }
        frames -= block.frame_count();
        push(block);
    }
    return true;
}

void FileReaderPCM::read(AudioBlock& out, int frames) {
    NodeGuard guard(lock_);
    out = AudioBlock();
    if (!open_ || frames <= 0) {
        return;
    }
    const int64_t wanted = int64_t{frames} * record_->block_align;
    // This is 0 when the file stands at or past the length, so read returns an empty block.
    const int64_t left = std::max(0, length_ - get_position());
    const uint32_t n = static_cast<uint32_t>(std::min(wanted, left));
    if (n == 0) {
        return;
    }
    skinner::SharedBuffer bytes(n);
    if (file_.read(bytes.data(), n) != n) {
        // After a short read the reader counts as not open, and every later read returns nothing.
        open_ = false;
        return;
    }
    out.buffer = record_->bits == 24 ? to_16_bits(bytes) : bytes;
    out.channels = record_->channels;
    out.bits = get_bits();
    out.sample_rate = record_->sample_rate;
}

AudioFormatPCM::AudioFormatPCM(std::unique_ptr<FileReaderPCM> reader, const std::u16string& path)
    : AudioFormat(std::move(reader), path, u"PCM") {}

}  // namespace audio
