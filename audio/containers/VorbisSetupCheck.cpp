#include "audio/containers/VorbisSetupCheck.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>

#include <tremor/ivorbiscodec.h>

#include "audio/containers/Id3v2Tag.h"
#include "audio/containers/OggPage.h"

namespace audio {

namespace {

constexpr uint32_t kCodebookSync = 0x564342;
// The decoder looks this far past a header page for the next one.
constexpr uint32_t kHeaderPageGap = 65534;
constexpr uint32_t kAnyGap = UINT32_MAX;
// The decoder looks back from the file's end this far at a time for its last page.
constexpr uint32_t kBackwardStep = 65535;
// A page's header and body at their largest.
constexpr uint32_t kMaxPageSize = 27 + 255 + 255 * 255;

// Bits of a packet through libogg's reader, least significant bit of each byte first.
class PacketBits {
public:
    explicit PacketBits(std::span<const uint8_t> bytes) {
        // The reader only reads through the pointer.
        oggpack_readinit(&buffer_, const_cast<unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    }

    // n bits (at most 32); false when the packet has fewer left.
    bool read(int n, uint32_t& value) {
        const long got = oggpack_read(&buffer_, n);
        value = static_cast<uint32_t>(got);
        return got >= 0;
    }

    bool skip(uint64_t n) {
        if (n > static_cast<uint64_t>(buffer_.storage) * 8 - static_cast<uint64_t>(oggpack_bits(&buffer_))) {
            return false;
        }
        for (uint64_t step; n > 0; n -= step) {
            step = std::min<uint64_t>(n, 1 << 20);
            oggpack_adv(&buffer_, static_cast<int>(step));
        }
        return true;
    }

private:
    oggpack_buffer buffer_;
};

// The number of values of a lookup table of type 1 as the decoder counts them: it walks from
// an estimate to the greatest r whose power of the dimensions is at most the entries, in
// 64-bit products. None when a product would overflow, which would set the decoder reading
// bits other than the format's.
std::optional<uint64_t> lookup1_values(uint32_t entries, uint32_t dimensions) {
    if (dimensions == 0) {
        return 0;
    }
    const int64_t bits = std::bit_width(entries);
    int64_t r = int64_t{entries} >> ((bits - 1) * (int64_t{dimensions} - 1) / dimensions);
    auto power = [dimensions](int64_t base, int64_t& out) {
        out = 1;
        for (uint32_t i = 0; i < dimensions; ++i) {
            if (__builtin_mul_overflow(out, base, &out)) {
                return false;
            }
        }
        return true;
    };
    for (;;) {
        int64_t low = 0;
        int64_t high = 0;
        // Beyond 62 dimensions 2 to their power does not fit, whatever r becomes.
        if (dimensions > 62 || !power(r, low) || !power(r + 1, high)) {
            return std::nullopt;
        }
        if (low <= entries && high > entries) {
            return static_cast<uint64_t>(r);
        }
        r += low > entries ? -1 : 1;
    }
}

// Code lengths of a codebook, summed as 2^(32 - length) each, so that a complete prefix code
// sums to exactly 2^32.
struct LengthSum {
    uint64_t sum = 0;
    uint32_t used = 0;

    void add(uint32_t length, uint32_t count) {
        sum += (uint64_t{1} << (32 - length)) * count;
        used += count;
    }
    // The decoder builds no code for a single used entry, and none for no used entry.
    bool buildable() const { return used <= 1 || sum == uint64_t{1} << 32; }
};

bool read_unordered_lengths(PacketBits& bits, uint32_t entries, LengthSum& lengths) {
    uint32_t sparse = 0;
    if (!bits.read(1, sparse)) {
        return false;
    }
    for (uint32_t entry = 0; entry < entries; ++entry) {
        uint32_t flag = 1;
        if (sparse != 0 && !bits.read(1, flag)) {
            return false;
        }
        uint32_t length = 0;
        if (flag != 0) {
            if (!bits.read(5, length)) {
                return false;
            }
            lengths.add(length + 1, 1);
        }
    }
    return true;
}

bool read_ordered_lengths(PacketBits& bits, uint32_t entries, LengthSum& lengths) {
    uint32_t length = 0;
    if (!bits.read(5, length)) {
        return false;
    }
    ++length;
    for (uint32_t entry = 0; entry < entries; ++length) {
        uint32_t number = 0;
        if (!bits.read(std::bit_width(entries - entry), number) || number > entries - entry) {
            return false;
        }
        if (number > 0) {
            if (length > 32) {
                return false;
            }
            lengths.add(length, number);
        }
        entry += number;
    }
    return true;
}

// Skips the value table; its lookup type in lookup.
bool skip_value_table(PacketBits& bits, uint32_t entries, uint32_t dimensions, uint32_t& lookup) {
    if (!bits.read(4, lookup) || lookup > 2) {
        return false;
    }
    if (lookup == 0) {
        return true;
    }
    uint32_t value_bits = 0;
    uint32_t sequence_p = 0;
    // minimum value and delta (32 bits each), then the value width
    if (!bits.skip(64) || !bits.read(4, value_bits) || !bits.read(1, sequence_p)) {
        return false;
    }
    const std::optional<uint64_t> values = lookup == 1 ? lookup1_values(entries, dimensions) : uint64_t{entries} * dimensions;
    return values && bits.skip(*values * (value_bits + 1));
}

bool codebook_sound(PacketBits& bits) {
    uint32_t sync = 0;
    uint32_t dimensions = 0;
    uint32_t entries = 0;
    uint32_t ordered = 0;
    // The decoder refuses books whose entries and dimensions together pass 24 bits.
    if (!bits.read(24, sync) || sync != kCodebookSync || !bits.read(16, dimensions) || !bits.read(24, entries) ||
        std::bit_width(dimensions) + std::bit_width(entries) > 24 || !bits.read(1, ordered)) {
        return false;
    }
    LengthSum lengths;
    const bool read = ordered != 0 ? read_ordered_lengths(bits, entries, lengths) : read_unordered_lengths(bits, entries, lengths);
    uint32_t lookup = 0;
    if (!read || !lengths.buildable() || !skip_value_table(bits, entries, dimensions, lookup)) {
        return false;
    }
    // The decoder divides by the dimensions to lay out the values of used entries.
    return lengths.used == 0 || dimensions > 0 || lookup == 0;
}

bool has_magic(std::span<const uint8_t> packet, uint8_t type) {
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

// Where the leading ID3v2 tags end by their stated sizes (0 when there are none).
uint32_t after_id3v2_tags(skinner::File& file) {
    uint64_t offset = 0;
    Id3v2Head tag;
    for (int tags = 0; tags < kMaxLeadingTags && read_id3v2_head(file, offset, tag) && tag.synchsafe; ++tags) {
        offset = tag.body + tag.size;
    }
    return static_cast<uint32_t>(std::min<uint64_t>(offset, file.size()));
}

// The decoder's own reading of a stream's three headers.
class DecoderHeaders {
public:
    DecoderHeaders() {
        vorbis_info_init(&info_);
        vorbis_comment_init(&comment_);
    }
    ~DecoderHeaders() {
        vorbis_comment_clear(&comment_);
        vorbis_info_clear(&info_);
    }
    DecoderHeaders(const DecoderHeaders&) = delete;
    DecoderHeaders& operator=(const DecoderHeaders&) = delete;

    bool take(ogg_packet& packet) { return vorbis_synthesis_headerin(&info_, &comment_, &packet) == 0; }
    int rate() const { return static_cast<int>(std::clamp<long>(info_.rate, 0, INT32_MAX)); }
    int channels() const { return info_.channels; }

private:
    vorbis_info info_;
    vorbis_comment comment_;
};

// One link as its pages come: the first pages of its streams, then the Vorbis stream's header
// packets, each taken as the decoder takes them when it opens the link.
class Link {
public:
    enum class Page { taken, next_link, refused };

    explicit Link(uint32_t start) : start_(start), end_(start) {}

    Page take(ogg_page& page, uint32_t offset) {
        const int serial = ogg_page_serialno(&page);
        const bool first_page = ogg_page_bos(&page) != 0;
        const bool known = has_stream(serial);
        if (first_page && !first_pages_done_) {
            if (known) {
                return Page::refused;  // two first pages of one stream
            }
            serials_.push_back(serial);
            end_ = offset + static_cast<uint32_t>(page.header_len + page.body_len);
            return headers_ == 0 ? take_first_page(page) : Page::taken;
        }
        if (first_page) {
            return Page::next_link;
        }
        if (!known || headers_ == 0) {
            return Page::refused;  // a page of no stream of the link, or no Vorbis stream in it
        }
        first_pages_done_ = true;
        end_ = offset + static_cast<uint32_t>(page.header_len + page.body_len);
        if (serial != vorbis_serial_ || complete()) {
            return Page::taken;
        }
        return take_header_page(page) ? Page::taken : Page::refused;
    }

    bool complete() const { return headers_ == 3; }
    bool has_stream(int serial) const { return std::find(serials_.begin(), serials_.end(), serial) != serials_.end(); }
    uint32_t start() const { return start_; }
    uint32_t end() const { return end_; }
    int vorbis_serial() const { return vorbis_serial_; }
    int rate() const { return decoder_.rate(); }
    int channels() const { return decoder_.channels(); }

private:
    // A Vorbis stream's first page holds its identification header alone.
    Page take_first_page(ogg_page& page) {
        auto stream = std::make_unique<OggPacketStream>(ogg_page_serialno(&page));
        ogg_packet packet;
        if (!stream->add(page) || stream->next(packet) != 1 || vorbis_synthesis_idheader(&packet) == 0) {
            return Page::taken;  // another kind of stream
        }
        if (!decoder_.take(packet)) {
            return Page::refused;
        }
        vorbis_serial_ = ogg_page_serialno(&page);
        stream_ = std::move(stream);
        headers_ = 1;
        return Page::taken;
    }

    bool take_header_page(ogg_page& page) {
        if (!stream_->add(page)) {
            return false;
        }
        ogg_packet packet;
        for (int got; !complete() && (got = stream_->next(packet)) != 0;) {
            if (got < 0) {
                return false;  // a header lost with its page
            }
            const std::span<const uint8_t> bytes(packet.packet, static_cast<size_t>(packet.bytes));
            // The codebooks are checked before the decoder reads them.
            const bool sound = headers_ == 1 ? has_magic(bytes, 3) : has_magic(bytes, 5) && vorbis_codebooks_sound(bytes);
            if (!sound || !decoder_.take(packet)) {
                return false;
            }
            ++headers_;
        }
        return true;
    }

    uint32_t start_;
    uint32_t end_;  // after its last page
    std::vector<int> serials_;
    bool first_pages_done_ = false;
    int vorbis_serial_ = 0;
    std::unique_ptr<OggPacketStream> stream_;
    int headers_ = 0;
    DecoderHeaders decoder_;
};

// The serial number of the file's last page, as the decoder finds it: the last page that starts
// in the last step before end, or in the step before that when there is none, and so on.
std::optional<int> last_page_serial(skinner::File& file, uint32_t begin, uint32_t end) {
    for (uint32_t step_end = end; step_end > begin;) {
        const uint32_t from = step_end - begin > kBackwardStep ? step_end - kBackwardStep : begin;
        // Pages that start in this step may end in the one after it.
        OggPageReader pages(file, from, static_cast<uint32_t>(std::min<uint64_t>(end, uint64_t{step_end} + kMaxPageSize)));
        std::optional<int> serial;
        ogg_page page;
        uint32_t offset = 0;
        while (pages.next(page, offset, kAnyGap) && offset < step_end) {
            serial = ogg_page_serialno(&page);
        }
        if (serial) {
            return serial;
        }
        step_end = from;
    }
    return std::nullopt;
}

}  // namespace

bool vorbis_codebooks_sound(std::span<const uint8_t> setup_packet) {
    if (!has_magic(setup_packet, 5)) {
        return false;
    }
    PacketBits bits(setup_packet.subspan(7));
    uint32_t count = 0;
    if (!bits.read(8, count)) {
        return false;
    }
    for (uint32_t i = 0; i <= count; ++i) {
        if (!codebook_sound(bits)) {
            return false;
        }
    }
    return true;
}

std::optional<VorbisLinks> find_vorbis_links(skinner::File& file) {
    PositionKeeper keeper(file);
    VorbisLinks found;
    found.begin = after_id3v2_tags(file);
    OggPageReader pages(file, found.begin, file.size());
    ogg_page page;
    uint32_t offset = 0;
    // The first page starts right where the tags end; a later link's anywhere after.
    auto link = std::make_unique<Link>(found.begin);
    for (uint32_t gap = 0; pages.next(page, offset, gap);) {
        Link::Page taken = link->take(page, offset);
        if (taken == Link::Page::next_link && link->complete()) {
            link = std::make_unique<Link>(offset);
            taken = link->take(page, offset);
        }
        if (taken != Link::Page::taken) {
            break;
        }
        if (!link->complete()) {
            gap = kHeaderPageGap;
            continue;
        }
        gap = kAnyGap;
        if (found.starts.empty()) {
            found.rate = link->rate();
            found.channels = link->channels();
            // The decoder takes a file whose last page belongs to the first link's streams as
            // that one link, and reads no further headers: neither does this check.
            const std::optional<int> last = last_page_serial(file, found.begin, file.size());
            if (last && link->has_stream(*last)) {
                found.starts.push_back(link->start());
                found.serials.push_back(link->vorbis_serial());
                found.end = file.size();
                return found;
            }
        }
        if (link->rate() != found.rate || link->channels() != found.channels) {
            break;
        }
        if (found.starts.empty() || found.starts.back() != link->start()) {
            found.starts.push_back(link->start());
            found.serials.push_back(link->vorbis_serial());
        }
        found.end = link->end();
    }
    if (found.starts.empty()) {
        return std::nullopt;
    }
    return found;
}

}  // namespace audio
