#pragma once
// Extended grapheme clusters of UTF-16 text, what a reader takes for one letter (a letter with
// its marks, a stack of consonants joined by a virama or coeng, an emoji sequence, a flag,
// CR LF), found by ICU's text segmentation and Unicode's conjunct rule for every script's
// linker; and the steps an edit's caret and deletions take over them, shared by every edit.
#include <string_view>
#include <vector>

namespace platform {

// The boundaries between clusters, ascending from 0 to the text's length, both included
// (empty text: just 0). An unpaired surrogate is a character of its own, as U+FFFD would be.
std::vector<int> grapheme_boundaries(std::u16string_view text);

// Whether a grapheme cluster shows as an emoji picture rather than as text: one of Unicode's
// emoji (a sequence, a flag, a keycap, a character whose default is the picture) or one asked
// for as emoji (U+FE0F), unless asked for as text (U+FE0E).
bool is_emoji(std::u16string_view cluster);

// A text's boundaries, asked for the caret's steps.
class GraphemeSteps {
public:
    explicit GraphemeSteps(std::u16string_view text);

    int length() const { return boundaries_.back(); }
    bool is_boundary(int position) const;
    // The boundary at or before the position (clamped to the text): where a caret put inside a
    // cluster stands.
    int floor(int position) const;
    // The boundary at or after the position (clamped to the text).
    int ceil(int position) const;
    // One cluster back or forward from the position, kept within the text.
    int previous(int position) const;
    int next(int position) const;
    // Where Backspace at a boundary deletes from: the last combining mark of the cluster before
    // (an accent, a Thai tone mark, an Indic vowel sign), so a mistyped mark is taken back and
    // its letter stays; otherwise the whole cluster (a letter, an emoji sequence, a flag).
    int backspace_from(int position) const;

private:
    std::u16string_view text_;
    std::vector<int> boundaries_;
};

}  // namespace platform
