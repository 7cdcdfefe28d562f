// Text: SetTextColor, SetBkMode and DrawTextW, anti-aliased glyphs blended onto the DC.
#include <algorithm>
#include <vector>

#include "platform/gdi/Fonts.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/GdiObjects.h"
#include "platform/kernel/Core.h"

using namespace platform::gdi;

namespace {

// One line of text as drawn, with the units that a prefix '&' underlines.
struct Line {
    std::u16string text;
    // Indices into text, which has its prefix ampersands already stripped, so "&File" gives text
    // "File" and marked {0}.
    std::vector<size_t> marked;
};

// Splits the text into lines (CR, LF, CR LF and LF CR each end one) unless single_line,
// and strips prefix ampersands ("&&" is one '&') unless no_prefix.
std::vector<Line> lines_of(const WCHAR* text, size_t length, bool single_line, bool no_prefix) {
    std::vector<Line> lines;
    // Empty text yields no lines at all, so DT_CALCRECT reports a height of 0 and nothing is
    // drawn.
    if (length == 0) {
        return lines;
    }
    lines.emplace_back();
    bool mark_next = false;
    for (size_t i = 0; i < length; ++i) {
        char16_t c = text[i];
        if (!single_line && (c == u'\r' || c == u'\n')) {
            // Only two different break characters pair up, so "a\r\n\nb" gives the lines "a", ""
            // and "b", while "\r\r" gives two breaks.
            if (i + 1 < length && (text[i + 1] == u'\r' || text[i + 1] == u'\n') && text[i + 1] != c) {
                ++i;
            }
            lines.emplace_back();
            // A lone '&' just before a break marks nothing on the new line.
            mark_next = false;
            continue;
        }
        if (!no_prefix && c == u'&') {
            // The first '&' of "&&" is skipped and the second is kept as a literal that carries no
            // mark of its own.
            if (i + 1 < length && text[i + 1] == u'&') {
                ++i;
            } else {
                mark_next = true;
                continue;
            }
        }
        if (mark_next) {
            lines.back().marked.push_back(lines.back().text.size());
        }
        lines.back().text.push_back(c);
        mark_next = false;
    }
    return lines;
}

// Per channel, the text colour is mixed over the pixel by coverage a with rounding, and the
// pixel's top byte is kept; with c=255, d=0 and a=128 the result is (32640+127)/255 = 128.
uint32_t blend(uint32_t dest, uint32_t color, uint32_t a) {
    uint32_t out = dest & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        uint32_t d = (dest >> shift) & 0xFF;
        uint32_t c = (color >> shift) & 0xFF;
        out |= ((c * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// A premultiplied colour (0xAARRGGBB) over a pixel, which keeps its own top byte.
uint32_t over(uint32_t dest, uint32_t colour) {
    const uint32_t a = colour >> 24;
    if (a == 255) {
        return (dest & 0xFF000000) | (colour & 0xFFFFFF);
    }
    uint32_t out = dest & 0xFF000000;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t d = (dest >> shift) & 0xFF;
        const uint32_t c = (colour >> shift) & 0xFF;
        // The pixel is scaled by the remaining alpha and added to the premultiplied channel,
        // clamped at 255; with a=128, c=100 and d=200 the result is 100 + (25400+127)/255 = 200.
        out |= std::min(255u, c + (d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

class TextPainter {
public:
    TextPainter(const Canvas& canvas, const RECT& clip, uint32_t color) : canvas_(canvas), clip_(clip), color_(color) {}

    void fill(RECT r, uint32_t color) {
        // Fills are limited to the painter's clip, which DrawTextW has already narrowed to the
        // text rectangle.
        r = intersect(r, clip_);
        if (is_empty(r)) {
            return;
        }
        row_.assign(size_t(r.right - r.left), color);
        for (int y = r.top; y < r.bottom; ++y) {
            write_row(canvas_, r.left, y, int(row_.size()), row_.data());
        }
    }

    void glyph(const Glyph& g, int x, int y) {
        // box is the part of the glyph, in canvas pixels, that lies inside the clip.
        RECT box = intersect(clip_, RECT{x, y, x + g.width, y + g.height});
        if (is_empty(box)) {
            return;
        }
        int n = box.right - box.left;
        row_.resize(size_t(n));
        for (int py = box.top; py < box.bottom; ++py) {
            // This is the index of the first visible pixel of this glyph row: for a glyph 10 wide
            // at x=5 clipped at left 8, row 2 starts at 2*10 + 3 = 23.
            const size_t first = size_t(py - y) * size_t(g.width) + size_t(box.left - x);
            read_row(canvas_, box.left, py, n, row_.data());
            if (!g.colours.empty()) {
                // A colour glyph brings its own colours, whatever the text's.
                for (int i = 0; i < n; ++i) {
                    const uint32_t c = g.colours[first + size_t(i)];
                    // Fully transparent colour pixels leave the canvas untouched.
                    if (c >> 24 != 0) {
                        row_[size_t(i)] = over(row_[size_t(i)], c);
                    }
                }
                write_row(canvas_, box.left, py, n, row_.data());
                continue;
            }
            const uint8_t* coverage = g.coverage.data() + first;
            for (int i = 0; i < n; ++i) {
                uint32_t a = coverage[i];
                // Full coverage writes the text colour directly, keeping the pixel's top byte and
                // skipping the blend.
                if (a == 255) {
                    row_[size_t(i)] = (row_[size_t(i)] & 0xFF000000) | color_;
                } else if (a != 0) {
                    row_[size_t(i)] = blend(row_[size_t(i)], color_, a);
                }
            }
            write_row(canvas_, box.left, py, n, row_.data());
        }
    }

    void underline(int x, int y, int width) { fill(RECT{x, y, x + width, y + 1}, color_); }

private:
    Canvas canvas_;
    RECT clip_;
    uint32_t color_;
    std::vector<uint32_t> row_;
};

// Converts a COLORREF (red in the low byte) to the canvas's XRGB order, so RGB(1,2,3) becomes
// 0x010203. colorref_of is its inverse.
uint32_t xrgb_of(COLORREF c) {
    return (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
}

COLORREF colorref_of(uint32_t rgb) {
    return RGB(BYTE(rgb >> 16), BYTE(rgb >> 8), BYTE(rgb));
}

// DT_TOP and DT_LEFT are zero, so they always pass this mask.
constexpr UINT kSupportedFormat = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM | DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX;

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF color) {
    auto context = find_dc(dc);
    if (!context) {
        SetLastError(ERROR_INVALID_HANDLE);
        return CLR_INVALID;
    }
    COLORREF previous = colorref_of(context->text_rgb);
    context->text_rgb = xrgb_of(color);
    return previous;
}

int SetBkMode(HDC dc, int mode) {
    auto context = find_dc(dc);
    if (!context || (mode != TRANSPARENT && mode != OPAQUE)) {
        SetLastError(context ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    int previous = context->background_mode;
    context->background_mode = mode;
    return previous;
}

int DrawTextW(HDC dc, LPCWSTR text, int count, RECT* rect, UINT format) {
    // Unknown flags are rejected before the DC handle is even looked up.
    if (format & ~kSupportedFormat) {
        report("DrawTextW: unsupported format flags");
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto context = find_dc(dc);
    if (!context || !rect || (!text && count != 0)) {
        SetLastError(context ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
        return 0;
    }
    // A negative count means the text ends at its first NUL.
    size_t length = count >= 0 ? size_t(count) : std::char_traits<char16_t>::length(text);
    std::shared_ptr<FontFace> face = face_of(*context);
    // Without any face the call fails with 0 and sets no error code.
    if (!face) {
        return 0;
    }
    // The lock stays held for the whole call because shape() returns a reference that only lasts
    // until its next call, and the glyph images belong to the face.
    std::lock_guard guard(font_lock());
    const FontMetrics& m = face->metrics();
    int line_height = m.ascent + m.descent;
    bool single_line = format & DT_SINGLELINE;
    std::vector<Line> lines = lines_of(text, length, single_line, format & DT_NOPREFIX);
    // With ascent 12 and descent 4, three lines give a total height of 48.
    int total_height = int(lines.size()) * line_height;

    if (format & DT_CALCRECT) {
        int widest = 0;
        for (const Line& line : lines) {
            widest = std::max(widest, face->shape(line.text).layout.width);
        }
        // Only right and bottom change; the alignment flags play no part in the measured
        // rectangle.
        rect->right = rect->left + widest;
        rect->bottom = rect->top + total_height;
        return total_height;
    }

    RECT clip = intersect(effective_clip(*context), *rect);
    TextPainter painter(canvas_of(*context), clip, context->text_rgb);
    int box_width = rect->right - rect->left;
    int box_height = rect->bottom - rect->top;
    int result = total_height;
    for (size_t i = 0; i < lines.size(); ++i) {
        const ShapedLine& shaped = face->shape(lines[i].text);
        int width = shaped.layout.width;
        int x = rect->left;
        if (format & DT_CENTER) {
            x = rect->left + (box_width - width) / 2;
        } else if (format & DT_RIGHT) {
            x = rect->right - width;
        }
        int y = rect->top + int(i) * line_height;
        if (single_line && (format & DT_VCENTER)) {
            y = rect->top + (box_height - line_height) / 2;
            result = y - rect->top + line_height;
        } else if (single_line && (format & DT_BOTTOM)) {
            y = rect->bottom - line_height;
            result = y - rect->top + line_height;
        }
        // The opaque background covers only the line's laid-out width, not the whole rectangle.
        if (context->background_mode == OPAQUE) {
            painter.fill(RECT{x, y, x + width, y + line_height}, context->background_rgb);
        }
        int baseline = y + m.ascent;
        // The underline sits one row below the baseline when the descent leaves room for it,
        // otherwise on the baseline row.
        int underline_y = baseline + (m.descent > 1 ? 1 : 0);
        for (const PlacedGlyph& g : shaped.glyphs) {
            // Both g.y and the image's top count upwards, so they are subtracted from the baseline
            // row to get the glyph's top row on the canvas.
            painter.glyph(*g.image, x + g.x + g.image->left, baseline - g.y - g.image->top);
        }
        for (size_t unit : lines[i].marked) {
            // places is indexed by UTF-16 unit of the stripped line, which is the same indexing
            // that marked uses.
            const platform::CharacterPlace& place = shaped.layout.places[unit];
            painter.underline(x + place.left, underline_y, place.right - place.left);
        }
        // A font's own underline runs under the full shaped width of every line.
        if (m.underline) {
            painter.underline(x, underline_y, width);
        }
    }
    return result;
}
