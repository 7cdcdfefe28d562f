/*
 * Tests DrawTextW and GetTextMetricsW, first with the test face, whose metrics are exact, and then
 * with real faces found through fontconfig. The TestFace fixture selects the test face into a 128
 * by 64 canvas with white text in transparent mode, so a pure white pixel is a glyph pixel and
 * counting them checks placement and clipping. The real-font tests build an expected picture by
 * drawing runs one after another with the Line helper, advancing x by width_in for each run. They
 * then compare whole rows, so any shift of a single pixel fails the test.
 */
#include <fontconfig/fontconfig.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "tests/platform/gdi/support/Canvas32.h"
#include "tests/platform/gdi/support/TestFont.h"

using gdi_test::Canvas32;
using gdi_test::make_font;

namespace {

// The test face at em 16: ascent 12, descent 4, advance 8, boxes 7 wide and 12 high.
class TestFace : public ::testing::Test {
protected:
    // Height -16 asks for an em of 16. The previously selected object is kept so TearDown can put
    // it back before the font is deleted. White on transparent leaves every pixel outside the
    // glyphs untouched.
    void SetUp() override {
        font = make_font(platform::test_face_name, -16);
        ASSERT_NE(font, nullptr);
        old = SelectObject(canvas.dc(), font);
        SetTextColor(canvas.dc(), RGB(255, 255, 255));
        SetBkMode(canvas.dc(), TRANSPARENT);
    }
    // The font is deselected first because a GDI font should not be deleted while it is still
    // selected into a DC.
    void TearDown() override {
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
    // The rectangle is taken by value, so callers can pass temporaries and any change DrawTextW
    // makes stays local. The tests read the return value as the distance from the rectangle's top
    // to the text's bottom.
    int draw(const std::u16string& text, RECT r, UINT format) {
        return DrawTextW(canvas.dc(), text.c_str(), int(text.size()), &r, format);
    }
    // Only a pixel with all three channels at 255 counts, so blended edges would not. The test
    // face draws solid boxes, so this is exact for it.
    bool lit(int x, int y) { return (canvas.at(x, y) & 0xFFFFFF) == 0xFFFFFF; }

    Canvas32 canvas{128, 64};
    HFONT font = nullptr;
    HGDIOBJ old = nullptr;
};

}  // namespace

// Ascent 12 plus descent 4 gives the height of 16. Zero internal leading means the em fills the
// whole cell.
TEST_F(TestFace, MetricsAreExact) {
    TEXTMETRICW tm{};
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmAscent, 12);
    EXPECT_EQ(tm.tmDescent, 4);
    EXPECT_EQ(tm.tmInternalLeading, 0);
    EXPECT_EQ(tm.tmAveCharWidth, 8);

    HFONT bold = make_font(platform::test_face_name, -16, FW_BOLD);
    SelectObject(canvas.dc(), bold);
    ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
    EXPECT_EQ(tm.tmAveCharWidth, 9);
    EXPECT_EQ(tm.tmWeight, FW_BOLD);
    // The fixture font is selected again before the bold font is deleted, since the bold font is
    // still the one in the DC.
    SelectObject(canvas.dc(), font);
    DeleteObject(bold);
}

TEST_F(TestFace, MeasuringBreaksLinesAtCrLfAndTheirPairs) {
    struct Case {
        std::u16string text;
        UINT extra;
        LONG width;
        LONG height;
    };
    const Case cases[] = {
        {u"abc", 0, 24, 16},
        {u"", 0, 0, 0},
        {u"ab\ncd e", 0, 32, 32},
        {u"a\r\nb", 0, 8, 32},
        {u"a\n\rb", 0, 8, 32},
        {u"a\r\rb", 0, 8, 48},
        {u"a\n\nb", 0, 8, 48},
        {u"a\nbcd", DT_SINGLELINE, 32, 16},
    };
    // The rectangle starts at (5, 7), so the width is checked as right minus left and does not
    // depend on the origin. The height is checked both from the return value and from the
    // rectangle.
    for (const Case& c : cases) {
        RECT r{5, 7, 6, 8};
        // Measuring widens the line to the longest one: "ab\ncd e" is 4 advances, 32. A "\r\n" or
        // "\n\r" pair is one break, giving 2 lines and 32 pixels, while "\r\r" or "\n\n" is two
        // breaks with an empty line between, giving 48. Under DT_SINGLELINE the "\n" in "a\nbcd"
        // takes no width, so the result is 4 characters, 32.
        int height = draw(c.text, r, DT_CALCRECT | DT_NOPREFIX | c.extra);
        RECT measured{5, 7, 6, 8};
        DrawTextW(canvas.dc(), c.text.c_str(), int(c.text.size()), &measured, DT_CALCRECT | DT_NOPREFIX | c.extra);
        EXPECT_EQ(height, c.height) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(measured.right - measured.left, c.width) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(measured.bottom - measured.top, c.height);
    }
    // DT_CALCRECT only measures. Every case above used it, so not one pixel may be white.
    EXPECT_EQ(canvas.count(0xFFFFFF), 0) << "measuring draws nothing";
}

TEST_F(TestFace, EachAlignmentPlacesTheTextInItsRectangle) {
    // Rectangle (10, 10)-(110, 50): 100 wide, 40 high; "ab" is 16 wide and 16 high.
    struct Case {
        UINT flags;
        int x;
        int y;
        int result;
    };
    // "ab" is 16 by 16 in a 100 by 40 rectangle starting at (10, 10). Centred, x is 10 +
    // (100-16)/2 = 52. Right-aligned, x is 110-16 = 94. Centred vertically, y is 10 + (40-16)/2 =
    // 22. At the bottom, y is 50-16 = 34. The expected result is y - 10 + 16, for example 28 for
    // the vertical centre.
    const Case cases[] = {
        {DT_LEFT | DT_TOP, 10, 10, 16},
        {DT_CENTER | DT_TOP, 52, 10, 16},
        {DT_RIGHT | DT_TOP, 94, 10, 16},
        {DT_LEFT | DT_VCENTER, 10, 22, 28},
        {DT_CENTER | DT_VCENTER, 52, 22, 28},
        {DT_RIGHT | DT_BOTTOM, 94, 34, 40},
    };
    for (const Case& c : cases) {
        // The canvas is cleared before each case because count() looks at the whole canvas. i %
        // 128 and i / 128 walk it row by row at its width of 128.
        for (int i = 0; i < canvas.width() * canvas.height(); ++i) canvas.at(i % 128, i / 128) = 0;
        int result = draw(u"ab", RECT{10, 10, 110, 50}, c.flags | DT_SINGLELINE | DT_NOPREFIX);
        EXPECT_EQ(result, c.result) << c.flags;
        EXPECT_EQ(canvas.count(0xFFFFFF), 2 * 7 * 12) << c.flags;
        // The first box covers c.x to c.x+6 and c.y to c.y+11. Column c.x+7 is the gap left in the
        // 8-pixel advance, the second box begins at c.x+8, and row c.y+12 is where the descent
        // starts.
        EXPECT_TRUE(lit(c.x, c.y)) << c.flags;
        EXPECT_TRUE(lit(c.x + 6, c.y + 11)) << c.flags;
        EXPECT_FALSE(lit(c.x - 1, c.y)) << c.flags;
        EXPECT_FALSE(lit(c.x + 7, c.y)) << "gap between glyphs, flags " << c.flags;
        EXPECT_TRUE(lit(c.x + 8, c.y)) << c.flags;
        EXPECT_FALSE(lit(c.x, c.y + 12)) << "descent stays clear, flags " << c.flags;
        EXPECT_FALSE(lit(c.x, c.y - 1)) << c.flags;
    }
}

TEST_F(TestFace, TextIsClippedToItsRectangleAndTheDcClip) {
    // The glyphs stand at x = 0, 8 and 16. The third box would span 16 to 22 but is cut at column
    // 20, leaving 4 columns, which gives (7+7+4)*12 lit pixels.
    draw(u"abcdef", RECT{0, 0, 20, 30}, DT_SINGLELINE | DT_NOPREFIX);
    EXPECT_EQ(canvas.count(0xFFFFFF), (7 + 7 + 4) * 12);
    EXPECT_FALSE(lit(20, 0));

    Canvas32 other(64, 16);
    SelectObject(other.dc(), font);
    SetTextColor(other.dc(), RGB(255, 255, 255));
    SetBkMode(other.dc(), TRANSPARENT);
    // The DC clip keeps only rows 0 to 4, although the rectangle is 16 high. Each of the two boxes
    // therefore shows 7 by 5 pixels.
    IntersectClipRect(other.dc(), 0, 0, 64, 5);
    RECT r{0, 0, 64, 16};
    DrawTextW(other.dc(), u"ab", 2, &r, DT_NOPREFIX);
    EXPECT_EQ(other.count(0xFFFFFF), 2 * 7 * 5);
    SelectObject(other.dc(), old);
}

TEST_F(TestFace, DrawingWithoutSingleLineStacksTheLines) {
    // DT_RIGHT aligns each line on its own. "a" starts at 100-8 = 92 on row 0, and "bb" starts at
    // 84 on the second line at y = 16, so column 84 stays dark on row 0.
    draw(u"a\nbb", RECT{0, 0, 100, 60}, DT_NOPREFIX | DT_RIGHT);
    EXPECT_TRUE(lit(92, 0));
    EXPECT_FALSE(lit(84, 0));
    EXPECT_TRUE(lit(84, 16));
    EXPECT_EQ(canvas.count(0xFFFFFF), 3 * 7 * 12);
}

TEST_F(TestFace, PrefixAmpersandIsDroppedAndUnderlinesItsCharacter) {
    RECT r{0, 0, 1, 1};
    // Without DT_NOPREFIX, "&&" draws a single "&", so "a&&b" is 3 advances, 24. A lone "&" is
    // dropped, so "&ab" is 2 advances, 16.
    DrawTextW(canvas.dc(), u"a&&b", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.right, 24);
    r = RECT{0, 0, 1, 1};
    DrawTextW(canvas.dc(), u"&ab", -1, &r, DT_CALCRECT);
    EXPECT_EQ(r.right, 16);
    draw(u"&ab", RECT{0, 0, 100, 20}, DT_SINGLELINE);
    // Row 13 lies just below the 12-pixel ascent. The underline fills all 8 columns of the advance
    // of "a", one column more than the 7-wide box, and stops before column 8.
    EXPECT_TRUE(lit(7, 13)) << "the underline runs under the whole advance";
    EXPECT_FALSE(lit(8, 13));
}

TEST_F(TestFace, OpaqueModeFillsTheLineBoxAndUnsupportedFlagsFail) {
    // SetBkMode returns the previous mode, which is the TRANSPARENT set in SetUp.
    EXPECT_EQ(SetBkMode(canvas.dc(), OPAQUE), TRANSPARENT);
    SetTextColor(canvas.dc(), RGB(255, 0, 0));
    draw(u"a", RECT{0, 0, 100, 30}, DT_SINGLELINE | DT_NOPREFIX);
    // RGB(255, 0, 0) shows up in the canvas as 0xFF0000. The 8 by 16 line box of "a" is filled
    // with the background colour apart from the 7 by 12 red glyph, leaving 128 - 84 = 44 white
    // pixels.
    EXPECT_EQ(canvas.count(0xFF0000), 7 * 12);
    EXPECT_EQ(canvas.count(0xFFFFFF), 8 * 16 - 7 * 12);
    EXPECT_EQ(draw(u"a", RECT{0, 0, 100, 30}, DT_NOPREFIX | 0x10 /* word break */), 0);
}

// Each name gets a font, including an unknown one and one with an unpaired surrogate. The test
// only asks that the height stays between 20 and 30 and equals ascent plus descent.
TEST(RealFont, FaceIsFoundOrFallsBackAndRendersAntiAliased) {
    Canvas32 canvas(200, 40);
    // A name with an unpaired surrogate names no face either.
    for (const char16_t* face : {u"DejaVu Sans", u"No Such Face At All", u"No Such \xD800 Face"}) {
        HFONT font = make_font(face, -20);
        ASSERT_NE(font, nullptr);
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        TEXTMETRICW tm{};
        ASSERT_TRUE(GetTextMetricsW(canvas.dc(), &tm));
        EXPECT_GE(tm.tmHeight, 20);
        EXPECT_LE(tm.tmHeight, 30);
        EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);

        // Prefix widths never shrink.
        std::u16string text = u"Wavy lines, ij & WW";
        LONG previous = 0;
        // Each prefix of the text is measured in turn, so the check also catches any measured
        // overlap or kerning that would make a longer prefix narrower.
        for (size_t n = 1; n <= text.size(); ++n) {
            RECT r{0, 0, 1, 1};
            DrawTextW(canvas.dc(), text.c_str(), int(n), &r, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
            EXPECT_GE(r.right, previous);
            previous = r.right;
        }
        EXPECT_GT(previous, 100);

        SetTextColor(canvas.dc(), RGB(255, 255, 255));
        SetBkMode(canvas.dc(), TRANSPARENT);
        RECT r{0, 0, 200, 40};
        DrawTextW(canvas.dc(), u"Hello", -1, &r, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        int full = 0, partial = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 200; ++x) {
                // Only the low byte is read, which is enough for white text on black. Clearing
                // each pixel as it is read leaves the canvas black for the next face.
                uint32_t v = canvas.at(x, y) & 0xFF;
                full += v == 255;
                partial += v > 0 && v < 255;
                canvas.at(x, y) = 0;
            }
        }
        EXPECT_GT(full, 20);
        EXPECT_GT(partial, 10) << "edges are blended";
        SelectObject(canvas.dc(), old);
        DeleteObject(font);
    }
}

namespace {

constexpr const char16_t* cjk_face = u"WenQuanYi Micro Hei";

// A canvas (black unless asked) with white text whose baseline lies at y = 40.
struct Line {
    // The background is passed to Canvas32 as its fill. The emoji tests use grey so that coloured
    // pixels stand out.
    explicit Line(uint32_t background = 0) : canvas(400, 60, background) {}

    Canvas32 canvas;

    // The top is set to 40 minus the face's ascent, so text in every face shares the baseline at y
    // = 40. The previous font is selected again afterwards, so the caller keeps ownership of the
    // font and may delete it.
    void draw(HFONT font, const std::u16string& text, int x) {
        HGDIOBJ old = SelectObject(canvas.dc(), font);
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc(), &tm);
        SetTextColor(canvas.dc(), RGB(255, 255, 255));
        SetBkMode(canvas.dc(), TRANSPARENT);
        RECT r{x, 40 - tm.tmAscent, canvas.width(), canvas.height()};
        DrawTextW(canvas.dc(), text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(canvas.dc(), old);
    }
    // This counts pixels that are not black, so it only means ink on the default black background.
    int inked() const { return canvas.width() * canvas.height() - canvas.count(0); }
    bool same_as(const Line& other) const {
        for (int y = 0; y < canvas.height(); ++y) {
            if (canvas.row(y) != other.canvas.row(y)) return false;
        }
        return true;
    }
};

// Measuring happens on a 1 by 1 scratch canvas, so no drawn canvas is touched. DT_CALCRECT widens
// the rectangle to the text's width.
LONG width_in(HFONT font, const std::u16string& text) {
    Canvas32 scratch(1, 1);
    HGDIOBJ old = SelectObject(scratch.dc(), font);
    RECT r{0, 0, 1, 1};
    DrawTextW(scratch.dc(), text.c_str(), int(text.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(scratch.dc(), old);
    return r.right - r.left;
}

}  // namespace

// Each character the chosen face lacks is drawn, at the same size and on the same baseline,
// by an installed face that has it; the rest stays with the chosen face. The expected picture
// is the text cut into runs, each drawn by the face named for it.
TEST(RealFont, CharactersTheChosenFaceLacksComeFromAFaceThatHasThem) {
    struct Run {
        const char16_t* face;
        std::u16string text;
    };
    struct Case {
        const char* what;
        const char16_t* face;
        std::u16string text;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"Japanese", u"DejaVu Sans", u"日本語の歌", {{cjk_face, u"日本語の歌"}}},
        {"a Japanese name with its extension", u"DejaVu Sans", u"日本語の歌.wav",
         {{cjk_face, u"日本語の歌"}, {u"DejaVu Sans", u".wav"}}},
        {"accented Latin stays with the chosen face", u"DejaVu Sans", u"Été à Zürich 日本",
         {{u"DejaVu Sans", u"Été à Zürich "}, {cjk_face, u"日本"}}},
        {"a face asked for by a name it does not have falls back the same way", u"No Such Face At All", u"Été 歌",
         {{u"DejaVu Sans", u"Été "}, {cjk_face, u"歌"}}},
        {"Latin in the Japanese face stays there", cjk_face, u"Été 歌", {{cjk_face, u"Été 歌"}}},
        {"a character past the first 65,536, written as a surrogate pair", cjk_face, u"歌\U0001F600歌",
         {{cjk_face, u"歌"}, {u"DejaVu Sans", u"\U0001F600"}, {cjk_face, u"歌"}}},
    };
    for (const Case& c : cases) {
        HFONT font = make_font(c.face, -20);
        ASSERT_NE(font, nullptr);
        Line drawn;
        drawn.draw(font, c.text, 10);
        Line expected;
        int x = 10;
        // Each run is drawn where the previous one ended. For "日本語の歌.wav", ".wav" starts at 10
        // plus the width of the Japanese run in the fallback face.
        for (const Run& run : c.runs) {
            HFONT own = make_font(run.face, -20);
            expected.draw(own, run.text, x);
            x += width_in(own, run.text);
            DeleteObject(own);
        }
        EXPECT_TRUE(drawn.same_as(expected)) << c.what;
        // The whole text must also measure as the sum of its runs, not only draw like them.
        EXPECT_EQ(width_in(font, c.text), x - 10) << c.what;
        EXPECT_GT(drawn.inked(), 0) << c.what;
        DeleteObject(font);
    }

    HFONT font = make_font(u"DejaVu Sans", -20);
    Line sun;
    sun.draw(font, u"日", 10);
    Line book;
    book.draw(font, u"本", 10);
    // If fallback failed, both characters would draw the same box, so different pictures show that
    // real glyphs were found.
    EXPECT_FALSE(sun.same_as(book)) << "two Japanese characters are not the same box";
    EXPECT_GT(width_in(font, u"日"), 0);
    DeleteObject(font);
}

// Where no installed face has the character, the chosen face's box stands for it.
TEST(RealFont, ACharacterNoFaceHasIsDrawnAsTheChosenFacesBox) {
    // The set holds a private-use character, an unassigned one, a lone high surrogate, and a
    // private-use character followed by a supplementary private-use pair. U+E001 gives the
    // reference box.
    const std::u16string missing[] = {u"\uE000", u"\u0378", u"\xD800", u"\uE000\U000F0000"};
    for (const char16_t* face : {u"DejaVu Sans", cjk_face}) {
        HFONT font = make_font(face, -20);
        Line box;
        box.draw(font, u"\uE001", 10);
        const LONG box_width = width_in(font, u"\uE001");
        EXPECT_GT(box_width, 0);
        EXPECT_GT(box.inked(), 0);
        for (const std::u16string& text : missing) {
            Line drawn;
            drawn.draw(font, text, 10);
            Line expected;
            int x = 10;
            for (size_t i = 0; i < text.size(); ++i) {
                // A surrogate pair stands for one character and gets one box. The last text has
                // three UTF-16 units but is expected to draw two boxes.
                if (i > 0 && text[i] >= 0xDC00 && text[i] < 0xE000 && text[i - 1] >= 0xD800 && text[i - 1] < 0xDC00) {
                    continue;  // the second half of a pair
                }
                expected.draw(font, u"\uE001", x);
                x += box_width;
            }
            EXPECT_TRUE(drawn.same_as(expected)) << int(text[0]);
        }
        DeleteObject(font);
    }
}

namespace {

// Whether fontconfig has a colour font with the emoji the tests draw.
bool colour_emoji_installed() {
    // This lists the fonts that are marked as colour and hold U+1F3B5, the note drawn below. Every
    // fontconfig object created here is destroyed before returning.
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_COLOR, FcTrue);
    FcCharSet* characters = FcCharSetCreate();
    FcCharSetAddChar(characters, 0x1F3B5);
    FcPatternAddCharSet(pattern, FC_CHARSET, characters);
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    FcFontSet* found = FcFontList(nullptr, pattern, objects);
    const bool any = found && found->nfont > 0;
    if (found) FcFontSetDestroy(found);
    FcObjectSetDestroy(objects);
    FcCharSetDestroy(characters);
    FcPatternDestroy(pattern);
    return any;
}

constexpr uint32_t grey = 0x808080;

// Pixels of the glyph's own colours: white text on grey gives only lighter greys.
int own_colours(const Line& line) {
    int n = 0;
    for (int y = 0; y < line.canvas.height(); ++y) {
        for (uint32_t v : line.canvas.row(y)) {
            const int r = int(v >> 16) & 0xFF, g = int(v >> 8) & 0xFF, b = int(v) & 0xFF;
            n += std::max({r, g, b}) - std::min({r, g, b}) > 48 || std::min({r, g, b}) < 0x70;
        }
    }
    return n;
}

// The columns that hold ink, [first, last].
std::pair<int, int> inked_columns(const Line& line) {
    int first = line.canvas.width(), last = -1;
    for (int y = 0; y < line.canvas.height(); ++y) {
        std::vector<uint32_t> row = line.canvas.row(y);
        for (int x = 0; x < int(row.size()); ++x) {
            if (row[size_t(x)] != grey) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
        }
    }
    return {first, last};
}

}  // namespace

// An emoji is drawn in its colours from the colour emoji font, and a sequence of code points
// (joined by ZWJ, a flag's two letters, a skin tone, a keycap, a character asked for as emoji)
// is one picture, one emoji wide, measured as it is drawn, whatever script the text before it
// is in.
TEST(RealFont, EmojiAreDrawnInColourAndASequenceAsOne) {
    if (!colour_emoji_installed()) {
        GTEST_SKIP() << "no colour emoji font installed";
    }
    struct Case {
        const char* what;
        std::u16string text;
    };
    const Case cases[] = {
        {"a note", u"\U0001F3B5"},
        {"a guitar", u"\U0001F3B8"},
        {"a family joined by ZWJ", u"\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        {"a flag", u"\U0001F1E9\U0001F1EA"},
        {"another flag", u"\U0001F1EF\U0001F1F5"},
        {"a thumb with a skin tone", u"\U0001F44D\U0001F3FD"},
        {"a keycap", u"1\uFE0F\u20E3"},
        {"a heart asked for as emoji", u"\u2764\uFE0F"},
    };
    for (const char16_t* face : {u"DejaVu Sans", cjk_face}) {
        HFONT font = make_font(face, -20);
        // One note emoji sets the expected width of every sequence, between 18 and 30 at em 20.
        const LONG one = width_in(font, u"\U0001F3B5");
        EXPECT_GE(one, 18);
        EXPECT_LE(one, 30);
        std::vector<std::unique_ptr<Line>> drawn;
        for (const Case& c : cases) {
            drawn.push_back(std::make_unique<Line>(grey));
            Line& line = *drawn.back();
            line.draw(font, c.text, 10);
            EXPECT_EQ(width_in(font, c.text), one) << c.what;
            EXPECT_GT(own_colours(line), 40) << c.what;
            const auto [first, last] = inked_columns(line);
            EXPECT_GE(first, 10) << c.what;
            EXPECT_LT(last, 10 + one) << c.what << ": drawn within its measure";
            // Each picture is compared with those of every earlier case. Sequences that were all
            // drawn as the same fallback glyph would fail here.
            for (size_t k = 0; k + 1 < drawn.size(); ++k) {
                EXPECT_FALSE(drawn[k]->same_as(line)) << c.what << " is not drawn as " << cases[k].what;
            }
        }

        // In a name, the text after the emoji stays with the chosen face, right after it.
        Line name(grey);
        name.draw(font, u"\U0001F3B5 tune.wav", 10);
        Line expected(grey);
        expected.draw(font, u"\U0001F3B5", 10);
        expected.draw(font, u" tune.wav", 10 + one);
        EXPECT_TRUE(name.same_as(expected));
        EXPECT_EQ(width_in(font, u"\U0001F3B5 tune.wav"), one + width_in(font, u" tune.wav"));

        // After text in another script, with only a space between, each is still one picture.
        const std::u16string khmer = u"\u1797\u17D2\u179B\u17C1\u1784 ";
        // The Khmer word ends in a space, so the emoji is drawn right after a space that follows
        // another script.
        const LONG before = width_in(font, khmer);
        // These are the ZWJ family, a flag, the skin-tone thumb and the keycap.
        for (const Case& c : {cases[2], cases[3], cases[5], cases[6]}) {
            Line after_khmer(grey);
            after_khmer.draw(font, khmer + c.text, 10);
            Line apart(grey);
            apart.draw(font, khmer, 10);
            apart.draw(font, c.text, 10 + before);
            EXPECT_TRUE(after_khmer.same_as(apart)) << c.what << " after Khmer";
            EXPECT_EQ(width_in(font, khmer + c.text), before + one) << c.what << " after Khmer";
        }
        DeleteObject(font);
    }

    // Asked for as text, a character the chosen face has keeps its glyph in the text's colour.
    HFONT font = make_font(u"DejaVu Sans", -20);
    // U+FE0E asks for text presentation. No pixel may be coloured, and more than 20 pixels must
    // still differ from grey.
    for (const std::u16string text : {u"\u2764\uFE0E", u"\U0001F600\uFE0E"}) {
        Line line(grey);
        line.draw(font, text, 10);
        EXPECT_EQ(own_colours(line), 0);
        EXPECT_GT(line.canvas.width() * line.canvas.height() - line.canvas.count(grey), 20);
    }
    DeleteObject(font);
}

// A colour glyph keeps its colours on a 16-bit surface, as on a 32-bit one.
TEST(RealFont, EmojiKeepTheirColoursOnASixteenBitSurface) {
    if (!colour_emoji_installed()) {
        GTEST_SKIP() << "no colour emoji font installed";
    }
    // A negative height makes the DIB top-down. 16 bits per pixel with the default BI_RGB
    // compression gives 5 bits per channel.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -30;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 16;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bitmap, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HFONT font = make_font(u"DejaVu Sans", -20);
    HGDIOBJ old_font = SelectObject(dc, font);
    RECT all{0, 0, 40, 30};
    HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(dc, &all, black);
    SetTextColor(dc, RGB(255, 255, 255));
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, u"\U0001F3B8", -1, &all, DT_SINGLELINE | DT_NOPREFIX);
    int hues = 0;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 40; ++x) {
            // GetPixel reads the 16-bit surface back as a COLORREF. A spread of more than 48
            // between channels marks a coloured pixel.
            const COLORREF c = GetPixel(dc, x, y);
            const int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
            hues += std::max({r, g, b}) - std::min({r, g, b}) > 48;
        }
    }
    EXPECT_GT(hues, 40);
    SelectObject(dc, old_font);
    SelectObject(dc, old_bitmap);
    DeleteObject(font);
    DeleteObject(black);
    DeleteObject(bitmap);
    DeleteDC(dc);
}
