#include "platform/text/Graphemes.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>

#include <algorithm>
#include <cstdio>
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
    return out;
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
