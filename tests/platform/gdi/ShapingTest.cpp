// Text drawn as each script is written: Arabic letters joined and right to left, Hebrew right
// to left, Devanagari in the glyph order HarfBuzz gives, a name mixing directions in the order
// it is read.
#include <gtest/gtest.h>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/kernel/Unicode.h"
#include "tests/fixtures/Ink.h"
#include "tests/platform/gdi/support/Canvas32.h"
#include "tests/platform/gdi/support/TestFont.h"

using gdi_test::Canvas32;

namespace {

// White text on a black canvas, from x = 10 with its top at y = 10.
struct Drawing {
    Drawing(const char16_t* face, LONG height) : font(canvas.dc(), face, height) {}

    // Returns the width drawn.
    int draw(const std::u16string& text, int x = 10) {
        SetTextColor(canvas.dc(), RGB(255, 255, 255));
        SetBkMode(canvas.dc(), TRANSPARENT);
        RECT r{x, 10, canvas.width(), canvas.height()};
        DrawTextW(canvas.dc(), text.c_str(), int(text.size()), &r, DT_SINGLELINE | DT_NOPREFIX);
        RECT measured{0, 0, 1, 1};
        DrawTextW(canvas.dc(), text.c_str(), int(text.size()), &measured, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        return measured.right - measured.left;
    }
    std::vector<fixtures::InkPiece> pieces() {
        return fixtures::ink_pieces(0, 0, canvas.width(), canvas.height(),
                                    [this](int x, int y) { return (canvas.at(x, y) & 0xFF) >= 96; });
    }
    int ascent() {
        TEXTMETRICW tm{};
        GetTextMetricsW(canvas.dc(), &tm);
        return tm.tmAscent;
    }

    Canvas32 canvas{300, 60};
    gdi_test::SelectedFont font;
};

std::string describe(const std::vector<fixtures::InkPiece>& pieces) {
    std::string out;
    for (const auto& p : pieces) {
        out += '[';
        out += std::to_string(p.left) + ".." + std::to_string(p.right) + " x " + std::to_string(p.top) + ".." +
               std::to_string(p.bottom) + "] ";
    }
    return out;
}

}  // namespace

// Joined, the three teeth of "سسس" are one stroke, as the one letter "س" is; apart, they would
// be three. In "ا سسس" the alef, read first, stands to the right of the word.
TEST(Shaping, ArabicLettersAreJoinedAndRunRightToLeft) {
    for (const char16_t* face : {u"DejaVu Sans", u"No Such Face At All"}) {
        Drawing one(face, -24);
        one.draw(u"س");
        Drawing three(face, -24);
        three.draw(u"سسس");
        EXPECT_EQ(three.pieces().size(), one.pieces().size()) << describe(three.pieces());
        EXPECT_GT(three.pieces().back().width(), 2 * one.pieces().back().width()) << describe(three.pieces());

        Drawing phrase(face, -24);
        phrase.draw(u"ا سسس");
        const std::vector<fixtures::InkPiece> pieces = phrase.pieces();
        ASSERT_EQ(pieces.size(), one.pieces().size() + 1) << describe(pieces);
        const fixtures::InkPiece& alef = pieces.back();
        EXPECT_GT(alef.height(), 3 * alef.width()) << "the rightmost stroke is the alef: " << describe(pieces);
        for (size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_LT(pieces[i].right, alef.left) << describe(pieces);
    }
}

// Letters that do not join are drawn one by one from the right, and a name that mixes
// directions keeps each part in its own: the expected picture draws the parts separately, left
// to right.
TEST(Shaping, RightToLeftTextIsDrawnFromTheRight) {
    struct Case {
        std::u16string text;
        std::vector<std::u16string> left_to_right;
    };
    const Case cases[] = {
        {u"שלום", {u"ם", u"ו", u"ל", u"ש"}},
        {u"abc שלום", {u"abc ", u"ם", u"ו", u"ל", u"ש"}},
        {u"שלום abc", {u"abc", u" ", u"ם", u"ו", u"ל", u"ש"}},
        {u"שיר 12.mp3", {u"mp3", u".", u"12", u" ", u"ר", u"י", u"ש"}},
    };
    for (const Case& c : cases) {
        Drawing drawn(u"DejaVu Sans", -20);
        const int width = drawn.draw(c.text);
        Drawing expected(u"DejaVu Sans", -20);
        int x = 10;
        for (const std::u16string& part : c.left_to_right) x += expected.draw(part, x);
        EXPECT_EQ(width, x - 10);
        bool same = true;
        for (int y = 0; y < drawn.canvas.height(); ++y) same = same && drawn.canvas.row(y) == expected.canvas.row(y);
        EXPECT_TRUE(same) << platform::utf8_from_utf16(c.text);
    }
}

namespace {

std::string font_file(const char* family) {
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>(family));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    std::string file;
    FcChar8* found_family = nullptr;
    FcChar8* path = nullptr;
    if (match && FcPatternGetString(match, FC_FAMILY, 0, &found_family) == FcResultMatch &&
        std::string(reinterpret_cast<const char*>(found_family)) == family &&
        FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        file = reinterpret_cast<const char*>(path);
    }
    if (match) FcPatternDestroy(match);
    FcPatternDestroy(pattern);
    return file;
}

// The text as HarfBuzz shapes it in the font file, each glyph rendered by FreeType at its
// place (whole pixels) and laid over the canvas as the GDI lays text, white on black, kept
// right of x as DrawTextW keeps text in its rectangle.
void draw_as_shaped(Canvas32& canvas, const std::string& file, int em, const std::u16string& text, int x, int baseline) {
    FT_Library library = nullptr;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(library, file.c_str(), 0, &face), 0);
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(em));
    hb_font_t* font = hb_ft_font_create_referenced(face);
    hb_ft_font_set_load_flags(font, FT_LOAD_DEFAULT);
    hb_buffer_t* buffer = hb_buffer_create();
    hb_buffer_add_utf16(buffer, reinterpret_cast<const uint16_t*>(text.data()), int(text.size()), 0, int(text.size()));
    hb_buffer_guess_segment_properties(buffer);
    hb_buffer_set_language(buffer, hb_language_from_string("und", -1));
    hb_shape(font, buffer, nullptr, 0);
    unsigned count = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &count);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
    const auto pixels = [](hb_position_t v) { return int((int64_t(v) + 32) >> 6); };
    int pen = x;
    for (unsigned i = 0; i < count; ++i) {
        if (FT_Load_Glyph(face, infos[i].codepoint, FT_LOAD_DEFAULT) == 0 &&
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) == 0) {
            const FT_Bitmap& b = face->glyph->bitmap;
            const int left = pen + pixels(positions[i].x_offset) + face->glyph->bitmap_left;
            const int top = baseline - pixels(positions[i].y_offset) - face->glyph->bitmap_top;
            for (int gy = 0; gy < int(b.rows); ++gy) {
                for (int gx = 0; gx < int(b.width); ++gx) {
                    const uint32_t a = b.buffer[gy * b.pitch + gx];
                    const int px = left + gx, py = top + gy;
                    if (a == 0 || px < x || py < 0 || px >= canvas.width() || py >= canvas.height()) continue;
                    uint32_t& pixel = canvas.at(px, py);
                    uint32_t out = pixel & 0xFF000000;
                    for (int shift = 0; shift < 24; shift += 8) {
                        const uint32_t d = (pixel >> shift) & 0xFF;
                        out |= (a == 255 ? 255 : (255 * a + d * (255 - a) + 127) / 255) << shift;
                    }
                    pixel = out;
                }
            }
        }
        pen += pixels(positions[i].x_advance);
    }
    hb_buffer_destroy(buffer);
    hb_font_destroy(font);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}

}  // namespace

// The vowel sign ि is drawn before the consonant it follows, a virama joins two consonants into
// one conjunct: the picture is the glyphs HarfBuzz gives, in its order, at its places, whether
// the Devanagari face is asked for or found for characters the chosen face lacks.
TEST(Shaping, DevanagariIsDrawnInTheGlyphOrderHarfBuzzGives) {
    const std::string file = font_file("Lohit Devanagari");
    ASSERT_FALSE(file.empty()) << "the Devanagari font of scripts/packages.txt is installed";
    for (const std::u16string text : {u"रिंगटोन", u"ध्वनि", u"नई रिंगटोन"}) {
        Drawing drawn(u"Lohit Devanagari", -24);
        drawn.draw(text);
        Canvas32 expected(300, 60);
        draw_as_shaped(expected, file, 24, text, 10, 10 + drawn.ascent());
        int differing = 0;
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 300; ++x) differing += (drawn.canvas.at(x, y) & 0xFFFFFF) != (expected.at(x, y) & 0xFFFFFF);
        }
        EXPECT_EQ(differing, 0) << platform::utf8_from_utf16(text);
        EXPECT_GT(drawn.canvas.width() * drawn.canvas.height() - drawn.canvas.count(0), 100);
    }
    // Found by fallback from a Latin face, each Devanagari word is still shaped whole.
    Drawing fallback(u"DejaVu Sans", -24);
    fallback.draw(u"ध्वनि");
    Drawing own(u"Lohit Devanagari", -24);
    own.draw(u"ध्वनि");
    std::vector<fixtures::InkPiece> a = fallback.pieces(), b = own.pieces();
    ASSERT_EQ(a.size(), b.size()) << describe(a) << " / " << describe(b);
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].width(), b[i].width());
        EXPECT_EQ(a[i].height(), b[i].height());
        EXPECT_EQ(a[i].pixels, b[i].pixels);
    }
}

// Names in the scripts of widely spoken languages are drawn in their letters, found for a
// Latin face among the fonts of scripts/packages.txt, not as the face's boxes: two letters
// draw differently, no stroke of a name is the box, and nothing after a letter is drawn over it.
TEST(Shaping, NamesInOtherScriptsDrawTheirLettersNotBoxes) {
    struct Case {
        const char* script;
        std::u16string name;
        std::u16string letter;
        std::u16string other_letter;
    };
    const Case cases[] = {
        {"Bengali", u"বাংলা গান.wav", u"ক", u"খ"},
        {"Tamil", u"தமிழ் பாடல்.mp3", u"க", u"ங"},
        {"Khmer", u"ចម្រៀងខ្មែរ.ogg", u"ក", u"ខ"},
        {"Telugu", u"తెలుగు పాట.wav", u"క", u"ఖ"},
        {"Gujarati", u"ગુજરાતી ગીત.wav", u"ક", u"ખ"},
        {"Kannada", u"ಕನ್ನಡ ಹಾಡು.wav", u"ಕ", u"ಖ"},
        {"Malayalam", u"മലയാളം പാട്ട്.wav", u"ക", u"ഖ"},
        {"Gurmukhi", u"ਪੰਜਾਬੀ ਗੀਤ.wav", u"ਕ", u"ਖ"},
        {"Odia", u"ଓଡ଼ିଆ ଗୀତ.wav", u"କ", u"ଖ"},
        {"Myanmar", u"မြန်မာ သီချင်း.wav", u"က", u"ခ"},
        {"Sinhala", u"සිංහල ගීතය.wav", u"ක", u"ඛ"},
        {"Sinhala ending in a vowel sign", u"ශ්‍රී ලංකා.mp3", u"කා", u"ඛා"},
        {"Korean in conjoining jamo", u"\u1112\u1161\u11AB\u1100\u1173\u11AF \u1102\u1169\u1105\u1162.wav",
         u"\u1100\u1161", u"\u1102\u1161"},
    };
    Drawing box(u"DejaVu Sans", -24);
    box.draw(u"\uE001");
    ASSERT_EQ(box.pieces().size(), 1u);
    const fixtures::InkPiece the_box = box.pieces().front();
    for (const Case& c : cases) {
        Drawing one(u"DejaVu Sans", -24);
        one.draw(c.letter);
        Drawing other(u"DejaVu Sans", -24);
        other.draw(c.other_letter);
        bool same = true;
        for (int y = 0; y < one.canvas.height(); ++y) same = same && one.canvas.row(y) == other.canvas.row(y);
        EXPECT_FALSE(same) << c.script << ": two letters are not the same box";

        Drawing name(u"DejaVu Sans", -24);
        name.draw(c.name);
        int boxes = 0;
        for (const fixtures::InkPiece& piece : name.pieces()) {
            boxes += piece.width() == the_box.width() && piece.height() == the_box.height() && piece.pixels == the_box.pixels;
        }
        EXPECT_EQ(boxes, 0) << c.script;

        // The name's extension is drawn after its last letter, not over it.
        Drawing head(u"DejaVu Sans", -24);
        head.draw(c.name.substr(0, c.name.rfind(u'.')));
        int head_right = -1;
        int tail_left = name.canvas.width();
        for (int y = 0; y < name.canvas.height(); ++y) {
            for (int x = 0; x < name.canvas.width(); ++x) {
                if (head.canvas.at(x, y) & 0xFFFFFF) head_right = std::max(head_right, x);
                if (head.canvas.at(x, y) != name.canvas.at(x, y)) tail_left = std::min(tail_left, x);
            }
        }
        EXPECT_GE(tail_left, head_right) << c.script;
    }
}
