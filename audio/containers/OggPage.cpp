#include "audio/containers/OggPage.h"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace audio {

namespace {

constexpr uint32_t kPolynomial = 0x04C11DB7;
constexpr uint32_t kHeaderSize = 27;
constexpr uint32_t kChecksumAt = 22;

// x^n modulo the polynomial, as the carry-less folding of the checksum needs it.
uint32_t x_power(int n) {
    uint32_t r = 1;
    for (int i = 0; i < n; ++i) {
        r = r & 0x80000000u ? (r << 1) ^ kPolynomial : r << 1;
    }
    return r;
}

struct ChecksumTables {
    ChecksumTables() {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t r = i << 24;
            for (int bit = 0; bit < 8; ++bit) {
                r = r & 0x80000000u ? (r << 1) ^ kPolynomial : r << 1;
            }
            bytes[i] = r;
        }
    }
    std::array<uint32_t, 256> bytes{};
    // Folding 128 bits forward by 512 bits (four blocks at a time) and by 128: each half of a
    // block times x to the distance plus 64 (its high half) or the distance (its low half).
    const int64_t fold512_high = x_power(512 + 64);
    const int64_t fold512_low = x_power(512);
    const int64_t fold128_high = x_power(128 + 64);
    const int64_t fold128_low = x_power(128);
};

const ChecksumTables& checksum_tables() {
    static const ChecksumTables tables;
    return tables;
}

uint32_t checksum_bytewise(uint32_t crc, const uint8_t* bytes, size_t size) {
    const std::array<uint32_t, 256>& table = checksum_tables().bytes;
    for (size_t i = 0; i < size; ++i) {
        crc = (crc << 8) ^ table[(crc >> 24) ^ bytes[i]];
    }
    return crc;
}

#if defined(__x86_64__)
#define VANTREL_CLMUL __attribute__((target("pclmul,ssse3")))

// 16 bytes as a polynomial, the first byte's highest bit its highest term.
VANTREL_CLMUL inline __m128i load_block(const uint8_t* at) {
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

VANTREL_CLMUL inline __m128i fold(__m128i block, __m128i by, __m128i next) {
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(block, by, 0x11), _mm_clmulepi64_si128(block, by, 0x00)), next);
}

// The data folded, 64 bytes at a time, into 16 bytes of the same checksum, which the bytewise
// table then finishes with the bytes left over. At least 64 bytes.
VANTREL_CLMUL uint32_t checksum_folded(const uint8_t* bytes, size_t size) {
    const ChecksumTables& tables = checksum_tables();
    const __m128i by512 = _mm_set_epi64x(tables.fold512_high, tables.fold512_low);
    const __m128i by128 = _mm_set_epi64x(tables.fold128_high, tables.fold128_low);
    __m128i a = load_block(bytes);
    __m128i b = load_block(bytes + 16);
    __m128i c = load_block(bytes + 32);
    __m128i d = load_block(bytes + 48);
    size_t at = 64;
    for (; size - at >= 64; at += 64) {
        a = fold(a, by512, load_block(bytes + at));
        b = fold(b, by512, load_block(bytes + at + 16));
        c = fold(c, by512, load_block(bytes + at + 32));
        d = fold(d, by512, load_block(bytes + at + 48));
    }
    __m128i folded = fold(fold(fold(a, by128, b), by128, c), by128, d);
    for (; size - at >= 16; at += 16) {
        folded = fold(folded, by128, load_block(bytes + at));
    }
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    uint8_t block[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_shuffle_epi8(folded, reverse));
    return checksum_bytewise(checksum_bytewise(0, block, sizeof block), bytes + at, size - at);
}

bool can_fold() {
    static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
    return supported;
}
#endif

}  // namespace

uint32_t ogg_checksum(const uint8_t* bytes, size_t size) {
#if defined(__x86_64__)
    if (size >= 64 && can_fold()) {
        return checksum_folded(bytes, size);
    }
#endif
    return checksum_bytewise(0, bytes, size);
}

OggPageReader::OggPageReader(skinner::File& file, uint32_t begin, uint32_t end, uint32_t chunk)
    : file_(file), end_(end), chunk_(std::max<uint32_t>(chunk, 1)), buffer_start_(begin) {}

bool OggPageReader::buffered(uint32_t n) {
    if (fill_ - at_ >= n) {
        return true;
    }
    // What is not yet used goes to the front, and more is read after it.
    if (at_ > 0 && fill_ > at_) {
        std::memmove(buffer_.data(), buffer_.data() + at_, fill_ - at_);
    }
    buffer_start_ += at_;
    fill_ -= at_;
    at_ = 0;
    const uint32_t from = buffer_start_ + fill_;
    const uint32_t left = end_ > from ? end_ - from : 0;
    const uint32_t wanted = std::min(left, std::max(chunk_, n - fill_));
    if (wanted < n - fill_ || !file_.seek(from)) {
        return false;  // as libogg, which waits for the rest of a page that never comes
    }
    if (buffer_.size() < fill_ + wanted) {
        buffer_.resize(fill_ + wanted);
    }
    fill_ += file_.read(buffer_.data() + fill_, wanted);
    return fill_ >= n;
}

uint32_t OggPageReader::next_candidate() const {
    const void* found = fill_ - at_ > 1 ? std::memchr(buffer_.data() + at_ + 1, 'O', fill_ - at_ - 1) : nullptr;
    return found != nullptr ? static_cast<uint32_t>(static_cast<const uint8_t*>(found) - buffer_.data()) : fill_;
}

bool OggPageReader::next(ogg_page& page, uint32_t& offset, uint32_t max_gap) {
    uint32_t gap = 0;
    for (;;) {
        if (!buffered(kHeaderSize)) {
            return false;
        }
        if (std::memcmp(buffer_.data() + at_, "OggS", 4) == 0) {
            const uint32_t header = kHeaderSize + buffer_[at_ + kHeaderSize - 1];
            if (!buffered(header)) {
                return false;
            }
            uint32_t body = 0;
            for (uint32_t i = kHeaderSize; i < header; ++i) {
                body += buffer_[at_ + i];
            }
            if (!buffered(header + body)) {
                return false;
            }
            uint8_t* bytes = buffer_.data() + at_;
            uint8_t stated[4];
            std::memcpy(stated, bytes + kChecksumAt, 4);
            std::memset(bytes + kChecksumAt, 0, 4);
            const uint32_t sum = ogg_checksum(bytes, header + body);
            std::memcpy(bytes + kChecksumAt, stated, 4);
            if (sum == (uint32_t{stated[0]} | uint32_t{stated[1]} << 8 | uint32_t{stated[2]} << 16 | uint32_t{stated[3]} << 24)) {
                page.header = bytes;
                page.header_len = static_cast<long>(header);
                page.body = bytes + header;
                page.body_len = static_cast<long>(body);
                offset = buffer_start_ + at_;
                at_ += header + body;
                return true;
            }
        }
        // Bytes that are not a page, or a page whose checksum is false: on at the next letter
        // that may begin a capture pattern.
        const uint32_t next = next_candidate();
        gap += next - at_;
        at_ = next;
        if (gap > max_gap) {
            return false;
        }
    }
}

OggPacketStream::OggPacketStream(int serial) { ogg_stream_init(&state_, serial); }

OggPacketStream::~OggPacketStream() { ogg_stream_clear(&state_); }

bool OggPacketStream::add(ogg_page& page) { return ogg_stream_pagein(&state_, &page) == 0; }

void OggPacketStream::reset() { ogg_stream_reset(&state_); }

int OggPacketStream::next(ogg_packet& packet) { return ogg_stream_packetout(&state_, &packet); }

}  // namespace audio
