#pragma once
// SV8 Musepack streams as bytes, for tests and the fuzzer: their packets, and the stream header's
// fields rewritten with its checksum made right again, so that changed values reach the decoder.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace musepack_bytes {

struct Packet {
    size_t at = 0;      // the key's offset
    size_t header = 0;  // the key and size bytes
    size_t size = 0;    // the whole packet, as stated
    char key[2] = {0, 0};
    bool is(const char* name) const { return key[0] == name[0] && key[1] == name[1]; }
};

// The packets after the stream's magic ("MPCK" at the start), while each lies whole in the bytes.
inline std::vector<Packet> packets_of(const uint8_t* data, size_t size) {
    std::vector<Packet> packets;
    if (size < 4 || std::memcmp(data, "MPCK", 4) != 0) {
        return packets;
    }
    size_t at = 4;
    while (at + 3 <= size) {
        Packet p;
        p.at = at;
        p.key[0] = static_cast<char>(data[at]);
        p.key[1] = static_cast<char>(data[at + 1]);
        size_t i = at + 2;
        uint64_t stated = 0;
        do {
            if (i >= size || i - at > 10) {
                return packets;
            }
            stated = stated << 7 | (data[i] & 0x7F);
        } while (data[i++] & 0x80);
        p.header = i - at;
        if (stated < p.header || stated > size - at) {
            return packets;
        }
        p.size = static_cast<size_t>(stated);
        packets.push_back(p);
        at += p.size;
    }
    return packets;
}

inline uint32_t crc32(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc >> 1) ^ (0xEDB88320 & (0u - (crc & 1)));
        }
    }
    return ~crc;
}

// The stream header packet ("SH") holds a checksum of the rest of its body in its first 4 bytes.
inline void fix_header_checksum(uint8_t* data, size_t size) {
    for (const Packet& p : packets_of(data, size)) {
        if (p.is("SH") && p.size >= p.header + 4) {
            uint8_t* body = data + p.at + p.header;
            const uint32_t crc = crc32(body + 4, p.size - p.header - 4);
            for (int i = 0; i < 4; ++i) body[i] = static_cast<uint8_t>(crc >> (24 - 8 * i));
            return;
        }
    }
}

inline std::vector<uint8_t> size_bytes(uint64_t value) {
    std::vector<uint8_t> out{static_cast<uint8_t>(value & 0x7F)};
    while (value >>= 7) out.insert(out.begin(), static_cast<uint8_t>(0x80 | (value & 0x7F)));
    return out;
}

// The stream with the header's sample count and beginning silence replaced. The header packet
// grows or shrinks with them, and everything after it moves.
inline std::vector<uint8_t> with_header_counts(const std::vector<uint8_t>& stream, uint64_t samples, uint64_t silence) {
    for (const Packet& p : packets_of(stream.data(), stream.size())) {
        if (!p.is("SH")) {
            continue;
        }
        // Body: checksum (4), version (1), samples, silence, then the format's bytes.
        const size_t end = p.at + p.size;
        size_t at = p.at + p.header + 5;
        int fields = 0;
        while (fields < 2 && at < end) {
            fields += (stream[at++] & 0x80) ? 0 : 1;
        }
        if (fields < 2) {
            return stream;  // a header too short for its counts
        }
        std::vector<uint8_t> body(stream.begin() + static_cast<std::ptrdiff_t>(p.at + p.header),
                                  stream.begin() + static_cast<std::ptrdiff_t>(p.at + p.header + 5));
        for (uint64_t v : {samples, silence}) {
            const std::vector<uint8_t> b = size_bytes(v);
            body.insert(body.end(), b.begin(), b.end());
        }
        body.insert(body.end(), stream.begin() + static_cast<std::ptrdiff_t>(at),
                    stream.begin() + static_cast<std::ptrdiff_t>(p.at + p.size));
        std::vector<uint8_t> out(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(p.at));
        out.push_back('S');
        out.push_back('H');
        size_t header = 3;
        while (size_bytes(body.size() + header).size() + 2 > header) ++header;
        const std::vector<uint8_t> stated = size_bytes(body.size() + header);
        out.insert(out.end(), stated.begin(), stated.end());
        out.insert(out.end(), body.begin(), body.end());
        out.insert(out.end(), stream.begin() + static_cast<std::ptrdiff_t>(p.at + p.size), stream.end());
        fix_header_checksum(out.data(), out.size());
        return out;
    }
    return stream;
}

}  // namespace musepack_bytes
