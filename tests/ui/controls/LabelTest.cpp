// The label: line breaking, the size it asks for, and where its lines are drawn (centred in
// the band between its insets, shortened with an ellipsis), compared against the font drawing
// the same text in the expected rectangle.
#include <gtest/gtest.h>

#include "tests/ui/controls/support/ControlsSkin.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlLabel.h"
#include "ui/controls/ControlPicture.h"
#include "ui/graphics/Painter.h"

using namespace skinner;
using controls_test::Canvas;
using controls_test::TestForm;
using controls_test::properties;

namespace {

// Ten pixels a character; 'W' is fifty, a zero-width space nothing.
int32_t fixed_width(std::u16string_view text) {
    // Fixed widths let break positions be worked out by hand. For example, "one two " measures 8 *
    // 10 = 80.
    int32_t w = 0;
    for (char16_t c : text) w += c == u'W' ? 50 : c == u'\u200B' ? 0 : 10;
    return w;
}

}  // namespace

TEST(LabelWrap, BreaksAtTheLastOpportunityBeforeTheLineOverflows) {
    struct Case {
        const char* what;
        std::u16string text;
        int32_t width;
        std::vector<std::u16string> lines;
    };
    // Worked example for the first case: "one two " is 80, exactly the width. Adding the "t" of
    // "three" would make 90, so "three" moves to the next line. For "abcdefg" at 30, three
    // characters fit on each line.
    const Case cases[] = {
        {"two words and their blank fit, the third does not", u"one two three", 80, {u"one two ", u"three"}},
        {"a blank that would start a line is dropped", u"one  two", 40, {u"one ", u"two"}},
        {"a line feed ends a line", u"ab\ncd", 100, {u"ab", u"cd"}},
        {"a text ending in a line feed ends in an empty line", u"ab\n", 100, {u"ab", u""}},
        {"a word longer than the line breaks where it overflows", u"abcdefg", 30, {u"abc", u"def", u"g"}},
        {"a zero-width space is a break opportunity", u"abc\u200Bdef", 40, {u"abc\u200B", u"def"}},
        {"a character wider than the line that starts one has an empty line above its own", u"W", 30, {u"", u"W"}},
        {"... also after a line feed", u"a\nW", 30, {u"a", u"", u"W"}},
        {"... but after other characters it only sits alone", u"aWb", 30, {u"a", u"W", u"b"}},
        {"an empty text is one empty line", u"", 30, {u""}},
        {"everything fits", u"one two", 70, {u"one two"}},
    };
    for (const Case& c : cases) {
        // wrap_text takes the measuring function as an argument, so these cases need no font.
        EXPECT_EQ(wrap_text(c.text, c.width, fixed_width), c.lines) << c.what;
    }
    // Without a font every text measures 0: only line feeds break.
    EXPECT_EQ(wrap_text(u"a b c\nd", 0, [](std::u16string_view) { return 0; }),
              (std::vector<std::u16string>{u"a b c", u"d"}));
}

TEST(Label, WrapsToItsWidthLessTheInsetsAndRelaysOutWhenResized) {
    TestForm form;
    // lblWrap's lines are checked against a width of 100, the label's width in the skin.
    ControlLabelImpl label(&form, u"lblWrap", 0);
    const Font font = properties().get_font(u"FormControls", u"lblWrap", u"Normal", Font());
    label.set_text(u"one two three four");
    const size_t lines_at_100 = label.get_lines().size();
    EXPECT_GE(lines_at_100, 2u);
    for (const std::u16string& line : label.get_lines()) EXPECT_LE(font.measure_text(line).x, 100) << "fits";
    // After the resize to 400 wide, get_lines already holds the new layout without another
    // set_text.
    label.set_rect(label.get_position(), {400, 40});
    EXPECT_EQ(label.get_lines(), std::vector<std::u16string>{u"one two three four"});
}

// A word longer than the line is broken between clusters: a Devanagari vowel sign, nasal
// sign or virama never begins a line, so no letter loses its marks.
TEST(Label, BreaksALongWordOnlyBetweenClusters) {
    TestForm form;
    ControlLabelImpl label(&form, u"lblWrap", 0);
    const std::u16string word = u"रिंगटोनरिंगटोनध्वनिध्वनि";
    for (int32_t width : {20, 30, 40, 55}) {
        // Each width gets a fresh layout: the rect is set first, then the text is cleared and set
        // again.
        label.set_rect(label.get_position(), {width, 200});
        label.set_text(u"");
        label.set_text(word);
        std::u16string joined;
        for (const std::u16string& line : label.get_lines()) {
            ASSERT_FALSE(line.empty());
            // U+0900..U+0903 and U+093A..U+094F are Devanagari signs. A line that starts with any
            // of them would have split a mark from its letter.
            EXPECT_FALSE(line[0] >= 0x0900 && line[0] <= 0x0903) << width;
            EXPECT_FALSE(line[0] >= 0x093A && line[0] <= 0x094F) << width << ": a line begins with a sign";
            joined += line;
        }
        // The joined lines must give back the word exactly, so breaking drops or adds no
        // character. More than one line shows the word really was broken at that width.
        EXPECT_EQ(joined, word);
        EXPECT_GT(label.get_lines().size(), 1u);
    }
}

TEST(Label, AutoSizeAsksForItsTextPlusTheInsets) {
    TestForm form;
    ControlLabelImpl label(&form, u"lblAuto", 0);  // insets (3, 2) and (5, 6), skin size 10 by 10
    const Font font = properties().get_font(u"FormControls", u"lblAuto", u"Normal", Font());
    label.set_text(u"Hello");
    const Point text = font.measure_text(u"Hello");
    // The insets add 3 + 5 = 8 across and 2 + 6 = 8 down. The preferred size is then raised to at
    // least the skin's 10 by 10.
    EXPECT_EQ(label.get_preferred_text_size(), text + Point(8, 8));
    EXPECT_EQ(label.get_preferred_size(), max_point(text + Point(8, 8), {10, 10}));
    label.set_text(u"");
    // Empty text measures nothing, so only the insets' (8, 8) remain, and the 10 by 10 floor
    // decides the preferred size.
    EXPECT_EQ(label.get_preferred_text_size(), Point(8, 8));
    EXPECT_EQ(label.get_preferred_size(), Point(10, 10));
    // Without auto size only the insets are asked for.
    ControlLabelImpl plain(&form, u"lblCentre", 0);
    // lblCentre has no auto size, so it asks for 0 across and 14 down.
    EXPECT_EQ(plain.get_preferred_text_size(), Point(0, 14));
}

TEST(Label, DrawsItsLinesWhereTheSkinPutsThem) {
    struct Line {
        std::u16string text;
        Point offset;  // from the label's position
        Point size;    // -1: the line height
        int v_alignment;
        bool ellipsis;
    };
    struct Case {
        const char* what;
        const char16_t* name;
        std::u16string text;
        int32_t height;  // 0: the skin's; else in line heights times 10
        int h_alignment;
        std::vector<Line> lines;
    };
    const Case cases[] = {
        {"one line centred in the band between the smaller inset above and below", u"lblCentre", u"Mid", 0, 1,
         {{u"Mid", {0, 0}, {100, 34}, 1, false}}},
        {"one line shortened to fit", u"lblEllipsisOne", u"a rather long line of text", 0, 0,
         {{u"a rather long line of text", {0, 0}, {60, 20}, 0, true}}},
        {"the last line that fits is marked when lines stay hidden", u"lblEllipsis", u"aaa\nbbb\nccc", 25, 0,
         {{u"aaa", {0, 0}, {60, -1}, 0, false}, {u"bbb\u2026", {0, 1}, {60, -1}, 0, true}}},
        {"... and left alone when it is the text's last line", u"lblEllipsis", u"aaa\nbbb", 25, 0,
         {{u"aaa", {0, 0}, {60, -1}, 0, false}, {u"bbb", {0, 1}, {60, -1}, 0, false}}},
    };
    for (const Case& c : cases) {
        TestForm form;
        ControlLabelImpl label(&form, c.name, 0);
        const Font font = properties().get_font(u"FormControls", c.name, u"Normal", Font());
        const int32_t line_height = font.measure_text(u"aaa").y;
        // Worked example: height 25 with a 12-pixel line gives 12 * 25 / 10 = 30. Two lines fit,
        // the third is hidden, and the second line is marked.
        if (c.height) label.set_rect(label.get_position(), {label.get_size().x, line_height * c.height / 10});
        label.set_text(c.text);
        Canvas drawn;
        drawn.paint(label);

        Canvas expected;
        Painter painter(expected.dc(), {0, 0}, {expected.width(), expected.height()});
        // The expected canvas repeats the label's drawing by hand: first the Normal picture, then
        // the lines clipped to the label, each with the same font. Only an exact match passes.
        properties().get_picture(u"FormControls", c.name, u"Normal", Picture()).draw(painter, label.get_position(), label.get_size());
        const Color colour = properties().get_color(u"FormControls", c.name, u"Normal", Color());
        painter.push_clip(label.get_position(), label.get_size());
        for (const Line& l : c.lines) {
            // Line offsets count y in line heights, so the second line starts one line height
            // below the label's top.
            const Point at = label.get_position() + Point(l.offset.x, l.offset.y * line_height);
            const Point size(l.size.x, l.size.y < 0 ? line_height : l.size.y);
            if (l.ellipsis) {
                font.draw_text_ellipsis(painter, colour, l.text, at, size, c.h_alignment, l.v_alignment);
            } else {
                font.draw_text(painter, colour, l.text, at, size, c.h_alignment, l.v_alignment);
            }
        }
        EXPECT_EQ(drawn.differences(expected), 0) << c.what;
        // Requiring white pixels keeps the check from passing when both canvases have nothing of
        // that colour drawn at all.
        EXPECT_GT(drawn.count(0xffffff), 0) << c.what;
    }
}

TEST(Label, NamesInOtherScriptsAreSizedAndDrawnByAFaceThatHasThem) {
    TestForm form;
    const Font font = properties().get_font(u"FormControls", u"lblAuto", u"Normal", Font());
    int32_t scale = 0;
    for (int32_t s : {1, 2, 3}) {
        // Finds the scale at which 9 point DejaVu Sans has the same representation as the skin's
        // font. The Japanese face is then built at that scale, so the widths are comparable.
        if (Font(FontSpec(u"DejaVu Sans", 9, s)).rep() == font.rep()) scale = s;
    }
    ASSERT_NE(scale, 0) << "the skin's font is 9 point DejaVu Sans";
    const Font japanese(FontSpec(u"WenQuanYi Micro Hei", 9, scale));
    struct Case {
        const char* what;
        std::u16string text;
        std::u16string reordered;  // the same characters in another order
        std::u16string in_japanese_face;
        std::u16string in_own_face;
    };
    const Case cases[] = {
        {"a Japanese name", u"日本語の歌", u"歌の語本日", u"日本語の歌", u""},
        {"... with its extension", u"日本語の歌.wav", u"歌の語本日.wav", u"日本語の歌", u".wav"},
        {"... after accented Latin", u"Été 日本", u"Été 本日", u"日本", u"Été "},
    };
    for (const Case& c : cases) {
        ControlLabelImpl sized(&form, u"lblAuto", 0);  // insets of 8 across
        sized.set_text(c.text);
        // Each run is measured in the face that has its characters, and the sum gets the 8 of
        // insets added. For "日本語の歌.wav", the Japanese part is measured in the Japanese face and
        // ".wav" in the label's own face.
        EXPECT_EQ(sized.get_preferred_text_size().x,
                  japanese.measure_text(c.in_japanese_face).x + font.measure_text(c.in_own_face).x + 8)
            << c.what;

        ControlLabelImpl label(&form, u"lblCentre", 0);
        label.set_text(c.text);
        Canvas drawn;
        drawn.paint(label);
        // The reordered text has the same characters. If the glyphs were drawn as identical
        // placeholder boxes, the two canvases would match, so a difference shows the real glyphs
        // were drawn.
        label.set_text(c.reordered);
        Canvas other;
        other.paint(label);
        EXPECT_GT(drawn.differences(other), 0) << c.what << ": not the same boxes in another order";
    }
}

TEST(Label, DisabledLabelTakesItsDisabledColour) {
    TestForm form;
    ControlLabelImpl label(&form, u"lblDisabled", 0);
    Canvas enabled;
    enabled.paint(label);
    label.set_enabled(false);
    Canvas disabled;
    disabled.paint(label);
    // Each colour is checked both present and absent. That shows the state swaps the colour rather
    // than drawing over it.
    EXPECT_GT(enabled.count(0xff0000), 0);
    EXPECT_EQ(enabled.count(0x0000ff), 0);
    EXPECT_GT(disabled.count(0x0000ff), 0);
    EXPECT_EQ(disabled.count(0xff0000), 0);
}

TEST(Label, TapsOnLabelsAndPicturesReachTheControlBehindThem) {
    for (const char16_t* over : {u"lblOver", u"picOver"}) {
        TestForm form;
        ControlButton button(&form, u"btnPlain", 0);  // (10, 40), 40 by 20
        std::unique_ptr<Control> cover;
        if (over[0] == u'l') {
            cover = std::make_unique<ControlLabelImpl>(&form, over, 0);
        } else {
            cover = std::make_unique<ControlPicture>(&form, over, 0);
        }
        // The button spans x 10..49 and y 40..59, so the tap at (20, 50) lands inside both the
        // cover and the button.
        ASSERT_EQ(cover->get_position(), button.get_position());
        EXPECT_FALSE(cover->wants_focus());
        // Taking the events here discards those from construction, so only the tap's events are
        // compared below.
        form.take_events();
        form.on_mouse_down({20, 50}, false);
        EXPECT_EQ(form.get_captured(), &button) << controls_test::narrow(over);
        form.on_mouse_up({20, 50}, false);
        // The press and the release each report a state change, and then the button fires with 0
        // and the tap point (20, 50).
        EXPECT_EQ(form.take_events(), (std::vector<std::string>{"state btnPlain", "state btnPlain", "fire btnPlain 0 20 50"}));
    }
}
