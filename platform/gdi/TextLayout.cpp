// Carets, taps and selections over a line laid out by the GDI's shaping, and layout_line.
#include "platform/gdi/TextLayout.h"

#include <algorithm>
#include <cstdlib>

#include "platform/gdi/Fonts.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/gdi/Shaping.h"
#include "platform/text/Graphemes.h"

namespace platform {

namespace {

int leading_edge(const CharacterPlace& c) {
    return c.right_to_left ? c.right : c.left;
}

int trailing_edge(const CharacterPlace& c) {
    return c.right_to_left ? c.left : c.right;
}

}  // namespace

void join_spans(std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.left < b.left; });
    std::vector<Span> joined;
    for (const Span& s : spans) {
        if (!joined.empty() && s.left <= joined.back().right) {
            joined.back().right = std::max(joined.back().right, s.right);
        } else {
            joined.push_back(s);
        }
    }
    spans = std::move(joined);
}

std::vector<Stretch> stretches(const std::vector<Span>& selected, int origin, int left, int right) {
    std::vector<Stretch> out;
    int unselected_from = left;
    for (const Span& span : selected) {
        out.push_back({unselected_from, origin + span.left, false});
        out.push_back({origin + span.left, origin + span.right, true});
        unselected_from = std::max(unselected_from, origin + span.right);
    }
    out.push_back({unselected_from, right, false});
    return out;
}

int LineLayout::caret_x(int position) const {
    const int n = length();
    const int p = std::clamp(position, 0, n);
    // The text's two ends stand at the line's edges, so that each end of a run in the other
    // direction, at the start or the end, keeps a place of its own.
    if (p == 0 || p == n) {
        return (p == 0) == right_to_left ? width : 0;
    }
    const CharacterPlace& before = places[size_t(p - 1)];
    if (before.right_to_left == right_to_left) {
        return trailing_edge(before);
    }
    return leading_edge(places[size_t(p)]);
}

int LineLayout::position_at(int x) const {
    int best = 0;
    int best_distance = std::abs(caret_x(0) - x);
    for (int p = 1; p <= length(); ++p) {
        if (p < length() && !places[size_t(p)].cluster_start) {
            continue;
        }
        const int distance = std::abs(caret_x(p) - x);
        if (distance <= best_distance) {
            best = p;
            best_distance = distance;
        }
    }
    return best;
}

std::vector<Span> LineLayout::spans(int from, int to) const {
    std::vector<Span> covered;
    for (int i = std::max(from, 0); i < std::min(to, length()); ++i) {
        const CharacterPlace& c = places[size_t(i)];
        if (!c.pair_second && c.right > c.left) {
            covered.push_back({c.left, c.right});
        }
    }
    join_spans(covered);
    return covered;
}

int LineLayout::cluster_start(int position) const {
    int p = std::clamp(position, 0, length());
    while (p > 0 && p < length() && !places[size_t(p)].cluster_start) {
        --p;
    }
    return p;
}

namespace {

// A cluster of the font's shaping holds within a letter; a letter of several characters holds
// even where the font draws them apart.
void join_graphemes(std::u16string_view text, LineLayout& layout) {
    const std::vector<int> boundaries = grapheme_boundaries(text);
    for (size_t b = 1; b < boundaries.size(); ++b) {
        for (int p = boundaries[b - 1] + 1; p < boundaries[b] && p < layout.length(); ++p) {
            layout.places[size_t(p)].cluster_start = false;
        }
    }
}

}  // namespace

bool layout_line(HDC dc, std::u16string_view text, LineLayout& layout) {
    auto context = gdi::find_dc(dc);
    if (!context) {
        return false;
    }
    std::shared_ptr<gdi::FontFace> face = gdi::face_of(*context);
    if (!face) {
        layout = LineLayout{};
        layout.places.assign(text.size(), CharacterPlace{});
    } else {
        std::lock_guard guard(gdi::font_lock());
        layout = face->shape(text).layout;
    }
    join_graphemes(text, layout);
    return true;
}

}  // namespace platform
