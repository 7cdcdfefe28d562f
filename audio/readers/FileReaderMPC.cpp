#include "audio/readers/FileReaderMPC.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "audio/containers/StreamWindow.h"
#include "audio/pipeline/PositionMath.h"

namespace audio {

namespace {

// The library's float samples have full scale 1.0 = 32768.
constexpr float kFullScale = 32768.0f;
// A frame may come with no samples (and no end); decoding goes on, but not forever.
constexpr int kMaxEmptyFrames = 64;
// The library addresses the file with signed 32-bit offsets.
constexpr uint32_t kMaxFileSize = INT32_MAX;
constexpr uint64_t kFrameSamples = 1152;
// What the library takes into its buffer for one packet header, and the largest header packet.
constexpr uint32_t kPacketHeadBytes = 11;
constexpr uint64_t kMaxHeaderPacket = 65536 - 4352 - kPacketHeadBytes;
// The library's seek walk adds a packet's size as a 32-bit count of bits.
constexpr uint64_t kMaxWalkStep = uint64_t{1} << 29;
// What the library shows in place of a hidden key: a packet it does not know and skips.
constexpr uint8_t kHiddenKey[2] = {'X', 'X'};

// An SV8 packet header as the library reads it: two key letters and a size in 7-bit groups
// that counts the header too (a size below the header's is taken as the body's).
struct PacketHead {
    uint8_t key[2] = {0, 0};
    uint32_t header = 0;
    uint64_t body = 0;

    bool is(const char* name) const { return key[0] == name[0] && key[1] == name[1]; }
    bool has_letter_key() const { return key[0] >= 'A' && key[0] <= 'Z' && key[1] >= 'A' && key[1] <= 'Z'; }
};

// False when the size runs on past the bytes the library has of the header.
bool read_packet_head(StreamWindow& window, uint64_t offset, PacketHead& out) {
    uint8_t bytes[kPacketHeadBytes];
    if (!window.copy(offset, bytes, sizeof bytes)) {
        return false;
    }
    out = PacketHead();
    out.key[0] = bytes[0];
    out.key[1] = bytes[1];
    uint64_t size = 0;
    for (uint32_t i = 2;; ++i) {
        if (i == sizeof bytes) {
            return false;
        }
        size = size << 7 | (bytes[i] & 0x7F);
        if (!(bytes[i] & 0x80)) {
            out.header = i + 1;
            break;
        }
    }
    out.body = size >= out.header ? size - out.header : size;
    return true;
}

// Where the library finds the stream: after an ID3v2 tag it skips by its stated size.
std::optional<uint32_t> stream_offset(StreamWindow& window) {
    uint8_t tag[10];
    if (!window.copy(0, tag, sizeof tag) || tag[0] != 'I' || tag[1] != 'D' || tag[2] != '3') {
        return 0;
    }
    if ((tag[5] & 0x0F) != 0 || ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) != 0) {
        return std::nullopt;  // refused by the library
    }
    const uint32_t size = uint32_t{tag[6]} << 21 | uint32_t{tag[7]} << 14 | uint32_t{tag[8]} << 7 | tag[9];
    return size + 10 + ((tag[5] & 0x10) ? 10 : 0);
}

// The SV8 header packets as the library walks them to the first audio packet: the keys of
// those holding a seek table (or pointing at one) are collected; the first audio packet's offset
// is the result.
std::optional<uint64_t> walk_sv8_header(StreamWindow& window, uint64_t offset, std::vector<uint32_t>& seek_keys) {
    PacketHead head;
    while (read_packet_head(window, offset, head) && head.has_letter_key()) {
        if (head.is("AP")) {
            return offset;
        }
        if (head.body > kMaxHeaderPacket) {
            break;
        }
        if (head.is("SO") || head.is("ST")) {
            seek_keys.push_back(static_cast<uint32_t>(offset));
        }
        offset += head.header + head.body;
    }
    return std::nullopt;
}

// The audio packets of an SV8 stream from its first, as the library's seek walk passes them:
// up to the stream's end packet, a key no packet has, or a size beyond what the walk can add.
uint64_t count_audio_packets(StreamWindow& window, uint64_t offset) {
    uint64_t count = 0;
    PacketHead head;
    while (read_packet_head(window, offset, head) && head.has_letter_key() && !head.is("SE")) {
        count += head.is("AP") ? 1 : 0;
        const uint64_t step = head.header + head.body;
        if (step >= kMaxWalkStep) {
            break;
        }
        offset += step;
    }
    return count;
}

// The frames of an SV7 stream from its first bit: each begins with its length in bits (20
// bits), and the stream is read as 32-bit little-endian words from the header on. The count
// stops at the frames the header states.
uint64_t count_sv7_frames(StreamWindow& window, uint32_t header, uint64_t bit, uint64_t stated) {
    const uint64_t words = (window.size() - header) / 4;
    auto word = [&](uint64_t index) {
        uint8_t b[4];
        window.copy(header + index * 4, b, 4);
        return uint64_t{b[0]} | uint64_t{b[1]} << 8 | uint64_t{b[2]} << 16 | uint64_t{b[3]} << 24;
    };
    uint64_t count = 0;
    while (count < stated && (bit + 19) / 32 < words) {
        const uint64_t pair = word(bit / 32) << 32 | word(bit / 32 + 1);
        const uint64_t length = (pair >> (64 - bit % 32 - 20)) & 0xFFFFF;
        ++count;
        bit += length + 20;
    }
    return count;
}

// libmpcdec hands each call-back its reader table; the source sits in its data field.
MpcSource& source_of(mpc_reader* reader) { return *static_cast<MpcSource*>(reader->data); }
skinner::File& file_of(mpc_reader* reader) { return source_of(reader).file; }

mpc_int32_t mpc_read(mpc_reader* reader, void* ptr, mpc_int32_t size) {
    return size <= 0 ? 0 : static_cast<mpc_int32_t>(source_of(reader).read(ptr, static_cast<uint32_t>(size)));
}
mpc_bool_t mpc_seek(mpc_reader* reader, mpc_int32_t offset) {
    return offset >= 0 && file_of(reader).seek(static_cast<uint32_t>(offset));
}

mpc_int32_t mpc_tell(mpc_reader* reader) { return clamp_to_int(file_of(reader).position()); }

mpc_int32_t mpc_get_size(mpc_reader* reader) { return clamp_to_int(file_of(reader).size()); }

mpc_bool_t mpc_canseek(mpc_reader*) { return 1; }

int16_t to_pcm16(float sample) {
    const float scaled = std::floor(sample * kFullScale);
    if (!(scaled > -32768.0f)) {  // also catches NaN from a damaged frame
        return scaled > 0.0f ? 32767 : -32768;
    }
    return scaled >= 32767.0f ? int16_t{32767} : static_cast<int16_t>(scaled);
}

}  // namespace

uint32_t MpcSource::read(void* buffer, uint32_t size) {
    const uint64_t at = file.position();
    const uint32_t got = file.read(buffer, size);
    auto* bytes = static_cast<uint8_t*>(buffer);
    for (const uint32_t key : hidden_keys) {
        for (uint32_t i = 0; i < 2; ++i) {
            if (key + i >= at && key + i < at + got) {
                bytes[key + i - at] = kHiddenKey[i];
            }
        }
    }
    return got;
}

FileReaderMPC::FileReaderMPC(const std::u16string& path) : source_(path) {
    if (!open()) {
        info_.channels = 0;  // marks the reader as not open
    }
}

bool FileReaderMPC::open() {
    skinner::File& file = source_.file;
    if (!file.is_open() || file.size() > kMaxFileSize) {
        return false;
    }
    StreamWindow window(file);
    const std::optional<uint32_t> header = stream_offset(window);
    uint8_t magic[4];
    if (!header || !window.copy(*header, magic, sizeof magic)) {
        return false;
    }
    const bool sv8 = std::memcmp(magic, "MPCK", 4) == 0;
    std::optional<uint64_t> first_packet;
    if (sv8 && !(first_packet = walk_sv8_header(window, uint64_t{*header} + 4, source_.hidden_keys))) {
        return false;
    }
    if (!file.seek(0)) {
        return false;
    }
    callbacks_ = {mpc_read, mpc_seek, mpc_tell, mpc_get_size, mpc_canseek, &source_};
    demux_.reset(mpc_demux_init(&callbacks_));
    if (demux_ == nullptr) {
        return false;
    }
    mpc_demux_get_info(demux_.get(), &info_);
    if (info_.channels == 0 || info_.channels > 2 || info_.sample_freq < kMinSampleRate || info_.sample_freq > kMaxSampleRate ||
        info_.header_position != static_cast<mpc_streaminfo_off_t>(*header)) {
        return false;
    }
    // The library's seek walks from its first audio packet (or frame) towards the target,
    // without looking for the file's end: the length keeps every target within the audio the
    // walk finds in the file, whatever the header says.
    const uint64_t first = mpc_demux_pos(demux_.get());
    const uint32_t resume = file.position();
    uint64_t holdable = 0;
    if (sv8 && info_.stream_version == 8 && first == *first_packet * 8) {
        holdable = count_audio_packets(window, *first_packet) * (kFrameSamples << info_.block_pwr);
    } else if (!sv8 && info_.stream_version == 7) {
        holdable = count_sv7_frames(window, *header, first - uint64_t{*header} * 8, info_.samples / kFrameSamples + 1) * kFrameSamples;
    }
    if (!file.seek(resume)) {
        return false;
    }
    const uint64_t samples = std::min<uint64_t>(info_.samples, holdable);
    if (info_.beg_silence >= samples) {
        return false;  // no audio in the file
    }
    length_ = clamp_to_int(static_cast<int64_t>(std::min<uint64_t>(samples - info_.beg_silence, INT_MAX)));
    bitrate_ = truncate_to_int((file.size() - *header) * 8.0 * info_.sample_freq / length_);
    return true;
}

FileReaderMPC::~FileReaderMPC() {
    NodeGuard guard(lock_);
    held_ = AudioBlock();
}

bool FileReaderMPC::is_open() {
    NodeGuard guard(lock_);
    return info_.channels != 0;
}

bool FileReaderMPC::at_end() {
    NodeGuard guard(lock_);
    return info_.channels == 0 || position_ >= length_ || (held_.empty() && ended_);
}

int FileReaderMPC::get_channels() { return static_cast<int>(info_.channels); }

int FileReaderMPC::get_sample_rate() { return static_cast<int>(info_.sample_freq); }

int FileReaderMPC::get_bitrate() { return bitrate_; }

int FileReaderMPC::get_length() {
    NodeGuard guard(lock_);
    return length_;
}

int FileReaderMPC::get_position() {
    NodeGuard guard(lock_);
    return position_;
}

void FileReaderMPC::seek(int position) {
    NodeGuard guard(lock_);
    if (info_.channels == 0) {
        return;
    }
    // Samples held from before the seek belong to the old place.
    held_ = AudioBlock();
    position_ = std::clamp(position, 0, length_);
    ended_ = mpc_demux_seek_sample(demux_.get(), static_cast<mpc_uint64_t>(position_)) != MPC_STATUS_OK;
}

bool FileReaderMPC::decode_frame() {
    static_assert(std::endian::native == std::endian::little, "PCM blocks are little-endian");
    std::vector<MPC_SAMPLE_FORMAT> samples(MPC_DECODER_BUFFER_LENGTH);
    mpc_frame_info frame{};
    for (int tries = 0; tries < kMaxEmptyFrames; ++tries) {
        frame.buffer = samples.data();
        if (mpc_demux_decode(demux_.get(), &frame) != MPC_STATUS_OK || frame.bits == -1) {
            return false;
        }
        if (frame.samples > 0) {
            break;
        }
    }
    const uint32_t channels = info_.channels;
    const uint32_t count = std::min<uint32_t>(frame.samples, MPC_DECODER_BUFFER_LENGTH / channels);
    if (count == 0) {
        return false;
    }
    AudioBlock block;
    block.buffer = skinner::SharedBuffer(count * channels * 2);
    auto* pcm = reinterpret_cast<int16_t*>(block.data());
    for (uint32_t i = 0; i < count * channels; ++i) {
        pcm[i] = to_pcm16(samples[i]);
    }
    block.channels = static_cast<int>(channels);
    block.bits = 16;
    block.sample_rate = static_cast<int>(info_.sample_freq);
    held_ = block;
    return true;
}

void FileReaderMPC::read(AudioBlock& out, int frames) {
    NodeGuard guard(lock_);
    out = AudioBlock();
    if (info_.channels == 0 || frames <= 0 || position_ >= length_) {
        return;
    }
    if (held_.empty()) {
        if (ended_ || !decode_frame()) {
            ended_ = true;
            return;
        }
    }
    // The position counts what was handed out, never past the length.
    const uint32_t frame_bytes = info_.channels * 2;
    const int64_t wanted = std::min<int64_t>(frames, int64_t{length_} - position_) * frame_bytes;
    const uint32_t take = static_cast<uint32_t>(std::min<int64_t>(wanted, held_.length()));
    position_ += static_cast<int>(take / frame_bytes);
    out = held_;
    out.buffer = skinner::SharedBuffer(held_.buffer, 0, take);
    held_.buffer = skinner::SharedBuffer(held_.buffer, take, held_.length() - take);
    if (held_.empty()) {
        held_ = AudioBlock();
    }
}

AudioFormatMPC::AudioFormatMPC(std::unique_ptr<FileReaderMPC> reader, const std::u16string& path)
    : AudioFormat(std::move(reader), path, u"MPC") {}

}  // namespace audio
