#include "audio/readers/FileReaderVorbis.h"

#include <algorithm>
#include <climits>
#include <optional>

#include "audio/containers/OggPage.h"
#include "audio/containers/VorbisSetupCheck.h"
#include "audio/pipeline/PcmSamples.h"
#include "audio/pipeline/PositionMath.h"
#include "audio/readers/VorbisCodec.h"

namespace audio {

namespace {

constexpr int kMaxFramesPerRead = 8192;
constexpr uint32_t kAnyGap = UINT32_MAX;
// The decoder reads about a page at a time, so that it holds little of a file that is cut short
// while it plays.
constexpr uint32_t kDecodeChunk = 4096;
// tremor's samples carry 9 more fraction bits than 16-bit ones.
constexpr int kFixedPointShift = 9;

}  // namespace

FileReaderVorbis::FileReaderVorbis(const std::u16string& path) : file_(path, 0) {
    if (!file_.is_open()) {
        return;
    }
    const std::optional<VorbisLinks> links = find_vorbis_links(file_);
    if (!links || links->rate < kMinSampleRate || links->rate > kMaxSampleRate || !table_.build(file_, *links)) {
        return;
    }
    channels_ = links->channels;
    rate_ = links->rate;
    length_ = clamp_to_int(table_.length());
    // The table's decoder of the first link has its headers already.
    codec_ = table_.take_first_codec();
    if (codec_ != nullptr && codec_->channels() == channels_ && codec_->rate() == rate_) {
        link_ = 0;
        stream_ = std::make_unique<OggPacketStream>(table_.link(0).serial);
    }
    if (!start_at(table_.restart_before(0))) {
        return;
    }
    // The average over the audio's own pages, as the library gave it; the nominal rate of the
    // stream header for a stream without frames.
    int64_t bits = 0;
    for (int link = 0; link < table_.link_count(); ++link) {
        bits += int64_t{table_.link(link).audio_bytes} * 8;
    }
    const double seconds = static_cast<double>(table_.length()) / rate_;
    const double bitrate = seconds > 0 ? static_cast<double>(bits) / seconds : static_cast<double>(codec_->nominal_bitrate());
    bitrate_ = truncate_to_int(std::max(bitrate, 0.0));
    open_ = true;
}

FileReaderVorbis::~FileReaderVorbis() = default;

bool FileReaderVorbis::open_link(int link) {
    const VorbisPacketTable::Link& info = table_.link(link);
    link_ = link;
    codec_ = std::make_unique<VorbisCodec>();
    stream_ = std::make_unique<OggPacketStream>(info.serial);
    pages_ = std::make_unique<OggPageReader>(file_, info.start, info.end, kDecodeChunk);
    packet_ = 0;
    usable_ = 0;
    position_ = info.first_frame;
    ogg_packet packet;
    while (!codec_->ready()) {
        if (stream_packet(packet) < 0 || !codec_->take_header(packet)) {
            return false;
        }
    }
    // The links were checked to keep the first one's format.
    return codec_->channels() == channels_ && codec_->rate() == rate_;
}

bool FileReaderVorbis::start_at(const VorbisPacketTable::Restart& restart) {
    ended_ = false;
    if (link_ != restart.link || codec_ == nullptr || !codec_->ready()) {
        if (!open_link(restart.link)) {
            ended_ = true;
            codec_.reset();
            return false;
        }
    }
    const VorbisPacketTable::Link& link = table_.link(restart.link);
    // From the page on, as if the stream began there.
    codec_->restart();
    stream_->reset();
    pages_ = std::make_unique<OggPageReader>(file_, restart.packet == 0 ? link.start : restart.offset, link.end, kDecodeChunk);
    packet_ = restart.packet;
    usable_ = 0;
    position_ = restart.frame;
    return true;
}

int FileReaderVorbis::stream_packet(ogg_packet& packet) {
    ogg_page page;
    uint32_t offset = 0;
    for (;;) {
        const int got = stream_->next(packet);
        if (got > 0) {
            return static_cast<int>(packet_++);
        }
        if (got == 0) {
            if (!pages_->next(page, offset, kAnyGap)) {
                return -1;
            }
            if (ogg_page_serialno(&page) == table_.link(link_).serial) {
                stream_->add(page);
            }
        }
        // else packets lost with a page, as the table found them
    }
}

int FileReaderVorbis::usable_frames(uint32_t number, int decoded) {
    const VorbisPacketTable::Link& link = table_.link(link_);
    const VorbisPacketTable::Trim trim = table_.trim_of(link_, number);
    const int front = std::min(trim.front, decoded);
    // Never past the link's end in the table, whatever the decoder gives.
    const int64_t room = std::max<int64_t>(link.first_frame + link.frames - position_, 0);
    return static_cast<int>(std::clamp<int64_t>(decoded - front - trim.back, 0, room));
}

bool FileReaderVorbis::take_decoded(uint32_t number) {
    ogg_int32_t** pcm = nullptr;
    const int waiting = codec_->waiting(pcm);
    const int front = std::min(table_.trim_of(link_, number).front, waiting);
    codec_->take(front);
    usable_ = usable_frames(number, waiting);
    if (usable_ == 0) {
        codec_->take(waiting - front);
    }
    return usable_ > 0;
}

bool FileReaderVorbis::next_packet() {
    ogg_packet packet;
    for (;;) {
        const int number = stream_packet(packet);
        if (number >= 0) {
            if (codec_->decode(packet) && take_decoded(static_cast<uint32_t>(number))) {
                return true;
            }
            continue;
        }
        const VorbisPacketTable::Link& link = table_.link(link_);
        if (position_ < link.first_frame + link.frames || link_ + 1 >= table_.link_count() || !open_link(link_ + 1)) {
            // Pages that are no longer there (a file cut short while open) end the stream: the
            // links after them would not lie where the table has them.
            return false;
        }
    }
}

void FileReaderVorbis::skip_to(int64_t target) {
    // The packets before the target's are counted by their block sizes, not decoded: only the
    // one just before it is, for the overlap, as the first after a restart, which gives no
    // frames of its own.
    ogg_packet packet;
    ogg_packet previous{};
    int previous_block = 0;
    for (int number; position_ < target && (number = stream_packet(packet)) >= 0;) {
        const int block = codec_->block_size(packet);
        if (block == 0) {
            continue;
        }
        const int frames = previous_block == 0 ? 0 : usable_frames(static_cast<uint32_t>(number), (previous_block + block) / 4);
        if (position_ + frames > target) {
            if (!codec_->decode(previous) || !codec_->decode(packet) || !take_decoded(static_cast<uint32_t>(number))) {
                ended_ = true;
            }
            return;
        }
        position_ += frames;
        previous_bytes_.assign(packet.packet, packet.packet + packet.bytes);
        previous = packet;
        previous.packet = previous_bytes_.data();
        previous_block = block;
    }
    // The packets from here on lap over the last one passed.
    if (previous_block != 0 && !codec_->decode(previous)) {
        ended_ = true;
    }
}

void FileReaderVorbis::convert(uint8_t* out, int n) {
    ogg_int32_t** pcm = nullptr;
    codec_->waiting(pcm);
    for (int channel = 0; channel < channels_; ++channel) {
        const ogg_int32_t* from = pcm[channel];
        uint8_t* to = out + 2 * channel;
        for (int i = 0; i < n; ++i, to += 2 * channels_) {
            write_s16(to, static_cast<int16_t>(std::clamp<ogg_int32_t>(from[i] >> kFixedPointShift, INT16_MIN, INT16_MAX)));
        }
    }
}

int FileReaderVorbis::decode(uint8_t* out, int frames) {
    int done = 0;
    while (done < frames && position_ < length_ && codec_ != nullptr) {
        if (usable_ == 0 && !next_packet()) {
            ended_ = true;
            break;
        }
        const int n = static_cast<int>(std::min<int64_t>({usable_, frames - done, length_ - position_}));
        if (out != nullptr) {
            convert(out + static_cast<size_t>(done) * channels_ * 2, n);
        }
        codec_->take(n);
        usable_ -= n;
        if (usable_ == 0) {
            // What the table trims from the packet's end.
            ogg_int32_t** pcm = nullptr;
            codec_->take(codec_->waiting(pcm));
        }
        position_ += n;
        done += n;
    }
    return done;
}

bool FileReaderVorbis::is_open() {
    NodeGuard guard(lock_);
    return open_;
}

bool FileReaderVorbis::at_end() {
    NodeGuard guard(lock_);
    return !open_ || ended_ || position_ >= length_;
}

int FileReaderVorbis::get_channels() { return channels_; }

int FileReaderVorbis::get_sample_rate() { return rate_; }

int FileReaderVorbis::get_bitrate() { return bitrate_; }

int FileReaderVorbis::get_length() {
    NodeGuard guard(lock_);
    return open_ ? length_ : 0;
}

int FileReaderVorbis::get_position() {
    NodeGuard guard(lock_);
    return static_cast<int>(std::min<int64_t>(position_, length_));
}

void FileReaderVorbis::seek(int position) {
    NodeGuard guard(lock_);
    if (!open_) {
        return;
    }
    const int target = std::clamp(position, 0, length_);
    if (!start_at(table_.restart_before(target))) {
        return;
    }
    skip_to(target);
    // The frames from the restart to the target are decoded and dropped.
    while (position_ < target && !ended_) {
        decode(nullptr, static_cast<int>(std::min<int64_t>(target - position_, kMaxFramesPerRead)));
    }
}

void FileReaderVorbis::read(AudioBlock& out, int frames) {
    NodeGuard guard(lock_);
    out = AudioBlock();
    if (!open_ || ended_ || frames <= 0) {
        return;
    }
    const int n = static_cast<int>(std::min<int64_t>({frames, kMaxFramesPerRead, int64_t{length_} - position_}));
    if (n <= 0) {
        ended_ = true;
        return;
    }
    skinner::SharedBuffer bytes(static_cast<uint32_t>(channels_) * n * 2);
    const int decoded = decode(bytes.data(), n);
    if (decoded == 0) {
        return;
    }
    out.buffer = skinner::SharedBuffer(bytes, 0, static_cast<uint32_t>(decoded * channels_ * 2));
    out.channels = channels_;
    out.bits = 16;
    out.sample_rate = rate_;
}

AudioFormatVorbis::AudioFormatVorbis(std::unique_ptr<FileReaderVorbis> reader, const std::u16string& path)
    : AudioFormat(std::move(reader), path, u"Vorbis") {}

}  // namespace audio
