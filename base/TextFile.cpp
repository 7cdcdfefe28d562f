/*
 * Reads the rest of an input stream as whole text, telling UTF-16LE (mark FF FE) apart from 8-bit
 * text, and builds UTF-16LE file bytes. read_text_stream limits the count to the bytes left and to
 * max_bytes, then reads the mark and the rest through read_exactly. The two read_text_file_
 * functions convert whichever form it gave into the one asked for.
 */
#include "base/TextFile.h"

#include "base/Strings.h"

namespace skinner {

namespace {

// Exactly n bytes into out, or false (out untouched).
bool read_exactly(InputStream& stream, uint32_t n, std::string& out) {
    std::string bytes(n, '\0');
    uint32_t done = 0;
    while (done < n) {
        uint32_t got = stream.read(bytes.data() + done, n - done);
        if (got == 0 || got > n - done) {
            return false;
        }
        done += got;
    }
    out = std::move(bytes);
    return true;
}

}  // namespace

bool read_text_stream(InputStream& stream, std::string& narrow_text, std::u16string& wide, int32_t max_bytes) {
    uint32_t size = stream.size();
    uint32_t position = stream.position();
    // A position at or past the end leaves nothing to read.
    uint32_t n = position < size ? size - position : 0;
    if (max_bytes < 0) {
        n = 0;
    } else if (static_cast<uint32_t>(max_bytes) < n) {
        n = static_cast<uint32_t>(max_bytes);
    }
    // Fewer than two bytes cannot hold the mark, so any 0 or 1 byte is returned as 8-bit text.
    if (n < 2) {
        std::string bytes;
        if (read_exactly(stream, n, bytes)) {
            narrow_text = std::move(bytes);
        }
        return false;
    }
    std::string mark;
    if (!read_exactly(stream, 2, mark)) {
        return false;
    }
    std::string rest;
    if (!read_exactly(stream, n - 2, rest)) {
        return false;
    }
    if (mark[0] == '\xFF' && mark[1] == '\xFE') {
        // A byte short of a whole unit (a cut file) costs only the character it belonged to.
        std::u16string text(rest.size() / 2, u'\0');
        for (size_t i = 0; i < text.size(); ++i) {
            // Low byte first: bytes 41 00 give u'A'.
            text[i] = static_cast<char16_t>(static_cast<unsigned char>(rest[2 * i]) |
                                            (static_cast<unsigned char>(rest[2 * i + 1]) << 8));
        }
        // With 5 bytes after the mark, 2 units are kept and the fifth byte is lost. If the second
        // unit is a high surrogate, its pair was cut off, so it goes too.
        if (rest.size() % 2 == 1 && !text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
            text.pop_back();
        }
        wide = std::move(text);
        return true;
    }
    // Without the mark, those two bytes are text as well.
    narrow_text = mark + rest;
    return false;
}

std::u16string read_text_file_wide(InputStream& stream, int32_t max_bytes) {
    std::string narrow_text;
    std::u16string wide;
    if (read_text_stream(stream, narrow_text, wide, max_bytes)) {
        return wide;
    }
    widen(narrow_text, wide);
    return wide;
}

std::string read_text_file_narrow(InputStream& stream, int32_t max_bytes) {
    std::string narrow_text;
    std::u16string wide;
    if (read_text_stream(stream, narrow_text, wide, max_bytes)) {
        narrow(wide, narrow_text);
    }
    return narrow_text;
}

std::string utf16_file_bytes(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    bytes.reserve(2 + 2 * text.size());
    for (char16_t unit : text) {
        // The low byte goes first, matching the decoding in read_text_stream.
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

}  // namespace skinner
