#pragma once
// Where DrawTextW puts each character of one line (DT_SINGLELINE | DT_NOPREFIX) in a DC's font:
// the text shaped in its faces and laid out in the order it is read, so that an edit can put
// its caret, its selection and the pen's taps where the text shows.
#include <string_view>
#include <vector>

#include "platform/Types.h"

namespace platform {

// One UTF-16 unit of the text: the columns it draws, from the line's left edge (a cluster of
// several characters, such as a consonant with its vowel sign, is shared out among them in
// the reading direction; both halves of a surrogate pair have the same place).
struct CharacterPlace {
    int left = 0;
    int right = 0;
    bool right_to_left = false;
    // False inside a cluster of the shaping, a letter of several characters (an extended
    // grapheme cluster) or a surrogate pair: text cut there would break what is drawn.
    bool cluster_start = true;
    // The second half of a surrogate pair: no position stands before it.
    bool pair_second = false;
};

struct Span {
    int left = 0;
    int right = 0;
};

// Sorts the spans left to right and makes those that touch or overlap one.
void join_spans(std::vector<Span>& spans);

// A stretch of columns and whether a selection covers it.
struct Stretch {
    int left = 0;
    int right = 0;
    bool selected = false;
};

// The columns from left to right cut where a selection's spans (left to right, moved by
// origin) begin and end: what an edit draws in the text's colour and what in the selection's.
std::vector<Stretch> stretches(const std::vector<Span>& selected, int origin, int left, int right);

struct LineLayout {
    int width = 0;
    // The text's direction, taken from its first strong character (left to right without one).
    bool right_to_left = false;
    std::vector<CharacterPlace> places;  // one per UTF-16 unit

    int length() const { return static_cast<int>(places.size()); }
    // Where a caret at a position (0 to the length) stands: the text's start and end at the
    // line's edges in the text's direction; between, after the character before it when that
    // character runs in the text's direction, else before the character after it. So each
    // position has a place of its own on both sides of a change of direction.
    int caret_x(int position) const;
    // The cluster's start or the text's end whose caret stands nearest to x (the later one of
    // two as near): a tap before the line's start or past its end goes to the position there.
    int position_at(int x) const;
    // The columns that the characters [from, to) cover, left to right, touching ones joined.
    std::vector<Span> spans(int from, int to) const;
    // The position itself when text may be cut there, else the start of its cluster.
    int cluster_start(int position) const;
};

// False without a DC; the DC's font draws it (the stock font when none is selected).
bool layout_line(HDC dc, std::u16string_view text, LineLayout& layout);

}  // namespace platform
