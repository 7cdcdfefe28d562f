#include "platform/text/Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <memory>

#include "platform/kernel/Unicode.h"

namespace platform {

namespace {

struct BreakIteratorClose {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

// Without ICU's rules (never expected) each character stands alone, a surrogate pair whole.
std::vector<int> code_point_boundaries(std::u16string_view text) {
    std::vector<int> out{0};
    size_t units = 0;
    for (size_t i = 0; i < text.size(); i += units) {
        code_point_at(text, i, units);
        out.push_back(static_cast<int>(i + units));
    }
    return out;
}

// Below U+0300 nothing joins a character but LF to its CR, so plain text (every label and most
// names, laid out at each paint) needs no break iterator.
bool is_plain(std::u16string_view text) {
    return std::all_of(text.begin(), text.end(), [](char16_t u) { return u < 0x0300; });
}

std::vector<int> plain_boundaries(std::u16string_view text) {
    std::vector<int> out{0};
    out.reserve(text.size() + 1);
    for (size_t i = 1; i <= text.size(); ++i) {
        if (i == text.size() || text[i - 1] != u'\r' || text[i] != u'\n') {
            out.push_back(static_cast<int>(i));
        }
    }
    return out;
}

// Unicode's conjunct rule, for every script whose linker its current version names (ICU here
// knows only the six Indic viramas): a consonant, then marks among which a linker (a virama,
// the Khmer coeng, the Myanmar virama, ...), holds the next consonant in one letter, a stack.
constexpr char32_t kLinkers[] = {
    0x094D, 0x09CD, 0x0ACD, 0x0B4D, 0x0C4D, 0x0D4D, 0x1039, 0x17D2, 0x1A60, 0x1B44,
    0x1BAB, 0xA9C0, 0xAAF6, 0x10A3F, 0x11133, 0x113D0, 0x1193E, 0x11A47, 0x11A99, 0x11F42,
};

struct Range {
    char32_t first;
    char32_t last;
};

// The consonants a linker joins (Indic_Conjunct_Break=Consonant), ascending.
constexpr Range kConsonants[] = {
    {0x0915, 0x0939}, {0x0958, 0x095F}, {0x0978, 0x097F}, {0x0995, 0x09A8}, {0x09AA, 0x09B0},
    {0x09B2, 0x09B2}, {0x09B6, 0x09B9}, {0x09DC, 0x09DD}, {0x09DF, 0x09DF}, {0x09F0, 0x09F1},
    {0x0A95, 0x0AA8}, {0x0AAA, 0x0AB0}, {0x0AB2, 0x0AB3}, {0x0AB5, 0x0AB9}, {0x0AF9, 0x0AF9},
    {0x0B15, 0x0B28}, {0x0B2A, 0x0B30}, {0x0B32, 0x0B33}, {0x0B35, 0x0B39}, {0x0B5C, 0x0B5D},
    {0x0B5F, 0x0B5F}, {0x0B71, 0x0B71}, {0x0C15, 0x0C28}, {0x0C2A, 0x0C39}, {0x0C58, 0x0C5A},
    {0x0D15, 0x0D3A}, {0x1000, 0x102A}, {0x103F, 0x103F}, {0x1050, 0x1055}, {0x105A, 0x105D},
    {0x1061, 0x1061}, {0x1065, 0x1066}, {0x106E, 0x1070}, {0x1075, 0x1081}, {0x108E, 0x108E},
    {0x1780, 0x17B3}, {0x1A20, 0x1A54}, {0x1B0B, 0x1B0C}, {0x1B13, 0x1B33}, {0x1B45, 0x1B4C},
    {0x1B83, 0x1BA0}, {0x1BAE, 0x1BAF}, {0x1BBB, 0x1BBD}, {0xA989, 0xA98B}, {0xA98F, 0xA9B2},
    {0xA9E0, 0xA9E4}, {0xA9E7, 0xA9EF}, {0xA9FA, 0xA9FE}, {0xAA60, 0xAA6F}, {0xAA71, 0xAA73},
    {0xAA7A, 0xAA7A}, {0xAA7E, 0xAA7F}, {0xAAE0, 0xAAEA}, {0xABC0, 0xABDA}, {0x10A00, 0x10A00},
    {0x10A10, 0x10A13}, {0x10A15, 0x10A17}, {0x10A19, 0x10A35}, {0x11103, 0x11126}, {0x11144, 0x11144},
    {0x11147, 0x11147}, {0x11380, 0x11389}, {0x1138B, 0x1138B}, {0x1138E, 0x1138E}, {0x11390, 0x113B5},
    {0x11900, 0x11906}, {0x11909, 0x11909}, {0x1190C, 0x11913}, {0x11915, 0x11916}, {0x11918, 0x1192F},
    {0x11A00, 0x11A00}, {0x11A0B, 0x11A32}, {0x11A50, 0x11A50}, {0x11A5C, 0x11A83}, {0x11F04, 0x11F10},
    {0x11F12, 0x11F33},
};

bool is_linker(char32_t c) {
    return std::find(std::begin(kLinkers), std::end(kLinkers), c) != std::end(kLinkers);
}

bool is_conjunct_consonant(char32_t c) {
    auto after = std::upper_bound(std::begin(kConsonants), std::end(kConsonants), c,
                                  [](char32_t v, const Range& r) { return v < r.first; });
    return after != std::begin(kConsonants) && c <= std::prev(after)->last;
}

// A mark that may stand between a linker and its consonants; a non-joiner breaks the stack.
bool is_conjunct_extend(char32_t c) {
    const int type = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_GRAPHEME_CLUSTER_BREAK);
    return (type == U_GCB_EXTEND || type == U_GCB_ZWJ) && c != 0x200C;
}

// Takes out the boundaries inside stacks.
void join_stacks(std::u16string_view text, std::vector<int>& boundaries) {
    std::vector<int> inside;
    enum { None, Consonant, Linked } state = None;
    size_t units = 1;
    for (size_t i = 0; i < text.size(); i += units) {
        const char32_t c = code_point_at(text, i, units);
        if (is_conjunct_consonant(c)) {
            if (state == Linked) {
                inside.push_back(static_cast<int>(i));
            }
            state = Consonant;
        } else if (state != None && is_linker(c)) {
            state = Linked;
        } else if (state == None || !is_conjunct_extend(c)) {
            state = None;
        }
    }
    if (inside.empty()) {
        return;
    }
    std::vector<int> kept;
    kept.reserve(boundaries.size());
    std::set_difference(boundaries.begin(), boundaries.end(), inside.begin(), inside.end(), std::back_inserter(kept));
    boundaries = std::move(kept);
}

// A mark that Backspace may take off its letter alone: not a variation selector, which would
// change how an emoji shows rather than take back what was typed.
bool is_removable_mark(char32_t c) {
    const int8_t type = u_charType(static_cast<UChar32>(c));
    return (type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK) &&
           !u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_VARIATION_SELECTOR);
}

}  // namespace

std::vector<int> grapheme_boundaries(std::u16string_view text) {
    if (is_plain(text)) {
        return plain_boundaries(text);
    }
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, BreakIteratorClose> iterator(
        ubrk_open(UBRK_CHARACTER, "", text.data(), static_cast<int32_t>(text.size()), &status));
    if (U_FAILURE(status) || !iterator) {
        std::fprintf(stderr, "platform: no grapheme break rules (%s); characters stand alone\n", u_errorName(status));
        return code_point_boundaries(text);
    }
    std::vector<int> out;
    for (int32_t at = ubrk_first(iterator.get()); at != UBRK_DONE; at = ubrk_next(iterator.get())) {
        out.push_back(at);
    }
    join_stacks(text, out);
    return out;
}

bool is_emoji(std::u16string_view cluster) {
    if (cluster.empty() || cluster.find(u'\uFE0E') != std::u16string_view::npos) {
        return false;
    }
    size_t units = 1;
    const char32_t first = code_point_at(cluster, 0, units);
    return u_stringHasBinaryProperty(reinterpret_cast<const UChar*>(cluster.data()), int32_t(cluster.size()), UCHAR_RGI_EMOJI) ||
           u_hasBinaryProperty(UChar32(first), UCHAR_EMOJI_PRESENTATION) || cluster.find(u'\uFE0F') != std::u16string_view::npos;
}

GraphemeSteps::GraphemeSteps(std::u16string_view text) : text_(text), boundaries_(grapheme_boundaries(text)) {}

bool GraphemeSteps::is_boundary(int position) const {
    return std::binary_search(boundaries_.begin(), boundaries_.end(), position);
}

int GraphemeSteps::floor(int position) const {
    auto after = std::upper_bound(boundaries_.begin(), boundaries_.end(), std::clamp(position, 0, length()));
    return *std::prev(after);
}

int GraphemeSteps::ceil(int position) const {
    return *std::lower_bound(boundaries_.begin(), boundaries_.end(), std::clamp(position, 0, length()));
}

int GraphemeSteps::previous(int position) const {
    return floor(ceil(position) - 1);
}

int GraphemeSteps::next(int position) const {
    return ceil(floor(position) + 1);
}

int GraphemeSteps::backspace_from(int position) const {
    const int end = floor(position);
    const int start = previous(end);
    if (text_.substr(size_t(start), size_t(end - start)).find(u'\u200D') != std::u16string_view::npos) {
        return start;  // an emoji sequence goes whole, never left ending in a joiner
    }
    char32_t last = 0;
    int last_from = start;
    size_t units = 0;
    for (size_t i = size_t(start); i < size_t(end); i += units) {
        last = code_point_at(text_, i, units);
        last_from = static_cast<int>(i);
    }
    if (last_from > start && is_removable_mark(last)) {
        return last_from;
    }
    return start;
}

}  // namespace platform
