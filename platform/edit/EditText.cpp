/*
 * Keeps the text of a single-line edit with its anchor and caret, and cleans text for it.
 * Positions passed to select, move_caret and the word moves are floored to a letter start with
 * GraphemeSteps. replace_selection is the one place the text changes, and both deletes reach it
 * through delete_selection. When nothing is selected, the deletes first widen the selection by one
 * step. Word moves scan UTF-16 units for the spaces is_space knows, then clamp what they find.
 */
#include "platform/edit/EditText.h"

#include <algorithm>

#include "platform/text/Graphemes.h"

namespace platform::edit {

namespace {

bool is_high_surrogate(char16_t c) {
    return c >= 0xD800 && c < 0xDC00;
}

bool is_low_surrogate(char16_t c) {
    return c >= 0xDC00 && c < 0xE000;
}

bool is_space(char16_t c) {
    return c == u' ' || c == u'\t' || c == 0x00A0 || c == 0x3000 || (c >= 0x2000 && c <= 0x200A);
}

}  // namespace

std::u16string single_line(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        // A high half is kept only with the low half right after it, and the two are copied and
        // skipped together. A lone half of either kind is dropped, as is anything below 32, so
        // u"a\nb" gives u"ab".
        if (is_high_surrogate(c)) {
            if (i + 1 < text.size() && is_low_surrogate(text[i + 1])) {
                out.push_back(c);
                out.push_back(text[++i]);
            }
        } else if (c >= 32 && !is_low_surrogate(c)) {
            out.push_back(c);
        }
    }
    return out;
}

std::u16string EditText::selected() const {
    return text_.substr(static_cast<size_t>(start()), static_cast<size_t>(end() - start()));
}

void EditText::assign(std::u16string_view text) {
    text_.assign(text);
    anchor_ = 0;
    caret_ = 0;
}

// Floors position to a letter start with GraphemeSteps. Selection, caret and word positions all
// pass through here.
int EditText::clamp(int position) const {
    return GraphemeSteps(text_).floor(position);
}

void EditText::select(int anchor, int caret) {
    anchor_ = clamp(anchor);
    caret_ = clamp(caret);
}

void EditText::move_caret(int position, bool extend) {
    caret_ = clamp(position);
    if (!extend) {
        anchor_ = caret_;
    }
}

bool EditText::replace_selection(std::u16string_view with) {
    int from = start();
    // Measured before the replace runs: deleting an empty selection with nothing to insert reports
    // no change, though replace still runs on an empty span.
    bool changed = has_selection() || !with.empty();
    text_.replace(static_cast<size_t>(from), static_cast<size_t>(end() - from), with);
    // After what was inserted, even where it became one letter with the marks after it.
    anchor_ = caret_ = GraphemeSteps(text_).ceil(from + static_cast<int>(with.size()));
    return changed;
}

bool EditText::delete_selection() {
    return replace_selection(std::u16string_view());
}

bool EditText::delete_backward() {
    if (!has_selection()) {
        // Widening the empty selection back to backspace_from's position makes delete_selection
        // remove that span and leave the caret where it began.
        anchor_ = GraphemeSteps(text_).backspace_from(caret_);
    }
    return delete_selection();
}

bool EditText::delete_forward() {
    if (!has_selection()) {
        // The anchor goes one letter ahead, so start() stays at the caret and the caret does not
        // move.
        anchor_ = next(caret_);
    }
    return delete_selection();
}

int EditText::previous(int position) const {
    return GraphemeSteps(text_).previous(position);
}

int EditText::next(int position) const {
    return GraphemeSteps(text_).next(position);
}

bool EditText::is_space_at(int index) const {
    return is_space(text_[static_cast<size_t>(index)]);
}

int EditText::word_start_before(int position) const {
    int p = clamp(position);
    // Scanning by UTF-16 unit can stop p inside a cluster; the final clamp floors it back to a
    // letter start.
    while (p > 0 && is_space_at(p - 1)) {
        --p;
    }
    while (p > 0 && !is_space_at(p - 1)) {
        --p;
    }
    return clamp(p);
}

int EditText::word_end_after(int position) const {
    int p = clamp(position);
    while (p < length() && !is_space_at(p)) {
        ++p;
    }
    while (p < length() && is_space_at(p)) {
        ++p;
    }
    return clamp(p);
}

void EditText::select_word_at(int position) {
    int p = clamp(position);
    if (text_.empty()) {
        select(0, 0);
        return;
    }
    // The character under the tap: the one after the position, or the last one at the end.
    int at = p < length() ? p : p - 1;
    int from = at;
    int to = at;
    // For "ab  cd" tapped at 1, from walks back to 0 and word_end_after(1) reaches 4, selecting
    // "ab  " with its spaces.
    if (is_space_at(at)) {
        while (from > 0 && is_space_at(from - 1)) {
            --from;
        }
        while (to < length() && is_space_at(to)) {
            ++to;
        }
    } else {
        while (from > 0 && !is_space_at(from - 1)) {
            --from;
        }
        to = word_end_after(at);
    }
    select(from, to);
}

}  // namespace platform::edit
