/*
 * Converts between UTF-16 text and UTF-8 bytes through two shared loops. encode_utf8 walks code
 * points and hands each unpaired surrogate to a callback. decode_utf8 checks each UTF-8 sequence
 * and hands each rejected lead byte to a callback. The public functions differ only in those
 * callbacks: U+FFFD for plain text, or U+DC80-U+DCFF for host-name bytes. host_name_from_utf16
 * reverses the latter and then decodes the result again to check the round trip. A one-unit case
 * fold backs equal_ignoring_case.
 */
#include "platform/kernel/Unicode.h"

namespace platform {

namespace {

constexpr char32_t replacement = 0xFFFD;

// Callers pass no surrogates and nothing above 0x10FFFF; e.g. U+00E9 becomes 0xC3 (0xC0|3) and
// 0xA9 (0x80|0x29).
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

void append_utf16(std::u16string& out, char32_t c) {
    if (c < 0x10000) {
        out += static_cast<char16_t>(c);
    } else {
        // e.g. U+1F600 less 0x10000 is 0xF600, which gives 0xD83D and 0xDE00.
        c -= 0x10000;
        out += static_cast<char16_t>(0xD800 | (c >> 10));
        out += static_cast<char16_t>(0xDC00 | (c & 0x3FF));
    }
}

bool is_surrogate(char32_t c) {
    return c >= 0xD800 && c < 0xE000;
}

// The stand-ins of host-name bytes that are not UTF-8 (never ASCII).
constexpr char16_t stand_in_base = 0xDC00;
// Only U+DC80-U+DCFF: bytes below 0x80 always decode as ASCII, so U+DC00-U+DC7F never comes from a
// name.
bool is_stand_in(char16_t c) {
    return c >= stand_in_base + 0x80 && c <= stand_in_base + 0xFF;
}

// UTF-16 to UTF-8; each unpaired surrogate is given to `unpaired` (out, unit), and a false
// from it ends the conversion with false.
template <typename Unpaired>
bool encode_utf8(std::u16string_view text, std::string& out, Unpaired unpaired) {
    out.reserve(text.size());
    size_t units = 0;
    for (size_t i = 0; i < text.size(); i += units) {
        const char32_t c = code_point_at(text, i, units);
        if (!is_surrogate(c)) {
            append_utf8(out, c);
        } else if (!unpaired(out, text[i])) {
            return false;
        }
    }
    return true;
}

// UTF-8 to UTF-16; each byte outside a valid sequence becomes the unit `invalid` (byte) gives.
template <typename Invalid>
std::u16string decode_utf8(std::string_view text, Invalid invalid) {
    // The smallest code point each length may encode; below it is an overlong form, e.g. C0 80
    // decoding to 0.
    static constexpr char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        // extra counts the continuation bytes the lead announces; 4 marks a stray continuation
        // byte (10xxxxxx) or a lead of 0xF8 and above.
        size_t extra = lead < 0x80 ? 0 : (lead >> 5) == 0x6 ? 1 : (lead >> 4) == 0xE ? 2 : (lead >> 3) == 0x1E ? 3 : 4;
        // Also rejects a sequence cut short by the end: with 2 bytes left, a lead needing 2 more
        // has extra 2.
        if (extra == 4 || extra >= text.size() - i) {
            // Only the lead is consumed, so each following byte is judged again as a lead of its
            // own.
            out += invalid(lead);
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? lead : extra == 1 ? (lead & 0x1F) : extra == 2 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = true;
        for (size_t k = 1; k <= extra; ++k) {
            unsigned char next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                valid = false;
                break;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Also rejects F4 90 80 80 (0x110000) and ED A0 80, which encodes the surrogate 0xD800.
        if (!valid || c < minimum[extra] || c > 0x10FFFF || is_surrogate(c)) {
            out += invalid(lead);
            ++i;
            continue;
        }
        append_utf16(out, c);
        i += extra + 1;
    }
    return out;
}

}  // namespace

char32_t code_point_at(std::u16string_view text, size_t index, size_t& units) {
    char32_t c = text[index];
    units = 1;
    // Only a high unit followed by a low one pairs; e.g. D83D DE00 gives 0x10000 + 0xF400 + 0x200
    // = 0x1F600.
    if (c >= 0xD800 && c < 0xDC00 && index + 1 < text.size() && text[index + 1] >= 0xDC00 && text[index + 1] < 0xE000) {
        c = 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[index + 1]) - 0xDC00);
        units = 2;
    }
    return c;
}

std::string utf8_from_utf16(std::u16string_view text) {
    std::string out;
    encode_utf8(text, out, [](std::string& to, char16_t) {
        append_utf8(to, replacement);
        return true;
    });
    return out;
}

std::u16string utf16_from_utf8(std::string_view text) {
    return decode_utf8(text, [](unsigned char) { return static_cast<char16_t>(replacement); });
}

std::u16string utf16_from_host_name(std::string_view name) {
    // e.g. the lone byte 0xE9 becomes U+DCE9, and host_name_from_utf16 turns it back into 0xE9.
    return decode_utf8(name, [](unsigned char byte) { return static_cast<char16_t>(stand_in_base + byte); });
}

bool host_name_from_utf16(std::u16string_view text, std::string& name) {
    std::string bytes;
    const bool encoded = encode_utf8(text, bytes, [](std::string& to, char16_t unit) {
        if (!is_stand_in(unit)) {
            return false;
        }
        to += static_cast<char>(unit - stand_in_base);
        return true;
    });
    // Stand-ins whose bytes form valid UTF-8 would name the file of another text.
    if (!encoded || utf16_from_host_name(bytes) != text) {
        return false;
    }
    name = std::move(bytes);
    return true;
}

std::u16string shown_text(std::u16string_view text) {
    std::u16string out(text);
    size_t units = 0;
    for (size_t i = 0; i < out.size(); i += units) {
        if (is_surrogate(code_point_at(out, i, units))) {
            // Only the unit at i is replaced; a valid pair has units 2 and is stepped over whole.
            out[i] = static_cast<char16_t>(replacement);
        }
    }
    return out;
}

char16_t fold_case(char16_t c) {
    if (c < 0x80) {
        return c >= 'A' && c <= 'Z' ? static_cast<char16_t>(c + 32) : c;
    }
    // Latin-1 capitals map 32 up, skipping U+00D7, which has no lower case.
    if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<char16_t>(c + 32);
    }
    if (c >= 0x100 && c <= 0x17F) {
        // Latin Extended-A pairs upper/lower at even/odd, except where the pairing shifts.
        if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) {
            // In these two runs capitals sit at odd points; e.g. U+0139 gives U+013A.
            return (c & 1) ? static_cast<char16_t>(c + 1) : c;
        }
        if (c == 0x178) {
            return 0xFF;
        }
        // These are left as they are rather than paired by parity.
        if (c == 0x130 || c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) {
            return c;
        }
        // Elsewhere capitals are even: U+0100 gives U+0101, and U+0101 stays.
        return (c & 1) ? c : static_cast<char16_t>(c + 1);
    }
    // Greek capitals map 32 up; U+03A2 is unassigned and left alone.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) {
        return static_cast<char16_t>(c + 32);
    }
    if (c >= 0x410 && c <= 0x42F) {
        return static_cast<char16_t>(c + 32);
    }
    if (c >= 0x400 && c <= 0x40F) {
        // U+0400-U+040F map 80 up to U+0450-U+045F.
        return static_cast<char16_t>(c + 80);
    }
    return c;
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
    // Folding maps one unit to one unit, so lengths must match; surrogates fold to themselves and
    // compare exactly.
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (fold_case(a[i]) != fold_case(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace platform
