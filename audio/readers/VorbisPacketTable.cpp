#include "audio/readers/VorbisPacketTable.h"

#include <algorithm>
#include <optional>

#include "audio/containers/OggPage.h"
#include "audio/readers/VorbisCodec.h"

namespace audio {

namespace {

constexpr uint32_t kAnyGap = UINT32_MAX;
// The walk over every page reads the file in large steps.
constexpr uint32_t kWalkChunk = 1 << 20;

// Granule arithmetic as the decoder does it, on 64 bits that wrap.
int64_t wrapped_sum(int64_t a, int64_t b) { return static_cast<int64_t>(static_cast<uint64_t>(a) + static_cast<uint64_t>(b)); }
int64_t wrapped_difference(int64_t a, int64_t b) {
    return static_cast<int64_t>(static_cast<uint64_t>(a) - static_cast<uint64_t>(b));
}

// The packets a page's lacing values lay out: those that begin on it, after the end of the one
// it continues (when its header says it continues one).
struct PageLacing {
    explicit PageLacing(const ogg_page& page) {
        segments = page.header[26];
        const unsigned char* values = page.header + 27;
        continued = ogg_page_continued(&page) != 0;
        int first = 0;
        if (continued) {
            while (first < segments && values[first] == 255) {
                ++first;
            }
            ++first;  // the continued packet's last segment
        }
        if (first < segments) {
            begun = 1;
            for (int i = first; i < segments - 1; ++i) {
                begun += values[i] < 255 ? 1 : 0;
            }
        }
        last_open = segments > 0 && values[segments - 1] == 255;
    }

    int segments = 0;
    bool continued = false;
    int begun = 0;
    bool last_open = false;  // its last packet goes on to the next page
};

// Where libogg, handed a stream's pages one after another, stands between two of them: whether
// it holds the start of a packet that the next page continues.
class PacketAssembly {
public:
    // The number of the first packet that begins on page among those libogg hands out, when the
    // packets taken so far are taken: the same packet comes first after a reset of the stream
    // at this page. None when no packet begins on it, or when libogg would join its first packet
    // to one left open before it (a page that does not say it continues one).
    std::optional<uint32_t> first_begun(const ogg_page& page, uint32_t taken) const {
        const PageLacing lacing(page);
        const bool open = holds_open(page);
        if (lacing.begun == 0 || (open && !lacing.continued)) {
            return std::nullopt;
        }
        // An open packet that the page continues ends on it before the first one begins.
        return open ? taken + 1 : taken;
    }

    // After libogg took the page.
    void took(const ogg_page& page) {
        const PageLacing lacing(page);
        const bool open = holds_open(page);
        if (lacing.segments > 0) {
            // A continued packet's segments with nothing to continue are dropped.
            const bool dropped_all = lacing.continued && !open && lacing.begun == 0;
            open_ = !dropped_all && lacing.last_open;
        } else {
            open_ = open;
        }
        next_page_ = ogg_page_pageno(&page) + 1;
    }

private:
    // A page out of sequence drops the packet left open.
    bool holds_open(const ogg_page& page) const { return open_ && ogg_page_pageno(&page) == next_page_; }

    bool open_ = false;
    long next_page_ = 0;  // as libogg's fresh stream expects
};

// The format's decoder's own count of a link's frames (libvorbis, as oggdec and tremor decode):
// a stream's first packet, or the first after lost ones, starts it; the first granule position
// after that, when the count has passed it, trims the start of its packet's frames (the end
// where the packet ends the stream); later ones are believed without a trim, but on the packet
// that ends the stream, where a granule position short of the count trims the end. A trim takes
// at most the frames of its own packet, which are all the decoder holds.
class DecoderCount {
public:
    struct Frames {
        int decoded = 0;
        int front = 0;
        int back = 0;
    };

    Frames take(int block, const ogg_packet& packet) {
        Frames out;
        out.decoded = previous_block_ == 0 ? 0 : (previous_block_ + block) / 4;
        previous_block_ = block;
        const int64_t sequence = packet.packetno - 3;
        if (sequence_ == -1 || sequence_ + 1 != sequence) {
            granule_ = -1;
            counted_ = -1;
        }
        sequence_ = sequence;
        counted_ = counted_ == -1 ? 0 : counted_ + out.decoded;
        auto trimmed = [&out](int64_t extra) { return static_cast<int>(std::clamp<int64_t>(extra, 0, out.decoded)); };
        if (granule_ == -1) {
            if (packet.granulepos != -1) {
                granule_ = packet.granulepos;
                if (counted_ > granule_) {
                    (packet.e_o_s ? out.back : out.front) = trimmed(wrapped_difference(counted_, granule_));
                }
            }
            return out;
        }
        granule_ = wrapped_sum(granule_, out.decoded);
        if (packet.granulepos != -1 && granule_ != packet.granulepos) {
            if (granule_ > packet.granulepos && packet.e_o_s) {
                out.back = trimmed(wrapped_difference(granule_, packet.granulepos));
            }
            granule_ = packet.granulepos;
        }
        return out;
    }

private:
    int previous_block_ = 0;
    int64_t sequence_ = -1;
    int64_t granule_ = -1;
    int64_t counted_ = -1;
};

}  // namespace

VorbisPacketTable::VorbisPacketTable() = default;

VorbisPacketTable::~VorbisPacketTable() = default;

std::unique_ptr<VorbisCodec> VorbisPacketTable::take_first_codec() { return std::move(first_codec_); }

bool VorbisPacketTable::build(skinner::File& file, const VorbisLinks& links) {
    links_.clear();
    restarts_.clear();
    trims_.clear();
    first_codec_.reset();
    length_ = 0;
    PositionKeeper keeper(file);
    const size_t count = std::min(links.starts.size(), links.serials.size());
    for (size_t i = 0; i < count; ++i) {
        const uint32_t end = i + 1 < count ? links.starts[i + 1] : links.end;
        if (!add_link(file, links.starts[i], end, links.serials[i])) {
            break;
        }
    }
    return !links_.empty();
}

bool VorbisPacketTable::add_link(skinner::File& file, uint32_t start, uint32_t end, int serial) {
    const int index = link_count();
    Link link{start, end, serial, length_, 0, 0};
    std::vector<Restart> restarts = {{index, start, 0, length_}};
    std::vector<Restart> waiting;  // for the first packet decoded from them
    size_t resolved = 0;
    std::vector<Trim> trims;
    auto owned = std::make_unique<VorbisCodec>();
    VorbisCodec& codec = *owned;
    OggPacketStream stream(serial);
    PacketAssembly assembly;
    DecoderCount count;
    uint32_t taken = 0;
    uint32_t audio_start = end;
    OggPageReader pages(file, start, end, kWalkChunk);
    ogg_page page;
    uint32_t offset = 0;
    while (pages.next(page, offset, kAnyGap)) {
        if (ogg_page_serialno(&page) != serial) {
            continue;
        }
        const std::optional<uint32_t> first = assembly.first_begun(page, taken);
        if (!stream.add(page)) {
            continue;
        }
        assembly.took(page);
        if (codec.ready()) {
            audio_start = std::min(audio_start, offset);
            if (first) {
                waiting.push_back({index, offset, *first, 0});
            }
        }
        ogg_packet packet;
        for (int got; (got = stream.next(packet)) != 0;) {
            if (got < 0) {
                continue;  // lost with a page; the decoder counts on from the next
            }
            const uint32_t number = taken++;
            if (!codec.ready()) {
                if (!codec.take_header(packet)) {
                    return false;
                }
                continue;
            }
            const int block = codec.block_size(packet);
            if (block == 0) {
                continue;
            }
            const DecoderCount::Frames frames = count.take(block, packet);
            if (frames.front > 0 || frames.back > 0) {
                trims.push_back({number, frames.front, frames.back});
            }
            link.frames += frames.decoded - frames.front - frames.back;
            for (; resolved < waiting.size() && waiting[resolved].packet <= number; ++resolved) {
                waiting[resolved].frame = link.first_frame + link.frames;
                restarts.push_back(waiting[resolved]);
            }
        }
    }
    if (!codec.ready()) {
        return false;
    }
    link.audio_bytes = end - std::min(audio_start, end);
    length_ += link.frames;
    links_.push_back(link);
    restarts_.insert(restarts_.end(), restarts.begin(), restarts.end());
    trims_.push_back(std::move(trims));
    if (index == 0) {
        first_codec_ = std::move(owned);
    }
    return true;
}

const VorbisPacketTable::Link& VorbisPacketTable::link(int index) const {
    static const Link none;
    return links_.empty() ? none : links_[static_cast<size_t>(std::clamp(index, 0, link_count() - 1))];
}

VorbisPacketTable::Restart VorbisPacketTable::restart_before(int64_t frame) const {
    const auto after = std::upper_bound(restarts_.begin(), restarts_.end(), frame,
                                        [](int64_t f, const Restart& restart) { return f < restart.frame; });
    if (after == restarts_.begin()) {
        return restarts_.empty() ? Restart{} : restarts_.front();
    }
    return *(after - 1);
}

VorbisPacketTable::Trim VorbisPacketTable::trim_of(int link, uint32_t packet) const {
    if (link < 0 || link >= link_count()) {
        return {};
    }
    const std::vector<Trim>& trims = trims_[static_cast<size_t>(link)];
    const auto found = std::lower_bound(trims.begin(), trims.end(), packet,
                                        [](const Trim& trim, uint32_t p) { return trim.packet < p; });
    return found != trims.end() && found->packet == packet ? *found : Trim{packet, 0, 0};
}

}  // namespace audio
