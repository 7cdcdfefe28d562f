#include "audio/VorbisSetupCheck.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "audio/OggPage.h"

namespace audio {

namespace {

constexpr uint32_t kCodebookSync = 0x564342;
// Far beyond any encoder's setup header; a larger one is refused rather than held.
constexpr size_t kMaxSetupBytes = 16 << 20;
// Bytes between the header pages that are not a page: beyond these the stream is refused
// rather than searched to its end.
constexpr uint32_t kMaxSkippedBytes = 1 << 20;
constexpr size_t kReadChunk = 64 << 10;

// Bits of a packet, least significant bit of each byte first; every read is checked.
class BitReader {
public:
    explicit BitReader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    uint64_t bits_left() const { return bytes_.size() * uint64_t{8} - position_; }

    // n bits (at most 32); false when the packet has fewer left.
    bool read(int n, uint32_t& value) {
        if (bits_left() < static_cast<uint64_t>(n)) {
            return false;
        }
        value = 0;
        for (int i = 0; i < n; ++i, ++position_) {
            const uint32_t bit = (bytes_[position_ >> 3] >> (position_ & 7)) & 1;
            value |= bit << i;
        }
        return true;
    }

    bool skip(uint64_t n) {
        if (bits_left() < n) {
            return false;
        }
        position_ += n;
        return true;
    }

private:
    std::span<const uint8_t> bytes_;
    uint64_t position_ = 0;
};

// The greatest r with r to the power dimensions at most entries.
uint64_t lookup1_values(uint32_t entries, uint32_t dimensions) {
    auto fits = [&](uint64_t r) {
        uint64_t power = 1;
        for (uint32_t i = 0; i < dimensions && r > 1; ++i) {
            power *= r;
            if (power > entries) {
                return false;
            }
        }
        return true;
    };
    // The floating-point root is close; the loops make it exact.
    uint64_t r = std::max<uint64_t>(1, static_cast<uint64_t>(std::pow(static_cast<double>(entries), 1.0 / dimensions)));
    while (r > 1 && !fits(r)) {
        --r;
    }
    while (fits(r + 1)) {
        ++r;
    }
    return r;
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
    bool complete() const { return used == 1 || sum == uint64_t{1} << 32; }
};

bool read_unordered_lengths(BitReader& bits, uint32_t entries, LengthSum& lengths) {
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

bool read_ordered_lengths(BitReader& bits, uint32_t entries, LengthSum& lengths) {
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

bool skip_value_table(BitReader& bits, uint32_t entries, uint32_t dimensions) {
    uint32_t lookup_type = 0;
    if (!bits.read(4, lookup_type) || lookup_type > 2) {
        return false;
    }
    if (lookup_type == 0) {
        return true;
    }
    uint32_t value_bits = 0;
    uint32_t sequence_p = 0;
    // minimum value and delta (32 bits each), then the value width
    if (!bits.skip(64) || !bits.read(4, value_bits) || !bits.read(1, sequence_p)) {
        return false;
    }
    const uint64_t values = lookup_type == 1 ? lookup1_values(entries, dimensions) : uint64_t{entries} * dimensions;
    return bits.skip(values * (value_bits + 1));
}

bool codebook_sound(BitReader& bits) {
    uint32_t sync = 0;
    uint32_t dimensions = 0;
    uint32_t entries = 0;
    uint32_t ordered = 0;
    if (!bits.read(24, sync) || sync != kCodebookSync || !bits.read(16, dimensions) || !bits.read(24, entries) ||
        dimensions == 0 || entries == 0 || !bits.read(1, ordered)) {
        return false;
    }
    LengthSum lengths;
    const bool read = ordered != 0 ? read_ordered_lengths(bits, entries, lengths) : read_unordered_lengths(bits, entries, lengths);
    return read && lengths.complete() && skip_value_table(bits, entries, dimensions);
}

bool has_magic(std::span<const uint8_t> packet, uint8_t type) {
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

// The pages of a file from an offset, as the decoder finds them: bytes that do not form a page
// with a true checksum are passed over.
class PageWalker {
public:
    PageWalker(skinner::File& file, uint32_t offset) : file_(file), next_read_(offset) {}

    // The next whole page; false at the end of the file, when no page starts at the offset,
    // or past too many skipped bytes.
    bool next(OggPageHeader& header, std::span<const uint8_t>& page) {
        for (;;) {
            if (!have(kOggHeaderSize)) {
                return false;
            }
            const std::span<const uint8_t> rest(buffer_.data() + cursor_, buffer_.size() - cursor_);
            auto parsed = parse_ogg_page_header(rest);
            if (!parsed && starts_with_ogg_capture(rest)) {
                if (!have(kOggHeaderSize + rest[26])) {
                    return false;
                }
                continue;  // the lacing table is read now
            }
            if (parsed && !have(parsed->page_size())) {
                return false;
            }
            if (parsed && ogg_page_checksum({buffer_.data() + cursor_, parsed->page_size()}) == parsed->stored_checksum) {
                header = *parsed;
                page = {buffer_.data() + cursor_, parsed->page_size()};
                cursor_ += parsed->page_size();
                found_one_ = true;
                return true;
            }
            // The first page must start right at the offset.
            if (!found_one_ || skipped_ >= kMaxSkippedBytes) {
                return false;
            }
            ++cursor_;
            ++skipped_;
        }
    }

private:
    // At least n bytes from the cursor in the buffer; false when the file has fewer.
    bool have(size_t n) {
        if (buffer_.size() - cursor_ >= n) {
            return true;
        }
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(cursor_));
        cursor_ = 0;
        while (buffer_.size() < n) {
            const size_t had = buffer_.size();
            buffer_.resize(had + std::max(kReadChunk, n - had));
            const uint32_t got = file_.seek(next_read_) ? file_.read(buffer_.data() + had, static_cast<uint32_t>(buffer_.size() - had)) : 0;
            buffer_.resize(had + got);
            next_read_ += got;
            if (got == 0) {
                return false;
            }
        }
        return true;
    }

    skinner::File& file_;
    uint32_t next_read_;
    std::vector<uint8_t> buffer_;
    size_t cursor_ = 0;
    uint32_t skipped_ = 0;
    bool found_one_ = false;
};

// The first three packets of the first Vorbis stream, welded from its pages. Only what the
// checks need is kept: the start of the first two packets and the whole setup header.
class HeaderPackets {
public:
    enum class Step { more, done, refused };

    Step take(const OggPageHeader& header, std::span<const uint8_t> page) {
        const std::span<const uint8_t> lacing = page.subspan(kOggHeaderSize, header.segments);
        std::span<const uint8_t> body = page.subspan(header.header_size);
        if (!chosen_) {
            // Beginning pages of other streams may come first.
            if ((header.flags & kOggFirstPage) == 0) {
                return Step::refused;
            }
            if (!has_magic(body, 1)) {
                return Step::more;
            }
            chosen_ = true;
            serial_ = header.serial;
            sequence_ = header.sequence;
        }
        if (header.serial != serial_) {
            return Step::more;
        }
        // A lost page, or a page that does not carry on the packet as the last one left it,
        // would change the packets the decoder sees.
        if (header.version != 0 || header.sequence != sequence_ || ((header.flags & kOggContinued) != 0) != continued_) {
            return Step::refused;
        }
        ++sequence_;
        for (uint8_t size : lacing) {
            const size_t keep = index_ == 2 ? kMaxSetupBytes : 7;
            const size_t kept = std::min<size_t>(size, keep - std::min(keep, packet_.size()));
            if (index_ == 2 && kept < size) {
                return Step::refused;
            }
            packet_.insert(packet_.end(), body.begin(), body.begin() + static_cast<std::ptrdiff_t>(kept));
            body = body.subspan(size);
            continued_ = size == 255;
            if (!continued_) {
                const Step step = finish_packet();
                if (step != Step::more) {
                    return step;
                }
            }
        }
        return Step::more;
    }

private:
    Step finish_packet() {
        const uint8_t type = static_cast<uint8_t>(2 * index_ + 1);
        if (!has_magic(packet_, type)) {
            return Step::refused;
        }
        if (index_ == 2) {
            return vorbis_codebooks_sound(packet_) ? Step::done : Step::refused;
        }
        ++index_;
        packet_.clear();
        return Step::more;
    }

    bool chosen_ = false;
    uint32_t serial_ = 0;
    uint32_t sequence_ = 0;
    bool continued_ = false;
    int index_ = 0;  // 0 identification, 1 comment, 2 setup
    std::vector<uint8_t> packet_;
};

class PositionKeeper {
public:
    explicit PositionKeeper(skinner::File& file) : file_(file), position_(file.position()) {}
    ~PositionKeeper() { file_.seek(position_); }
    PositionKeeper(const PositionKeeper&) = delete;
    PositionKeeper& operator=(const PositionKeeper&) = delete;

private:
    skinner::File& file_;
    uint32_t position_;
};

}  // namespace

bool vorbis_codebooks_sound(std::span<const uint8_t> setup_packet) {
    if (!has_magic(setup_packet, 5)) {
        return false;
    }
    BitReader bits(setup_packet.subspan(7));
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

bool vorbis_headers_sound(skinner::File& file, uint32_t offset) {
    PositionKeeper keeper(file);
    PageWalker walker(file, offset);
    HeaderPackets packets;
    OggPageHeader header;
    std::span<const uint8_t> page;
    while (walker.next(header, page)) {
        const HeaderPackets::Step step = packets.take(header, page);
        if (step != HeaderPackets::Step::more) {
            return step == HeaderPackets::Step::done;
        }
    }
    return false;
}

}  // namespace audio
