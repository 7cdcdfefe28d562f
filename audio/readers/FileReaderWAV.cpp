/*
 * Reads RIFF/WAVE files whose audio lies in fixed-size coded blocks. The base constructor opens
 * the file and has open_wave fill the record that the queries read, and FileReaderWAVBlocks
 * derives its length from the data bytes present and the fact count. Under the node lock it keeps
 * a frame position and the next block to read, with the file offset at that block's start. seek
 * moves both, read hands out whole blocks marked with the frames to drop, and push_units repeats
 * read and push.
 */
#include "audio/readers/FileReaderWAV.h"

#include <algorithm>

#include "audio/pipeline/PositionMath.h"

namespace audio {

FileReaderWAV::FileReaderWAV(const std::u16string& path, std::unique_ptr<WaveFormat> record)
    : file_(path, 0), record_(std::move(record)) {
    open_ = open_wave(*record_, file_);
}

bool FileReaderWAV::is_open() {
    NodeGuard guard(lock_);
    return open_;
}

bool FileReaderWAV::at_end() {
    NodeGuard guard(lock_);
    return !open_ || get_position() >= get_length();
}

int FileReaderWAV::get_channels() { return record_->channels; }

int FileReaderWAV::get_sample_rate() { return record_->sample_rate; }

// Widened to 64 bits before the multiply so a large byte rate cannot overflow, then clamped to
// int.
int FileReaderWAV::get_bitrate() { return clamp_to_int(int64_t{record_->bytes_per_second} * 8); }

uint32_t FileReaderWAV::data_bytes_present() {
    const uint32_t size = file_.size();
    const uint32_t rest = size > record_->data_offset ? size - record_->data_offset : 0;
    const uint32_t stated = record_->data_size;
    // Example: a 1000-byte file with data at 44 leaves 956; a stated size of 0 or 2000 gives 956,
    // a stated 500 gives 500.
    return stated == 0 ? rest : std::min(stated, rest);
}

FileReaderWAVBlocks::FileReaderWAVBlocks(const std::u16string& path, std::unique_ptr<WaveFormat> record,
                                         int blocks_per_push)
    : FileReaderWAV(path, std::move(record)), samples_per_block_(record_->block_samples()),
      blocks_per_push_(blocks_per_push) {
    if (open_ && samples_per_block_ > 0 && record_->block_align > 0) {
        // The fact count may promise more samples than the file holds; a final partial block
        // is no block. A count of 0 beside whole blocks is no count (writers that never came
        // back to fill it in leave it so): the blocks are the length, as other decoders take it.
        const int64_t present = int64_t{data_bytes_present() / record_->block_align} * samples_per_block_;
        const int64_t stated = record_->fact_samples == 0 ? present : int64_t{record_->fact_samples};
        // Example: block_align 256 and 505 samples a block over 956 bytes give 3 whole blocks,
        // 1515 frames; a fact count of 1500 makes the length 1500, and blocks_ rounds up to 3.
        length_ = clamp_to_int(std::min<int64_t>(stated, present));
        blocks_ = static_cast<int>((int64_t{length_} + samples_per_block_ - 1) / samples_per_block_);
    }
}

int FileReaderWAVBlocks::get_length() {
    NodeGuard guard(lock_);
    return length_;
}

int FileReaderWAVBlocks::get_position() {
    NodeGuard guard(lock_);
    return frame_;
}

bool FileReaderWAVBlocks::at_end() {
    NodeGuard guard(lock_);
    return !open_ || ended_ || frame_ >= length_;
}

void FileReaderWAVBlocks::seek(int frame) {
    NodeGuard guard(lock_);
    frame_ = std::clamp(frame, 0, length_);
    ended_ = false;
    const int block = samples_per_block_ > 0 ? frame_ / samples_per_block_ : 0;
    // The file already stands at block_'s start, so a seek within that block moves no bytes.
    if (block != block_) {
        block_ = block;
        file_.seek(record_->data_offset + static_cast<uint32_t>(block_) * record_->block_align);
    }
}

int FileReaderWAVBlocks::seconds_to_position(double seconds) { return frames_in(seconds, record_->sample_rate); }

double FileReaderWAVBlocks::position_to_seconds(int frame) { return seconds_of(frame, record_->sample_rate); }

bool FileReaderWAVBlocks::push_time_span(double seconds) { return push_units(seconds_to_position(seconds)); }

bool FileReaderWAVBlocks::push_units(int frames) {
    if (!is_open() || samples_per_block_ <= 0) {
        return false;
    }
    const int64_t most = int64_t{blocks_per_push_} * samples_per_block_;
    while (frames > 0) {
        const int before = get_position();
        // At most blocks_per_push blocks, the one the position lies in counted whole.
        AudioBlock block;
        // Example: 4 blocks a push of 505 frames allow 2020; from position 600, which is 95 frames
        // into its block, at most 1925 are asked, still spanning 4 blocks.
        read(block, static_cast<int>(std::min<int64_t>(frames, most - before % samples_per_block_)));
        if (block.empty()) {
            return false;
        }
        frames -= get_position() - before;
        push(block);
    }
    return true;
}

void FileReaderWAVBlocks::read(AudioBlock& out, int frames) {
    NodeGuard guard(lock_);
    out = AudioBlock();
    if (!open_ || ended_ || frame_ >= length_ || frames <= 0) {
        return;
    }
    const int align = record_->block_align;
    const int before = static_cast<int>(frame_ - int64_t{block_} * samples_per_block_);
    // Example: position 600 in 505-sample blocks puts before at 95 in block 1; 1000 frames then
    // want (95+1000+504)/505 = 3 blocks, cut to the 2 left of 3.
    const int64_t wanted = (int64_t{before} + frames + samples_per_block_ - 1) / samples_per_block_;
    const int n = static_cast<int>(std::min<int64_t>(wanted, blocks_ - block_));
    skinner::SharedBuffer bytes(static_cast<uint32_t>(n) * align);
    const uint32_t got = file_.read(bytes.data(), bytes.length());
    const int whole = static_cast<int>(got / align);
    if (got != static_cast<uint32_t>(whole) * align) {
        // A partial block is read again next time.
        file_.seek(record_->data_offset + static_cast<uint32_t>(block_ + whole) * align);
    }
    if (whole == 0) {
        // The empty block makes push_units stop, and at_end holds until a seek clears ended_.
        ended_ = true;
        return;
    }
    block_ += whole;
    const int64_t end = int64_t{block_} * samples_per_block_;
    // Continuing the example: block_ becomes 3 and end 1515, and the position is capped at the
    // length 1500, so 95 frames are dropped in front and 15 behind.
    frame_ = static_cast<int>(std::min<int64_t>(end, length_));
    out.buffer = skinner::SharedBuffer(bytes, 0, static_cast<uint32_t>(whole) * align);
    out.drop_frames = before;
    out.drop_tail_frames = static_cast<int>(end - frame_);
    describe(out);
}

}  // namespace audio
