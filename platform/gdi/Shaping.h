#pragma once
// A line of text laid out as it is read: split into runs of one face, one direction and one
// script (the direction from the Unicode bidirectional algorithm), each run shaped by its face,
// the runs put in visual order, and every character given its place.
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/gdi/TextLayout.h"

namespace platform::gdi {

struct Glyph;

// A stretch of a line, in UTF-16 units, that one face shapes in one direction and script.
struct TextRun {
    size_t offset = 0;
    size_t count = 0;
    int face = 0;
    int level = 0;  // odd: right to left
    uint32_t script = 0;  // an ISO 15924 tag
    bool right_to_left() const { return (level & 1) != 0; }
};

// A shaped glyph in visual order, in whole pixels: cluster is the unit index (in the line) of
// the first character it draws; offsets move it from the pen, y upwards.
struct RunGlyph {
    const Glyph* image = nullptr;
    int cluster = 0;
    int advance = 0;
    int x_offset = 0;
    int y_offset = 0;
};

// What a font offers the layout: the faces for each grapheme cluster and the shaping of a run.
class RunShaper {
public:
    virtual ~RunShaper() = default;
    // Appends the face (0 for the chosen one) of each character of one grapheme cluster (a
    // letter with its marks, an emoji sequence), one face for them all where one has them all;
    // previous is the face of the character before the cluster, or -1.
    virtual void faces_for(std::u16string_view cluster, int previous, std::vector<int>& faces) = 0;
    // Appends the glyphs of line[run.offset, run.offset + run.count) in visual order.
    virtual void shape_run(std::u16string_view line, const TextRun& run, std::vector<RunGlyph>& out) = 0;
};

struct PlacedGlyph {
    const Glyph* image = nullptr;
    int x = 0;  // the pen position with the glyph's offset, from the line's left edge
    int y = 0;  // upwards from the baseline
};

struct ShapedLine {
    std::vector<PlacedGlyph> glyphs;  // left to right
    LineLayout layout;
};

ShapedLine shape_line(std::u16string_view line, RunShaper& shaper);

}  // namespace platform::gdi
