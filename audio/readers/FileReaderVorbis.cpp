#include "audio/readers/FileReaderVorbis.h"

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include <tremor/ivorbisfile.h>

#include "audio/containers/OggPage.h"
#include "audio/pipeline/PositionMath.h"

namespace audio {

namespace {

constexpr int kMaxFramesPerRead = 8192;
// A hole (lost pages) is skipped; this many in one read, or this many failed reads in
// a row, end the stream instead of letting a consumer spin on it.
constexpr int kMaxHolesPerRead = 64;
constexpr int kMaxFailedReads = 8;

FileReaderVorbis::View& view_of(void* source) { return *static_cast<FileReaderVorbis::View*>(source); }

size_t vorbis_read(void* ptr, size_t size, size_t count, void* source) {
    const FileReaderVorbis::View& view = view_of(source);
    const uint32_t position = view.file->position();
    if (size == 0 || count == 0 || position >= view.end) {
        return 0;
    }
    const size_t wanted = std::min<size_t>(size * count, view.end - position);
    return view.file->read(ptr, static_cast<uint32_t>(wanted)) / size;
}

int vorbis_seek(void* source, ogg_int64_t offset, int whence) {
    const FileReaderVorbis::View& view = view_of(source);
    int64_t base = view.begin;
    if (whence == SEEK_CUR) {
        base = view.file->position();
    } else if (whence == SEEK_END) {
        base = view.end;
    } else if (whence != SEEK_SET) {
        return -1;
    }
    const int64_t target = base + offset;
    if (target < view.begin || target > view.end) {
        return -1;
    }
    return view.file->seek(static_cast<uint32_t>(target)) ? 0 : -1;
}

int vorbis_close(void*) {
    return 0;  // the reader closes its File
}

long vorbis_tell(void* source) {
    const FileReaderVorbis::View& view = view_of(source);
    return static_cast<long>(view.file->position()) - view.begin;
}

}  // namespace

FileReaderVorbis::FileReaderVorbis(const std::u16string& path) : file_(path, 0), vf_(std::make_unique<OggVorbis_File>()) {
    if (!file_.is_open()) {
        return;
    }
    const std::optional<VorbisLinks> links = find_vorbis_links(file_);
    if (!links || links->rate < kMinSampleRate || links->rate > kMaxSampleRate) {
        return;
    }
    view_ = {&file_, links->begin, links->end};
    const ov_callbacks callbacks = {vorbis_read, vorbis_seek, vorbis_close, vorbis_tell};
    if (!file_.seek(view_.begin) || ov_open_callbacks(&view_, vf_.get(), nullptr, 0, callbacks) != 0) {
        return;
    }
    info_ = ov_info(vf_.get(), -1);
    if (info_ == nullptr || !decoder_sees(*links)) {
        ov_clear(vf_.get());
        info_ = nullptr;
        return;
    }
    // The library divides by the stream's duration in milliseconds: a stream shorter
    // than that (headers only) would divide by zero.
    long bitrate = ov_time_total(vf_.get(), -1) > 0 ? ov_bitrate(vf_.get(), -1) : 0;
    // The library's average comes out as 0 for some short streams; the nominal rate of
    // the stream header is the next best answer.
    if (bitrate <= 0) {
        bitrate = info_->bitrate_nominal;
    }
    bitrate_ = static_cast<int>(std::clamp<long>(bitrate, 0, INT_MAX));
    const std::optional<int64_t> lead = untimed_lead();
    if (!lead) {
        ov_clear(vf_.get());
        info_ = nullptr;
        return;
    }
    lead_ = *lead;
    position_ = landed_position();
}

int64_t FileReaderVorbis::trimmed_first_page() {
    // The library puts the stream's start at the granule position of the first page after the
    // headers less the frames its packets decode to, and a start below 0 at 0.
    PositionKeeper keeper(file_);
    OggPageReader pages(file_, view_.begin, view_.end);
    OggPacketStream stream(static_cast<int>(vf_->serialnos[0]));
    ogg_page page;
    uint32_t offset = 0;
    int headers = 0;
    long last_block = -1;
    int64_t decoded = 0;
    while (pages.next(page, offset, UINT32_MAX)) {
        const bool after_headers = headers == 3;
        if (!stream.add(page)) {
            continue;
        }
        ogg_packet packet;
        for (int got; (got = stream.next(packet)) != 0;) {
            if (got < 0) {
                continue;
            }
            if (headers < 3) {
                ++headers;
                continue;
            }
            const long block = vorbis_packet_blocksize(info_, &packet);
            if (block >= 0) {
                decoded += last_block == -1 ? 0 : (last_block + block) >> 2;
                last_block = block;
            }
        }
        // On a stream's last page a granule position short of its packets trims its end.
        const int64_t granule = ogg_page_granulepos(&page);
        if (after_headers && granule != -1) {
            return granule >= 0 && granule < decoded && !ogg_page_eos(&page) ? decoded : 0;
        }
    }
    return 0;
}

std::optional<int64_t> FileReaderVorbis::untimed_lead() {
    const int64_t first_page = trimmed_first_page();
    if (first_page == 0) {
        return 0;
    }
    // The decoder trims what it still holds of the first page when it comes to its granule
    // position, which may be less than the position asks: past that page, the frames it handed
    // out less the library's position are the lead.
    decode_to(static_cast<int>(std::min<int64_t>(first_page, INT_MAX)));
    const int64_t lead = std::max<int64_t>(position_ - ov_pcm_tell(vf_.get()), 0);
    position_ = 0;
    ended_ = false;
    failed_reads_ = 0;
    return ov_pcm_seek_page(vf_.get(), 0) == 0 ? std::optional<int64_t>(lead) : std::nullopt;
}

bool FileReaderVorbis::decoder_sees(const VorbisLinks& links) {
    // The links the library found are the ones checked, each of the first link's format.
    if (static_cast<size_t>(vf_->links) != links.starts.size()) {
        return false;
    }
    for (int link = 0; link < vf_->links; ++link) {
        const vorbis_info* info = ov_info(vf_.get(), link);
        if (vf_->offsets[link] != links.starts[static_cast<size_t>(link)] - links.begin || info == nullptr ||
            info->rate != links.rate || info->channels != links.channels) {
            return false;
        }
    }
    return true;
}

int FileReaderVorbis::landed_position() {
    // At the stream's start the decoder hands out the lead first. A damaged stream may seek
    // beyond the length its last page gives.
    const ogg_int64_t library = ov_pcm_tell(vf_.get());
    return clamp_to_int(std::clamp<ogg_int64_t>(library > 0 ? library + lead_ : 0, 0, get_length()));
}

FileReaderVorbis::~FileReaderVorbis() {
    NodeGuard guard(lock_);
    if (info_ != nullptr) {
        ov_clear(vf_.get());
    }
}

bool FileReaderVorbis::is_open() {
    NodeGuard guard(lock_);
    return info_ != nullptr;
}

bool FileReaderVorbis::at_end() {
    NodeGuard guard(lock_);
    return info_ == nullptr || ended_ || position_ >= get_length();
}

int FileReaderVorbis::get_channels() { return info_ != nullptr ? info_->channels : 0; }

int FileReaderVorbis::get_sample_rate() { return info_ != nullptr ? static_cast<int>(info_->rate) : 0; }

int FileReaderVorbis::get_bitrate() { return bitrate_; }

int FileReaderVorbis::get_length() {
    NodeGuard guard(lock_);
    return info_ != nullptr ? clamp_to_int(std::max<ogg_int64_t>(ov_pcm_total(vf_.get(), -1), 0) + lead_) : 0;
}

int FileReaderVorbis::get_position() {
    NodeGuard guard(lock_);
    return position_;
}

void FileReaderVorbis::seek(int position) {
    NodeGuard guard(lock_);
    if (info_ == nullptr) {
        return;
    }
    const int target = std::clamp(position, 0, get_length());
    // The library's exact seek stops short in a stream that starts past granule 0 (once it has
    // decoded a page it counts from the granule positions themselves): it is asked for the page
    // only, and the frames from there to the target are decoded here.
    if (ov_pcm_seek_page(vf_.get(), std::max<int64_t>(target - lead_, 0)) != 0) {
        position_ = landed_position();
        return;
    }
    ended_ = false;
    failed_reads_ = 0;
    position_ = landed_position();
    if (position_ > target && ov_pcm_seek_page(vf_.get(), 0) == 0) {
        position_ = 0;
    }
    decode_to(target);
}

void FileReaderVorbis::decode_to(int target) {
    std::vector<uint8_t> dropped(static_cast<size_t>(info_->channels) * kMaxFramesPerRead * 2);
    while (position_ < target && !ended_) {
        decode(dropped.data(), std::min(target - position_, kMaxFramesPerRead));
    }
}

int FileReaderVorbis::decode(uint8_t* bytes, int frames) {
    const int channels = info_->channels;
    long got = 0;
    int bitstream = 0;
    for (int holes = 0;; ++holes) {
        got = ov_read(vf_.get(), reinterpret_cast<char*>(bytes), frames * channels * 2, &bitstream);
        if (got != OV_HOLE || holes == kMaxHolesPerRead) {
            break;
        }
    }
    if (got < 0) {
        if (++failed_reads_ >= kMaxFailedReads || got == OV_HOLE) {
            ended_ = true;
        }
        return 0;
    }
    failed_reads_ = 0;
    if (got == 0) {
        ended_ = true;
        return 0;
    }
    // The library hands out whole frames.
    const int decoded = static_cast<int>(got / (channels * 2));
    position_ += decoded;
    return decoded;
}

void FileReaderVorbis::read(AudioBlock& out, int frames) {
    NodeGuard guard(lock_);
    out = AudioBlock();
    if (info_ == nullptr || ended_ || frames <= 0) {
        return;
    }
    const int channels = info_->channels;
    // Nothing past the length is handed out, so positions and spans stay inside it.
    const int64_t left = int64_t{get_length()} - position_;
    if (left <= 0) {
        ended_ = true;
        return;
    }
    const int n = static_cast<int>(std::min<int64_t>({frames, kMaxFramesPerRead, left}));
    skinner::SharedBuffer bytes(static_cast<uint32_t>(channels) * n * 2);
    const int decoded = decode(bytes.data(), n);
    if (decoded == 0) {
        return;
    }
    out.buffer = skinner::SharedBuffer(bytes, 0, static_cast<uint32_t>(decoded * channels * 2));
    out.channels = channels;
    out.bits = 16;
    out.sample_rate = static_cast<int>(info_->rate);
}

AudioFormatVorbis::AudioFormatVorbis(std::unique_ptr<FileReaderVorbis> reader, const std::u16string& path)
    : AudioFormat(std::move(reader), path, u"Vorbis") {}

}  // namespace audio
