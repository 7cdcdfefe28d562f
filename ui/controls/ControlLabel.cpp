/*
 * Breaks a label's text into lines and paints them. wrap_text walks the text once. It tracks the
 * start of the current line and the position just after its last break opportunity, and it closes
 * a line at a line feed, at that position, or before the overflowing character or its cluster.
 * ControlLabelImpl reads its skin properties, and layout_text turns text_ into lines_ and
 * preferred_text_size_. set_text, set_rect and reload_properties each rerun that layout. paint
 * draws lines_ either as one aligned line or as stacked lines inside a clip.
 */
#include "ui/controls/ControlLabel.h"

#include <algorithm>

#include "ui/graphics/Painter.h"

namespace skinner {

namespace {

// Characters at or below the blank (control characters and line feeds included) and the zero-width
// space; a line may break just after one.
bool is_break_opportunity(char16_t c) { return c <= u' ' || c == u'\u200B'; }

}  // namespace

std::vector<std::u16string> wrap_text(std::u16string_view text, int32_t width, const TextWidth& text_width,
                                      const CutPosition& cut) {
    std::vector<std::u16string> lines;
    size_t start = 0;     // first character of the current line
    size_t breakpos = 0;  // just after the last break opportunity
    // Pushes text[start, end) and moves start to next; the two differ only for a line feed, which
    // belongs to no line.
    auto end_line = [&](size_t end, size_t next) {
        lines.emplace_back(text.substr(start, end - start));
        start = next;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\n') {
            end_line(i, i + 1);
            // The new line starts after the line feed, so no break has been seen on it yet.
            breakpos = i + 1;
        } else if (text_width(text.substr(start, i + 1 - start)) > width) {
            // Without a break since the line began, the character begins the next line; one
            // wider than the whole line leaves an empty line above its own.
            if (breakpos != start) {
                // Breaks after the last blank, which stays at the end of the closed line. With
                // 10-pixel characters, width 50 and "ab cd ef", the blank at 5 makes "ab cd " 60
                // wide, so the lines become "ab " and "cd ef".
                end_line(breakpos, breakpos);
            } else {
                // A letter keeps its marks: the line ends before the cluster the character is in.
                const size_t at = cut && i > start ? start + cut(text.substr(start, i + 1 - start), i - start) : i;
                // A cut of 0 would leave the line empty, so the line ends before the overflowing
                // character instead.
                const size_t end = at > start ? at : i;
                end_line(end, end);
            }
            // The new line has no break yet; after a cluster cut breakpos would otherwise lie
            // before start.
            breakpos = start;
        }
        if (is_break_opportunity(c)) {
            breakpos = i + 1;
            // A blank that would begin a line is skipped: with width 20 and "ab cd", the blank
            // overflows, "ab" closes, and the next line starts at "c".
            if (start == i) start = i + 1;
        }
    }
    // The rest always becomes the last line, so an empty text gives one empty line and a trailing
    // line feed gives an empty last line.
    lines.emplace_back(text.substr(start));
    return lines;
}

ControlLabelImpl::ControlLabelImpl(FormBase* form, const std::u16string& name, int32_t kind)
    : Control(form, name, kind) {
    // Labels take no focus.
    set_want_focus(false);
    load_label_properties();
}

ControlLabelImpl::~ControlLabelImpl() = default;

void ControlLabelImpl::load_label_properties() {
    border_min_ = get_point_property(u"BorderMin", Point());
    // Defaults to BorderMin, so a skin that sets only BorderMin gets equal insets on both sides.
    border_max_ = get_point_property(u"BorderMax", border_min_);
    h_alignment_ = h_alignment_of(get_string_property(u"HAlignment", u""));
    v_alignment_ = v_alignment_of(get_string_property(u"VAlignment", u""));
    background_ = get_picture_property(u"Normal", Picture());
    font_ = get_font_property(u"Normal", Font());
    normal_color_ = get_color_property(u"Normal", Color());
    disabled_color_ = get_color_property(u"Disabled", Color());
    // Defaults to the current text, so a reload without a Text property keeps what set_text gave.
    text_ = get_string_property(u"Text", text_);
    wrap_ = get_int_property(u"Wrap", 0) != 0;
    auto_size_ = get_int_property(u"AutoSize", 0) != 0;
    ellipsis_ = get_int_property(u"Ellipsis", 0) != 0;
    // Also runs from the constructor, where the call resolves to this class's layout_text and not
    // to a subclass override.
    layout_text(text_);
}

void ControlLabelImpl::layout_text(const std::u16string& text) {
    // Both borders together; BorderMin (4, 2) and BorderMax (4, 2) give insets (8, 4).
    const Point insets = border_min_ + border_max_;
    if (wrap_) {
        // Wraps to the width inside the borders, measured with the label's font, cutting only at
        // cluster starts from the font's line layout.
        lines_ = wrap_text(
            text, get_size().x - insets.x, [this](std::u16string_view t) { return font_.measure_text(t).x; },
            [this](std::u16string_view line, size_t position) { return size_t(font_.layout_line(line).cluster_start(int(position))); });
    } else {
        // Without wrapping, the whole text, line feeds included, is a single line.
        lines_.assign(1, text);
    }
    // Only AutoSize counts the text; otherwise the preferred size is the insets alone.
    preferred_text_size_ = Point();
    if (auto_size_) {
        for (const std::u16string& line : lines_) {
            const Point extent = font_.measure_text(line);
            // Widest line by the sum of the line heights: lines measuring (40, 12) and (60, 12)
            // with insets (8, 4) give (68, 28).
            preferred_text_size_.x = std::max(preferred_text_size_.x, extent.x);
            preferred_text_size_.y += extent.y;
        }
    }
    preferred_text_size_ = preferred_text_size_ + insets;
}

void ControlLabelImpl::set_text(const std::u16string& text) {
    // An equal text neither lays out nor repaints.
    if (text == text_) return;
    text_ = text;
    layout_text(text_);
    invalidate();
}

void ControlLabelImpl::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    // Wrapping depends on the width, so every resize lays the text out again.
    layout_text(text_);
}

Point ControlLabelImpl::get_preferred_size() { return max_point(Control::get_preferred_size(), preferred_text_size_); }

void ControlLabelImpl::reload_properties() {
    Control::reload_properties();
    // Rereads the label's properties after the base ones, which also lays the text out again.
    load_label_properties();
}

bool ControlLabelImpl::hit_test(Point) { return false; }

void ControlLabelImpl::paint(Painter& painter, Point clip_origin, Point clip_size) {
    // Background first, then the text, then the base painting over both.
    background_.draw(painter, get_position(), get_size());
    const Color color = is_enabled() ? normal_color_ : disabled_color_;
    // A single line is placed by the font's own alignment; several lines are stacked here.
    if (lines_.size() == 1) {
        paint_one_line(painter, color);
    } else {
        paint_lines(painter, color);
    }
    Control::paint(painter, clip_origin, clip_size);
}

void ControlLabelImpl::paint_one_line(Painter& painter, Color color) {
    Point at = get_position() + border_min_;
    Point extent = get_size() - border_min_ - border_max_;
    if (v_alignment_ == VAlignment::VCENTER) {
        // Centred in the band between the smaller of the two insets, not only the text area.
        const int32_t m = std::min(border_min_.y, border_max_.y);
        // With BorderMin.y 4 and BorderMax.y 10, m is 4: the band starts at the control's top and
        // ends 6 above its bottom.
        at.y -= m;
        extent.y += 2 * m;
    }
    if (ellipsis_) {
        font_.draw_text_ellipsis(painter, color, lines_[0], at, extent, int(h_alignment_), int(v_alignment_));
    } else {
        font_.draw_text(painter, color, lines_[0], at, extent, int(h_alignment_), int(v_alignment_));
    }
}

void ControlLabelImpl::paint_lines(Painter& painter, Color color) {
    // Lines that overflow are clipped to the control's rectangle; pop_clip at the end restores the
    // painter.
    painter.push_clip(get_position(), get_size());
    std::vector<int32_t> heights;
    int32_t total = 0;
    for (const std::u16string& line : lines_) {
        heights.push_back(font_.measure_text(line).y);
        total += heights.back();
    }
    const int32_t height = get_size().y;
    int32_t top = 0;
    if (v_alignment_ == VAlignment::TOP) {
        top = border_min_.y;
    } else if (v_alignment_ == VAlignment::BOTTOM) {
        // Can be above the top inset, or negative, when the lines are taller than the control; the
        // clip hides what lies outside.
        top = height - border_max_.y - total;
    } else {
        // Centred in the inner height but never above the top inset; height 100, insets 5 and 5
        // and lines totalling 60 give top 20.
        top = border_min_.y + std::max(0, (height - border_min_.y - border_max_.y - total) / 2);
    }
    const int32_t width = get_size().x - border_min_.x - border_max_.x;
    for (size_t i = 0; i < lines_.size(); ++i) {
        const int32_t h = heights[i];
        const Point at(get_position().x + border_min_.x, get_position().y + top);
        // True when another line of this height would pass the control's bottom edge, the bottom
        // inset not counted; with height 100 and 20-pixel lines, the line at top 70 is the last
        // drawn.
        const bool last_that_fits = top + 2 * h > height;
        if (last_that_fits && ellipsis_ && i + 1 < lines_.size()) {
            // With lines still hidden below, this one gets an ellipsis character appended and is
            // drawn shortened to fit.
            font_.draw_text_ellipsis(painter, color, lines_[i] + u'\u2026', at, {width, h}, int(h_alignment_), int(VAlignment::TOP));
        } else {
            font_.draw_text(painter, color, lines_[i], at, {width, h}, int(h_alignment_), int(VAlignment::TOP));
        }
        // No line after this one is drawn.
        if (last_that_fits) break;
        top += h;
    }
    painter.pop_clip();
}

}  // namespace skinner
