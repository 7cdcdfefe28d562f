// Laying out a line: bidirectional levels (FriBidi), runs by face, level and script, shaping
// each run (the font's RunShaper), visual order of the runs, and each character's place.
#include "platform/gdi/Shaping.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>
#include <map>

#include "platform/kernel/Unicode.h"
#include "platform/text/Graphemes.h"

namespace platform::gdi {

namespace {

struct CodePoint {
    char32_t c = 0;
    size_t unit = 0;
    size_t units = 1;
};

std::vector<CodePoint> code_points_of(std::u16string_view text) {
    std::vector<CodePoint> out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        char32_t c = code_point_at(text, i, units);
        out.push_back({c, i, units});
        i += units;
    }
    return out;
}

// Below the Hebrew block no character runs right to left or changes the direction of others.
bool may_run_right_to_left(std::u16string_view text) {
    return std::any_of(text.begin(), text.end(), [](char16_t u) { return u >= 0x0590; });
}

// The embedding level of each character (odd: right to left); whether the text runs right to
// left, by its first strong character.
bool levels_of(const std::vector<CodePoint>& points, bool mixed, std::vector<int>& levels) {
    levels.assign(points.size(), 0);
    if (!mixed || points.empty()) {
        return false;
    }
    const auto n = static_cast<FriBidiStrIndex>(points.size());
    std::vector<FriBidiChar> chars(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        chars[i] = points[i].c;
    }
    std::vector<FriBidiCharType> types(points.size());
    std::vector<FriBidiBracketType> brackets(points.size());
    std::vector<FriBidiLevel> resolved(points.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    fribidi_get_bracket_types(chars.data(), n, types.data(), brackets.data());
    FriBidiParType base = FRIBIDI_PAR_ON;
    if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), n, &base, resolved.data()) == 0) {
        return false;
    }
    // Resets the white space at the line's end to the text's own level.
    if (fribidi_reorder_line(0, types.data(), n, 0, base, resolved.data(), nullptr, nullptr) == 0) {
        return false;
    }
    for (size_t i = 0; i < points.size(); ++i) {
        levels[i] = resolved[i];
    }
    return FRIBIDI_IS_RTL(base) != 0;
}

// The grapheme clusters of a line, as [first, end) indices of its code points. Below U+0300
// every character stands alone (CR LF, the one pair, takes no face's glyph).
std::vector<std::pair<size_t, size_t>> clusters_of(std::u16string_view line, const std::vector<CodePoint>& points) {
    std::vector<std::pair<size_t, size_t>> out;
    out.reserve(points.size());
    if (std::all_of(line.begin(), line.end(), [](char16_t u) { return u < 0x0300; })) {
        for (size_t i = 0; i < points.size(); ++i) {
            out.emplace_back(i, i + 1);
        }
        return out;
    }
    const std::vector<int> boundaries = grapheme_boundaries(line);
    size_t next = 1;
    for (size_t i = 0; i < points.size();) {
        while (next < boundaries.size() && size_t(boundaries[next]) <= points[i].unit) {
            ++next;
        }
        const size_t unit_end = next < boundaries.size() ? size_t(boundaries[next]) : line.size();
        size_t end = i + 1;
        while (end < points.size() && points[end].unit < unit_end) {
            ++end;
        }
        out.emplace_back(i, end);
        i = end;
    }
    return out;
}

std::u16string_view text_of(std::u16string_view line, const std::vector<CodePoint>& points, std::pair<size_t, size_t> cluster) {
    const size_t from = points[cluster.first].unit;
    const size_t to = cluster.second < points.size() ? points[cluster.second].unit : line.size();
    return line.substr(from, to - from);
}

// Each character's script, with characters common to all scripts (spaces, digits,
// punctuation) and marks taking the script of the text around them; an emoji sequence keeps
// the common script, whatever text is around it, to be shaped as emoji.
std::vector<uint32_t> scripts_of(std::u16string_view line, const std::vector<CodePoint>& points,
                                 const std::vector<std::pair<size_t, size_t>>& clusters) {
    hb_unicode_funcs_t* unicode = hb_unicode_funcs_get_default();
    std::vector<bool> emoji(points.size(), false);
    for (const auto& cluster : clusters) {
        // Alone, a character below U+0300 (a digit, ©) is text; as emoji it takes U+FE0F.
        if (points[cluster.first].c >= 0x0300 || cluster.second - cluster.first > 1) {
            if (is_emoji(text_of(line, points, cluster))) {
                std::fill(emoji.begin() + ptrdiff_t(cluster.first), emoji.begin() + ptrdiff_t(cluster.second), true);
            }
        }
    }
    std::vector<uint32_t> scripts(points.size(), HB_SCRIPT_COMMON);
    uint32_t last = HB_SCRIPT_INVALID;
    for (size_t i = 0; i < points.size(); ++i) {
        if (emoji[i]) {
            continue;
        }
        hb_script_t s = hb_unicode_script(unicode, points[i].c);
        bool real = s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN;
        if (real) {
            if (last == HB_SCRIPT_INVALID) {
                // The characters before the first of a script take it.
                for (size_t k = 0; k < i; ++k) {
                    scripts[k] = emoji[k] ? scripts[k] : uint32_t(s);
                }
            }
            last = s;
        }
        if (last == HB_SCRIPT_INVALID) {
            continue;
        }
        scripts[i] = last;
    }
    return scripts;
}

// The face of each character, chosen a grapheme cluster at a time so that a sequence (an emoji
// with its joiners and modifiers, a flag) is shaped in one face.
std::vector<int> faces_of(std::u16string_view line, const std::vector<CodePoint>& points,
                          const std::vector<std::pair<size_t, size_t>>& clusters, RunShaper& shaper) {
    std::vector<int> faces;
    faces.reserve(points.size());
    for (const auto& cluster : clusters) {
        shaper.faces_for(text_of(line, points, cluster), faces.empty() ? -1 : faces.back(), faces);
    }
    return faces;
}

std::vector<TextRun> runs_of(std::u16string_view line, const std::vector<CodePoint>& points, const std::vector<int>& levels,
                             RunShaper& shaper) {
    const std::vector<std::pair<size_t, size_t>> clusters = clusters_of(line, points);
    std::vector<uint32_t> scripts = scripts_of(line, points, clusters);
    std::vector<int> faces = faces_of(line, points, clusters, shaper);
    std::vector<TextRun> runs;
    for (size_t i = 0; i < points.size(); ++i) {
        const int face = faces[i];
        if (!runs.empty()) {
            TextRun& last = runs.back();
            if (last.face == face && last.level == levels[i] && last.script == scripts[i]) {
                last.count += points[i].units;
                continue;
            }
        }
        runs.push_back({points[i].unit, points[i].units, face, levels[i], scripts[i]});
    }
    return runs;
}

// The runs left to right: from the highest level down to the lowest odd one, each stretch of
// runs at that level or above is turned round (a run's own glyphs come in visual order).
std::vector<size_t> visual_order(const std::vector<TextRun>& runs) {
    std::vector<size_t> order(runs.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    int highest = 0;
    int lowest_odd = 1 << 8;
    for (const TextRun& r : runs) {
        highest = std::max(highest, r.level);
        if (r.level & 1) {
            lowest_odd = std::min(lowest_odd, r.level);
        }
    }
    for (int level = highest; level >= lowest_odd; --level) {
        for (size_t i = 0; i < order.size();) {
            if (runs[order[i]].level < level) {
                ++i;
                continue;
            }
            size_t end = i;
            while (end < order.size() && runs[order[end]].level >= level) {
                ++end;
            }
            std::reverse(order.begin() + static_cast<ptrdiff_t>(i), order.begin() + static_cast<ptrdiff_t>(end));
            i = end;
        }
    }
    return order;
}

// Gives the units of one run their places: each cluster's columns are shared out among its
// characters in the run's direction.
void place_run(std::u16string_view line, const TextRun& run, const std::vector<RunGlyph>& glyphs, const std::vector<int>& pens,
               std::vector<CharacterPlace>& places) {
    std::map<int, Span> clusters;
    for (size_t k = 0; k < glyphs.size(); ++k) {
        int left = pens[k];
        int right = pens[k] + std::max(0, glyphs[k].advance);
        auto [it, added] = clusters.try_emplace(glyphs[k].cluster, Span{left, right});
        if (!added) {
            it->second.left = std::min(it->second.left, left);
            it->second.right = std::max(it->second.right, right);
        }
    }
    const int run_end = static_cast<int>(run.offset + run.count);
    for (auto it = clusters.begin(); it != clusters.end(); ++it) {
        auto next = std::next(it);
        const int from = std::max(it->first, static_cast<int>(run.offset));
        const int to = next == clusters.end() ? run_end : std::min(next->first, run_end);
        std::vector<std::pair<int, int>> characters;  // unit and units of each character
        for (int u = from; u < to;) {
            size_t units = 1;
            code_point_at(line, static_cast<size_t>(u), units);
            characters.emplace_back(u, static_cast<int>(units));
            u += static_cast<int>(units);
        }
        const Span span = it->second;
        const int n = static_cast<int>(characters.size());
        const int width = span.right - span.left;
        for (int k = 0; k < n; ++k) {
            int a = span.left + width * k / n;
            int b = span.left + width * (k + 1) / n;
            if (run.right_to_left()) {
                a = span.right - width * (k + 1) / n;
                b = span.right - width * k / n;
            }
            for (int u = 0; u < characters[size_t(k)].second; ++u) {
                CharacterPlace& p = places[size_t(characters[size_t(k)].first + u)];
                p.left = a;
                p.right = b;
                p.right_to_left = run.right_to_left();
                p.cluster_start = k == 0 && u == 0;
                p.pair_second = u > 0;
            }
        }
    }
    // A unit before the run's first cluster (a shaper that reports none for it) takes no room.
    const int start_x = glyphs.empty() ? 0 : pens.front();
    const int first = clusters.empty() ? run_end : std::max(clusters.begin()->first, static_cast<int>(run.offset));
    for (int u = static_cast<int>(run.offset); u < first; ++u) {
        places[size_t(u)] = CharacterPlace{start_x, start_x, run.right_to_left(), u == static_cast<int>(run.offset)};
    }
}

}  // namespace

ShapedLine shape_line(std::u16string_view line, RunShaper& shaper) {
    ShapedLine shaped;
    LineLayout& layout = shaped.layout;
    layout.places.assign(line.size(), CharacterPlace{});
    std::vector<CodePoint> points = code_points_of(line);
    std::vector<int> levels;
    layout.right_to_left = levels_of(points, may_run_right_to_left(line), levels);
    std::vector<TextRun> runs = runs_of(line, points, levels, shaper);

    int pen = 0;
    std::vector<RunGlyph> glyphs;
    std::vector<int> pens;
    for (size_t index : visual_order(runs)) {
        const TextRun& run = runs[index];
        glyphs.clear();
        shaper.shape_run(line, run, glyphs);
        pens.clear();
        for (const RunGlyph& g : glyphs) {
            pens.push_back(pen);
            if (g.image) {
                shaped.glyphs.push_back({g.image, pen + g.x_offset, g.y_offset});
            }
            pen += g.advance;
        }
        place_run(line, run, glyphs, pens, layout.places);
    }
    layout.width = pen;
    return shaped;
}

}  // namespace platform::gdi
