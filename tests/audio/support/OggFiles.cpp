/*
 * Takes Ogg Vorbis files apart with libogg's sync and stream layers and puts them together again.
 * ogg_pages finds each page's span, and page_at wraps a span as an ogg_page that points into the
 * caller's bytes, so libogg's checksum setter and direct header writes change the file in place.
 * with_granules_shifted edits granule positions page by page. with_setup_header pulls out the
 * three header packets, edits the third, lays them on fresh pages and renumbers the pages copied
 * after them. The bit helpers read and write least significant bit first, and setup_codebooks_end
 * walks the codebook layout so that with_codebook_added can splice a book in after the last one.
 */
#include "tests/audio/support/OggFiles.h"

#include <ogg/ogg.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace fixtures {

namespace {

// The page aliases bytes rather than copying them, so it stays valid only while the vector is not
// reallocated, and any write through header or body changes bytes itself.
ogg_page page_at(std::vector<uint8_t>& bytes, const OggPageSpan& span) {
    ogg_page page{};
    page.header = bytes.data() + span.at;
    page.header_len = static_cast<long>(span.header_size);
    page.body = page.header + span.header_size;
    page.body_len = static_cast<long>(span.body_size);
    return page;
}

void append_page(std::vector<uint8_t>& out, const ogg_page& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Points at the caller's bytes without copying; packet 0 is flagged as the beginning of the
// stream, and header packets carry granule position 0.
ogg_packet packet_of(std::vector<uint8_t>& bytes, long number) {
    ogg_packet packet{};
    packet.packet = bytes.data();
    packet.bytes = static_cast<long>(bytes.size());
    packet.b_o_s = number == 0 ? 1 : 0;
    packet.granulepos = 0;
    packet.packetno = number;
    return packet;
}

}  // namespace

std::vector<OggPageSpan> ogg_pages(const std::vector<uint8_t>& bytes) {
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, static_cast<long>(bytes.size()));
    std::memcpy(buffer, bytes.data(), bytes.size());
    ogg_sync_wrote(&sync, static_cast<long>(bytes.size()));
    std::vector<OggPageSpan> pages;
    size_t at = 0;
    ogg_page page;
    // pageseek returns a page's length when it finds one, a negative count of skipped bytes when
    // it has to resync, and 0 when the buffer is used up; at advances by the size either way, so
    // spans keep file offsets. With 10 junk bytes before a 4096-byte page, step is -10, then 4096,
    // and the span starts at 10.
    for (long step; (step = ogg_sync_pageseek(&sync, &page)) != 0;) {
        if (step > 0) {
            pages.push_back({at, static_cast<size_t>(page.header_len), static_cast<size_t>(page.body_len)});
        }
        at += static_cast<size_t>(step > 0 ? step : -step);
    }
    ogg_sync_clear(&sync);
    return pages;
}

void set_ogg_checksum(std::vector<uint8_t>& bytes, const OggPageSpan& span) {
    ogg_page page = page_at(bytes, span);
    ogg_page_checksum_set(&page);
}

std::vector<uint8_t> with_granules_shifted(std::vector<uint8_t> bytes, int64_t by) {
    int packets = 0;
    for (const OggPageSpan& span : ogg_pages(bytes)) {
        ogg_page page = page_at(bytes, span);
        // Tested before this page's packets are added: a page counts as a header page when fewer
        // than three packets ended before it. With pages ending 1, 2 and then more packets, the
        // second page (1 before it) is a header page and the third (3 before it) is not.
        const bool header = packets < 3;
        packets += ogg_page_packets(&page);
        const int64_t granule = ogg_page_granulepos(&page);
        if (header || granule == -1) continue;
        // The granule position sits at header bytes 6 to 13, little-endian; the sum is written
        // through an unsigned cast, so a negative result is stored in two's complement.
        for (int b = 0; b < 8; ++b) page.header[6 + b] = static_cast<uint8_t>(static_cast<uint64_t>(granule + by) >> (8 * b));
        ogg_page_checksum_set(&page);
    }
    return bytes;
}

std::vector<uint8_t> with_setup_header(const std::vector<uint8_t>& file, const PacketEdit& edit) {
    std::vector<uint8_t> bytes = file;
    const std::vector<OggPageSpan> pages = ogg_pages(bytes);
    if (pages.empty()) {
        return {};
    }
    ogg_stream_state in;
    ogg_page first = page_at(bytes, pages[0]);
    // Only pages with the first page's serial number feed this stream, so packets of any other
    // interleaved stream are left out.
    ogg_stream_init(&in, ogg_page_serialno(&first));
    std::vector<std::vector<uint8_t>> headers;
    size_t used = 0;  // pages that hold the headers
    ogg_packet packet;
    while (headers.size() < 3 && used < pages.size()) {
        ogg_page page = page_at(bytes, pages[used++]);
        ogg_stream_pagein(&in, &page);
        // Takes complete packets as they become available; packets are copied into headers, so
        // clearing the stream state later leaves them intact.
        while (headers.size() < 3 && ogg_stream_packetout(&in, &packet) == 1) {
            headers.emplace_back(packet.packet, packet.packet + packet.bytes);
        }
    }
    // The audio must start on a page of its own, as the encoders lay it out.
    const bool alone = headers.size() == 3 && ogg_stream_packetout(&in, &packet) == 0;
    ogg_stream_clear(&in);
    if (!alone) {
        return {};
    }
    headers[2] = edit(headers[2]);

    std::vector<uint8_t> out;
    ogg_stream_state stream;
    ogg_stream_init(&stream, ogg_page_serialno(&first));
    for (long i = 0; i < 3; ++i) {
        ogg_packet header = packet_of(headers[static_cast<size_t>(i)], i);
        ogg_stream_packetin(&stream, &header);
    }
    ogg_page page;
    uint32_t sequence = 0;
    // Flushing forces every buffered header packet onto pages, so the copied audio pages begin on
    // a page of their own; sequence counts the pages written, which start at 0.
    while (ogg_stream_flush(&stream, &page) != 0) {
        append_page(out, page);
        ++sequence;
    }
    ogg_stream_clear(&stream);
    for (size_t i = used; i < pages.size(); ++i, ++sequence) {
        OggPageSpan moved{out.size(), pages[i].header_size, pages[i].body_size};
        out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(pages[i].at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(pages[i].at + pages[i].size()));
        // Page sequence number at header bytes 18 to 21, little-endian, continued from the new
        // header pages, whose count may differ from the old; the checksum is then recomputed in
        // place.
        for (int b = 0; b < 4; ++b) out[moved.at + 18 + static_cast<size_t>(b)] = static_cast<uint8_t>(sequence >> (8 * b));
        set_ogg_checksum(out, moved);
    }
    return out;
}

uint32_t packet_bits(const std::vector<uint8_t>& bytes, size_t bit, int n) {
    uint32_t value = 0;
    // Bit i of the result is bit (bit % 8) of byte bit / 8. For bytes {0x06}, bit 1 and n 2 the
    // result is 3; the caller keeps bit + n within the packet.
    for (int i = 0; i < n; ++i, ++bit) value |= static_cast<uint32_t>((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    return value;
}

BitWriter& BitWriter::put(uint64_t value, int bits) {
    for (int i = 0; i < bits; ++i, ++bit_) {
        // A zero byte is appended each time bit_ reaches a byte boundary; put(5, 3) on an empty
        // writer leaves byte 0x05 and bit_ 3.
        if (bit_ % 8 == 0) bytes_.push_back(0);
        bytes_.back() |= static_cast<uint8_t>(((value >> i) & 1) << (bit_ % 8));
    }
    return *this;
}

BitWriter& BitWriter::lengths(const std::vector<int>& lengths) {
    // A single unused entry makes the whole table sparse, so every entry then gets a used flag;
    // each used length is stored as length minus one in 5 bits. For {2, 0, 3}: flag 1, then 1 and
    // 1, then 0, then 1 and 2.
    const bool sparse = std::find(lengths.begin(), lengths.end(), 0) != lengths.end();
    put(sparse ? 1 : 0, 1);
    for (int l : lengths) {
        if (sparse) put(l != 0 ? 1 : 0, 1);
        if (l != 0) put(static_cast<uint64_t>(l - 1), 5);
    }
    return *this;
}

BitWriter& BitWriter::copy(const std::vector<uint8_t>& bytes, size_t bit, size_t n) {
    // Copies one bit at a time, so the source may start at any bit offset and the copy packs right
    // after whatever was written before.
    for (size_t i = 0; i < n; ++i) put(packet_bits(bytes, bit + i, 1), 1);
    return *this;
}

size_t setup_codebooks_end(const std::vector<uint8_t>& setup) {
    const size_t total = setup.size() * 8;
    // Codebooks start after the packet type byte and six-byte signature, at the 8-bit codebook
    // count (stored as count minus one).
    size_t bit = 7 * 8;
    auto read = [&](int n) {
        // A read past the end yields 0 but still advances bit, so an overrun shows up as bit >
        // total, which ends the loops and makes the result 0.
        const uint32_t value = bit + static_cast<size_t>(n) <= total ? packet_bits(setup, bit, n) : 0;
        bit += static_cast<size_t>(n);
        return value;
    };
    const uint32_t books = read(8) + 1;
    for (uint32_t book = 0; book < books && bit <= total; ++book) {
        // Each codebook starts with the 24-bit sync pattern; anything else means the layout is not
        // understood, so 0 is returned.
        if (read(24) != 0x564342) return 0;
        const uint32_t dimensions = read(16);
        const uint32_t entries = read(24);
        if (read(1) == 0) {
            const bool sparse = read(1) != 0;
            for (uint32_t entry = 0; entry < entries && bit <= total; ++entry) {
                if (!sparse || read(1) != 0) read(5);
            }
        } else {
            read(5);
            // Ordered lengths come as runs: each run's count is read with as many bits as the
            // entries still left need; with 5 entries left that is bit_width(5) = 3 bits.
            for (uint32_t entry = 0; entry < entries && bit <= total;) entry += read(std::bit_width(entries - entry));
        }
        const uint32_t lookup = read(4);
        if (lookup == 0) continue;
        read(32);
        read(32);
        const uint32_t value_bits = read(4) + 1;
        read(1);
        uint64_t values = uint64_t{entries} * dimensions;
        // Lookup type 1 stores only the largest r with r to the power dimensions at most entries,
        // for example 3 for 81 entries in 4 dimensions, since 4^4 = 256; power stops multiplying
        // once it passes entries, so it cannot overflow. Other lookup types store entries times
        // dimensions values.
        if (lookup == 1) {
            auto power = [&](uint64_t r) {
                uint64_t p = 1;
                for (uint32_t d = 0; d < dimensions && p <= entries; ++d) p *= r;
                return p;
            };
            values = 0;
            while (dimensions > 0 && power(values + 1) <= entries) ++values;
        }
        bit += values * value_bits;
    }
    return bit <= total ? bit : 0;
}

std::vector<uint8_t> with_codebook_added(const std::vector<uint8_t>& setup, const BitWriter& book) {
    const size_t end = setup_codebooks_end(setup);
    if (end == 0) return {};
    BitWriter out;
    // The count byte is rewritten one higher, then the existing books, the new book's bits and the
    // rest of the packet follow, so everything after the insertion shifts by book.bit_count() bits
    // and the last byte is padded with zeros.
    out.copy(setup, 0, 7 * 8).put(packet_bits(setup, 7 * 8, 8) + 1, 8).copy(setup, 8 * 8, end - 8 * 8);
    out.copy(book.bytes(), 0, book.bit_count());
    return out.copy(setup, end, setup.size() * 8 - end).bytes();
}

}  // namespace fixtures
