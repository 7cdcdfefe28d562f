#include "audio/outputs/Mp3Sink.h"

#include <algorithm>
#include <cstring>

#include <lame/lame.h>

#include "audio/pipeline/AudioLog.h"
#include "audio/pipeline/PcmSamples.h"

namespace audio {

Mp3Sink::Mp3Sink(int bitrate) : bitrate_(bitrate) {}

Mp3Sink::~Mp3Sink() {
    NodeGuard guard(node_lock());
    if (encoder_ != nullptr) {
        lame_close(encoder_);
        encoder_ = nullptr;
    }
}

void Mp3Sink::read(AudioBlock& out, int) { out = AudioBlock(); }

int64_t Mp3Sink::get_frames_encoded() {
    NodeGuard guard(node_lock());
    return frames_encoded_;
}

std::vector<uint8_t> Mp3Sink::get_info_frame() {
    NodeGuard guard(node_lock());
    if (encoder_ == nullptr || encoders_created_ != 1) {
        return {};
    }
    std::vector<uint8_t> frame(lame_get_lametag_frame(encoder_, nullptr, 0));
    if (frame.empty() || lame_get_lametag_frame(encoder_, frame.data(), frame.size()) != frame.size()) {
        return {};
    }
    return frame;
}

namespace {

// pinned: the same bit rate for every audio frame, through the average-bit-rate mode held to
// it; the library then gives its information frame a bit rate of its own, large enough for it.
// At a constant bit rate the information frame has the audio's frame size, and the library
// leaves it out where it does not fit (low bit rates).
lame_global_flags* new_encoder(int channels, int sample_rate, int kbps, bool pinned) {
    lame_global_flags* flags = lame_init();
    if (flags == nullptr) {
        return nullptr;
    }
    lame_set_in_samplerate(flags, sample_rate);
    lame_set_num_channels(flags, channels);
    lame_set_brate(flags, kbps);
    if (pinned) {
        lame_set_VBR(flags, vbr_abr);
        lame_set_VBR_mean_bitrate_kbps(flags, kbps);
        lame_set_VBR_min_bitrate_kbps(flags, kbps);
        lame_set_VBR_max_bitrate_kbps(flags, kbps);
        lame_set_VBR_hard_min(flags, 1);
    }
    // The first frame is left blank for the information frame (get_info_frame).
    lame_set_bWriteVbrTag(flags, 1);
    if (lame_init_params(flags) < 0) {
        // Settings the library refuses (an unsupported rate) leave no usable encoder.
        lame_close(flags);
        return nullptr;
    }
    return flags;
}

}  // namespace

bool Mp3Sink::create_encoder(int channels, int sample_rate) {
    encoder_ = new_encoder(channels, sample_rate, bitrate_ / 1000, false);
    if (encoder_ == nullptr) {
        return false;
    }
    pinned_ = false;
    info_frame_known_ = false;
    held_samples_.clear();
    held_coded_.clear();
    ++encoders_created_;
    return true;
}

void Mp3Sink::push_bytes(const uint8_t* bytes, uint32_t count) {
    if (count == 0) {
        return;
    }
    AudioBlock coded;
    coded.buffer = skinner::SharedBuffer(count, bytes);
    push(coded);
}

void Mp3Sink::pass_coded(int count) {
    if (count <= 0) {
        return;
    }
    if (info_frame_known_) {
        push_bytes(output_, static_cast<uint32_t>(count));
    } else {
        held_coded_.insert(held_coded_.end(), output_, output_ + count);
    }
}

bool Mp3Sink::settle_info_frame() {
    info_frame_known_ = true;
    // The library answers with the frame's size once it has encoded a frame of audio.
    const bool nothing_encoded = lame_get_frameNum(encoder_) == 0;
    if (pinned_ || nothing_encoded || lame_get_lametag_frame(encoder_, nullptr, 0) > 0) {
        push_bytes(held_coded_.data(), static_cast<uint32_t>(held_coded_.size()));
        held_coded_.clear();
        held_samples_.clear();
        return false;
    }
    lame_close(encoder_);
    encoder_ = new_encoder(channels_, sample_rate_, bitrate_ / 1000, true);
    pinned_ = true;
    held_coded_.clear();
    const std::vector<int16_t> samples = std::move(held_samples_);
    held_samples_.clear();
    if (encoder_ == nullptr) {
        return true;  // the next block tries a new encoder
    }
    for (size_t at = 0; at < samples.size();) {
        int count = 0;
        for (; count < kMaxFrameSamples && at < samples.size(); ++count, at += 2) {
            left_[count] = samples[at];
            right_[count] = samples[at + 1];
        }
        encode_buffer(count);
    }
    return true;
}

void Mp3Sink::finish_encoder() {
    // The last samples rarely fill a whole frame; dropping them would cut the end short.
    int frame_bytes = staged_bits_ * channels_ / 8;
    if (frame_bytes > 0 && staged_ >= static_cast<uint32_t>(frame_bytes)) {
        encode_staged(staged_bits_, channels_, static_cast<int>(staged_ / static_cast<uint32_t>(frame_bytes)));
    }
    staged_ = 0;
    for (int flushes = 0; flushes < 2 && encoder_ != nullptr; ++flushes) {
        const int count = lame_encode_flush(encoder_, output_, kOutputBytes);
        if (count < 0) {
            log_error("Mp3Sink lame_encode_flush=", count);
        }
        pass_coded(count);
        // A replaced encoder has been given the samples again, and is flushed in turn.
        if (info_frame_known_ || !settle_info_frame()) {
            break;
        }
    }
}

void Mp3Sink::flush() {
    NodeGuard guard(node_lock());
    if (encoder_ != nullptr) {
        finish_encoder();
    }
}

void Mp3Sink::encode_staged(int bits, int channels, int frame_size) {
    const uint8_t* p = staging_;
    for (int i = 0; i < frame_size; ++i) {
        for (int c = 0; c < channels; ++c) {
            int16_t value;
            if (bits == 16) {
                value = read_s16(p);
                p += 2;
            } else {
                value = static_cast<int16_t>((int{*p} - 128) * 256);
                p += 1;
            }
            (c == 0 ? left_ : right_)[i] = value;
        }
        if (channels == 1) {
            right_[i] = 0;
        }
    }
    encode_frames(frame_size);
}

void Mp3Sink::encode_frames(int count) {
    if (encoder_ == nullptr) {
        return;
    }
    frames_encoded_ += count;
    if (!info_frame_known_) {
        for (int i = 0; i < count; ++i) {
            held_samples_.push_back(left_[i]);
            held_samples_.push_back(right_[i]);
        }
    }
    encode_buffer(count);
    if (!info_frame_known_ && lame_get_frameNum(encoder_) > 0) {
        settle_info_frame();
    }
}

void Mp3Sink::encode_buffer(int count) {
    const int coded = lame_encode_buffer(encoder_, left_, right_, count, output_, kOutputBytes);
    if (coded < 0) {
        log_error("Mp3Sink lame_encode_buffer=", coded);
    }
    pass_coded(coded);
}

void Mp3Sink::on_data(const AudioBlock& block) {
    NodeGuard guard(node_lock());
    if (block.empty() || block.sample_rate < kMinSampleRate || (block.bits != 8 && block.bits != 16) ||
        (block.channels != 1 && block.channels != 2)) {
        return;
    }
    if (block.channels != channels_ || block.sample_rate != sample_rate_) {
        if (encoder_ != nullptr) {
            finish_encoder();
            if (encoder_ != nullptr) {
                lame_close(encoder_);
                encoder_ = nullptr;
            }
        }
        channels_ = block.channels;
        sample_rate_ = block.sample_rate;
    }
    if (encoder_ == nullptr) {
        staged_ = 0;
        if (!create_encoder(channels_, sample_rate_)) {
            return;
        }
    }
    int frame_size = lame_get_framesize(encoder_);
    int frame_bytes = block.bits * block.channels / 8;
    if (frame_size <= 0 || frame_size > kMaxFrameSamples || frame_bytes == 0) {
        return;
    }
    const uint32_t chunk = static_cast<uint32_t>(frame_bytes * frame_size);
    // Bits may change between blocks of one encoder; never let the stage exceed a chunk.
    staged_ = std::min(staged_, chunk);
    const uint8_t* bytes = block.const_data();
    uint32_t consumed = 0;
    while (chunk - staged_ < block.length() - consumed) {
        uint32_t needed = chunk - staged_;
        std::memcpy(staging_ + staged_, bytes + consumed, needed);
        consumed += needed;
        staged_ = 0;
        encode_staged(block.bits, block.channels, frame_size);
    }
    staged_bits_ = block.bits;
    uint32_t rest = block.length() - consumed;
    std::memcpy(staging_ + staged_, bytes + consumed, rest);
    staged_ += rest;
}

}  // namespace audio
