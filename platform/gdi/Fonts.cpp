// Fonts: faces matched by name through fontconfig and rendered by FreeType, with a face found
// by fontconfig for each character the matched one lacks; the test face,
// CreateFontIndirectW and GetTextMetricsW.
#include "platform/gdi/Fonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include <hb-ft.h>
#include <hb.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <tuple>

#include "platform/gdi/GdiObjects.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Unicode.h"
#include "platform/text/Graphemes.h"

namespace platform::gdi {

namespace {

constexpr int kDefaultEm = 16;
constexpr int kMaxHeight = 4096;

std::u16string face_name_of(const LOGFONTW& font) {
    size_t n = 0;
    while (n < size_t(LF_FACESIZE) && font.lfFaceName[n] != 0) {
        ++n;
    }
    return std::u16string(font.lfFaceName, n);
}

bool same_name_ignoring_case(const std::u16string& a, const char16_t* b) {
    size_t n = std::char_traits<char16_t>::length(b);
    if (a.size() != n) {
        return false;
    }
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) {
            return false;
        }
    }
    return true;
}

class TestBoxFace : public FontFace {
public:
    TestBoxFace(int em, const LOGFONTW& font) {
        metrics_.em = em;
        metrics_.descent = em / 4;
        metrics_.ascent = em - metrics_.descent;
        advance_ = std::max(1, em / 2) + (font.lfWeight >= 600 ? 1 : 0);
        metrics_.average_width = advance_;
        metrics_.max_width = advance_;
        metrics_.weight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
        metrics_.italic = font.lfItalic != 0;
        metrics_.underline = font.lfUnderline != 0;
        box_.width = std::max(1, advance_ - 1);
        box_.height = metrics_.ascent;
        box_.top = metrics_.ascent;
        box_.coverage.assign(size_t(box_.width) * size_t(box_.height), 255);
    }

    void faces_for(std::u16string_view cluster, int, std::vector<int>& faces) override {
        for (size_t i = 0; i < cluster.size();) {
            size_t units = 1;
            code_point_at(cluster, i, units);
            faces.push_back(0);
            i += units;
        }
    }

    // One box a character (none for a space, no room for a control character), in the run's
    // direction.
    void shape_run(std::u16string_view line, const TextRun& run, std::vector<RunGlyph>& out) override {
        const size_t first = out.size();
        for (size_t i = run.offset; i < run.offset + run.count;) {
            size_t units = 1;
            const char32_t c = code_point_at(line, i, units);
            RunGlyph g;
            g.cluster = int(i);
            if (c >= 0x20) {
                g.image = c == U' ' ? nullptr : &box_;
                g.advance = advance_;
            }
            out.push_back(g);
            i += units;
        }
        if (run.right_to_left()) {
            std::reverse(out.begin() + ptrdiff_t(first), out.end());
        }
    }

private:
    int advance_ = 1;
    Glyph box_;
};

FT_Library library() {
    static FT_Library instance = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            report("FreeType could not be initialised");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return instance;
}

struct FaceFile {
    std::string path;
    int index = 0;
};

bool fontconfig_ready() {
    static bool ready = [] {
        if (FcInit() != FcTrue) {
            return false;
        }
        std::atexit(FcFini);  // fontconfig keeps its configuration until told to let go
        return true;
    }();
    return ready;
}

struct PatternDeleter {
    void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using Pattern = std::unique_ptr<FcPattern, PatternDeleter>;

struct FontSetDeleter {
    void operator()(FcFontSet* s) const { FcFontSetDestroy(s); }
};

// The device's stock face, which a name the host lacks falls back to, whatever other faces
// the host's configuration prefers.
constexpr char kStockFamily[] = "DejaVu Sans";

// What fontconfig is asked for a family and style, with the configuration's substitutions.
Pattern pattern_for(const std::string& family, bool bold, bool italic) {
    Pattern pattern(FcPatternCreate());
    if (!family.empty()) {
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    }
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(kStockFamily));
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    return pattern;
}

FaceFile file_of(FcPattern* font) {
    FaceFile found;
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(font, FC_FILE, 0, &file) == FcResultMatch && file) {
        found.path = reinterpret_cast<const char*>(file);
        if (FcPatternGetInteger(font, FC_INDEX, 0, &index) == FcResultMatch) {
            found.index = index;
        }
    }
    return found;
}

// fontconfig answers with the nearest face it has, so a missing face falls back to a real one.
FaceFile match_face(const std::string& family, bool bold, bool italic) {
    FaceFile found;
    if (fontconfig_ready()) {
        Pattern pattern = pattern_for(family, bold, italic);
        FcResult result = FcResultNoMatch;
        Pattern match(FcFontMatch(nullptr, pattern.get(), &result));
        if (match) {
            found = file_of(match.get());
        }
    }
    if (found.path.empty()) {
        found.path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    }
    return found;
}

// The installed faces in fontconfig's order of preference for a family and style, each with
// the characters it holds; those that add no character to the ones before are left out.
struct Candidates {
    struct Entry {
        FaceFile file;
        const FcCharSet* characters = nullptr;  // owned by the set
        bool colour = false;                    // its glyphs bring their own colours
    };
    std::unique_ptr<FcFontSet, FontSetDeleter> set;
    std::vector<Entry> entries;
};

// Sorted once per family and style for the whole process; call with font_lock() held.
const Candidates& candidates_for(const std::string& family, bool bold, bool italic) {
    static const Candidates none;
    if (!fontconfig_ready()) {
        return none;
    }
    // Made after fontconfig is ready, so that it is let go before fontconfig is.
    static std::map<std::tuple<std::string, bool, bool>, Candidates> cache;
    auto [it, added] = cache.try_emplace({family, bold, italic});
    Candidates& c = it->second;
    if (added) {
        Pattern pattern = pattern_for(family, bold, italic);
        FcResult result = FcResultNoMatch;
        c.set.reset(FcFontSort(nullptr, pattern.get(), FcTrue, nullptr, &result));
        for (int i = 0; c.set && i < c.set->nfont; ++i) {
            FcCharSet* characters = nullptr;
            FaceFile file = file_of(c.set->fonts[i]);
            FcBool colour = FcFalse;
            if (!file.path.empty() && FcPatternGetCharSet(c.set->fonts[i], FC_CHARSET, 0, &characters) == FcResultMatch) {
                FcPatternGetBool(c.set->fonts[i], FC_COLOR, 0, &colour);
                c.entries.push_back({std::move(file), characters, colour == FcTrue});
            }
        }
    }
    return c;
}

// Text that follows a base character and is drawn with it: marks, joiners and selectors.
bool belongs_to_previous(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
    case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
    case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
        return true;
    default:
        return (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF);
    }
}

// A character that shows nothing and that the shaping leaves out where a face lacks it (a
// joiner, a variation selector): a face need not have it to draw the text around it.
bool may_be_missing(char32_t c) {
    return u_hasBinaryProperty(UChar32(c), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

std::vector<char32_t> code_points_of(std::u16string_view text) {
    std::vector<char32_t> out;
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        out.push_back(code_point_at(text, i, units));
        i += units;
    }
    return out;
}

// The characters composed (NFC): a face that has a letter only composed, a Korean syllable,
// draws it stored decomposed (in conjoining jamo) too, since the shaping composes it to draw.
std::vector<char32_t> composed_code_points_of(std::u16string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* nfc = unorm2_getNFCInstance(&status);
    if (U_FAILURE(status)) {
        return {};
    }
    const UChar* source = reinterpret_cast<const UChar*>(text.data());
    const int32_t length = unorm2_normalize(nfc, source, int32_t(text.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) {
        return {};
    }
    std::u16string out(size_t(length), u'\0');
    status = U_ZERO_ERROR;
    unorm2_normalize(nfc, source, int32_t(text.size()), reinterpret_cast<UChar*>(out.data()), length, &status);
    return U_FAILURE(status) ? std::vector<char32_t>{} : code_points_of(out);
}

// The scripts of the characters, without the common and inherited ones.
std::vector<hb_script_t> scripts_of(const std::vector<char32_t>& characters) {
    std::vector<hb_script_t> out;
    for (char32_t c : characters) {
        const hb_script_t s = hb_unicode_script(hb_unicode_funcs_get_default(), c);
        if (s != HB_SCRIPT_COMMON && s != HB_SCRIPT_INHERITED && s != HB_SCRIPT_UNKNOWN &&
            std::find(out.begin(), out.end(), s) == out.end()) {
            out.push_back(s);
        }
    }
    return out;
}

// The spacing marks (a vowel sign that takes room of its own) of a script.
const std::vector<char32_t>& spacing_marks_of(hb_script_t script) {
    static const std::map<hb_script_t, std::vector<char32_t>> marks = [] {
        std::map<hb_script_t, std::vector<char32_t>> all;
        for (char32_t c = 0x0300; c < 0x20000; ++c) {
            if (u_charType(UChar32(c)) == U_COMBINING_SPACING_MARK) {
                all[hb_unicode_script(hb_unicode_funcs_get_default(), c)].push_back(c);
            }
        }
        return all;
    }();
    static const std::vector<char32_t> none;
    auto it = marks.find(script);
    return it == marks.end() ? none : it->second;
}

// Scripts written one glyph a character, whose kerning and ligatures the device's own text
// drawing leaves out: text in them keeps the widths it had before shaping.
bool is_simple_script(uint32_t script) {
    switch (script) {
    case HB_SCRIPT_LATIN: case HB_SCRIPT_GREEK: case HB_SCRIPT_CYRILLIC: case HB_SCRIPT_COMMON:
    case HB_SCRIPT_INHERITED: case HB_SCRIPT_HAN: case HB_SCRIPT_HIRAGANA: case HB_SCRIPT_KATAKANA:
    case HB_SCRIPT_HANGUL: case HB_SCRIPT_BOPOMOFO: case HB_SCRIPT_ARMENIAN: case HB_SCRIPT_GEORGIAN:
        return true;
    default:
        return false;
    }
}

const std::vector<hb_feature_t>& simple_script_features() {
    static const std::vector<hb_feature_t> features = [] {
        std::vector<hb_feature_t> list;
        for (const char* name : {"-kern", "-liga", "-clig"}) {
            hb_feature_t f;
            if (hb_feature_from_string(name, -1, &f)) {
                list.push_back(f);
            }
        }
        return list;
    }();
    return features;
}

// Whole pixels from 26.6 fixed point, rounded to the nearest.
int pixels(hb_position_t v) {
    return int((int64_t(v) + 32) >> 6);
}

// The source pixels [first, first + weights.size()) that make one pixel of a picture resized.
struct Share {
    int first = 0;
    std::vector<double> weights;
};

// Each of `to` pixels covers an equal stretch of the `from` pixels, weighted by how much of it
// each one covers.
std::vector<Share> shares(int from, int to) {
    std::vector<Share> out(static_cast<size_t>(to));
    const double step = double(from) / to;
    for (int i = 0; i < to; ++i) {
        const double a = i * step;
        const double b = (i + 1) * step;
        out[size_t(i)].first = int(a);
        for (int k = int(a); k < from && k < b; ++k) {
            out[size_t(i)].weights.push_back((std::min(b, k + 1.0) - std::max(a, double(k))) / step);
        }
    }
    return out;
}

// A colour bitmap (premultiplied 0xAARRGGBB) resized to width x height, each pixel the average
// of the area it covers: premultiplied, so no colour bleeds from the transparent edges.
std::vector<uint32_t> resized(const std::vector<uint32_t>& source, int source_width, int source_height, int width,
                              int height) {
    const std::vector<Share> columns = shares(source_width, width);
    const std::vector<Share> rows = shares(source_height, height);
    std::vector<double> across(size_t(source_height) * size_t(width) * 4, 0.0);
    for (int y = 0; y < source_height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Share& share = columns[size_t(x)];
            double* out = &across[(size_t(y) * size_t(width) + size_t(x)) * 4];
            for (size_t k = 0; k < share.weights.size(); ++k) {
                const uint32_t p = source[size_t(y) * size_t(source_width) + size_t(share.first) + k];
                for (int c = 0; c < 4; ++c) {
                    out[c] += share.weights[k] * double((p >> (8 * c)) & 0xFF);
                }
            }
        }
    }
    std::vector<uint32_t> out(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y) {
        const Share& share = rows[size_t(y)];
        for (int x = 0; x < width; ++x) {
            double sum[4] = {0, 0, 0, 0};
            for (size_t k = 0; k < share.weights.size(); ++k) {
                const double* in = &across[((size_t(share.first) + k) * size_t(width) + size_t(x)) * 4];
                for (int c = 0; c < 4; ++c) {
                    sum[c] += share.weights[k] * in[c];
                }
            }
            uint32_t p = 0;
            for (int c = 0; c < 4; ++c) {
                p |= uint32_t(std::clamp(std::lround(sum[c]), 0L, 255L)) << (8 * c);
            }
            out[size_t(y) * size_t(width) + size_t(x)] = p;
        }
    }
    return out;
}

// The strike a face of fixed sizes draws a size from: the smallest as large, else the largest.
int strike_for(FT_Face face, int em) {
    int best = -1;
    for (int i = 0; i < face->num_fixed_sizes; ++i) {
        const FT_Pos ppem = face->available_sizes[i].y_ppem;
        if (best < 0) {
            best = i;
            continue;
        }
        const FT_Pos chosen = face->available_sizes[best].y_ppem;
        const bool large_enough = ppem >= FT_Pos(em) * 64;
        if (chosen < FT_Pos(em) * 64 ? ppem > chosen : (large_enough && ppem < chosen)) {
            best = i;
        }
    }
    return best;
}

// One FreeType face at one pixel size, with the style it has to make up, the HarfBuzz font
// that shapes with it, and its rendered glyphs. A colour face of fixed sizes only (an emoji
// font's bitmaps) draws from its nearest strike, scaled to the size asked for.
class Outline {
public:
    Outline() = default;
    Outline(const Outline&) = delete;
    Outline& operator=(const Outline&) = delete;
    ~Outline() {
        if (shaper_) {
            hb_font_destroy(shaper_);
        }
        if (face_) {
            FT_Done_Face(face_);
        }
    }

    bool load(const FaceFile& file) {
        FT_Library lib = library();
        if (!lib || FT_New_Face(lib, file.path.c_str(), file.index, &face_) != 0) {
            face_ = nullptr;
            return false;
        }
        return true;
    }

    bool set_size(int em, bool bold, bool italic) {
        colour_ = FT_HAS_COLOR(face_);
        if (colour_ && !FT_IS_SCALABLE(face_)) {
            return set_strike(em);
        }
        embolden_ = bold && !colour_ && !(face_->style_flags & FT_STYLE_FLAG_BOLD);
        slant_ = italic && !colour_ && !(face_->style_flags & FT_STYLE_FLAG_ITALIC);
        if (FT_Set_Pixel_Sizes(face_, 0, FT_UInt(em)) != 0) {
            return false;
        }
        // Emboldening widens every glyph by this much (26.6), as FreeType does it.
        extra_advance_ = embolden_ ? hb_position_t(FT_MulFix(face_->units_per_EM, face_->size->metrics.y_scale) / 24) : 0;
        shaper_ = hb_ft_font_create_referenced(face_);
        // Hinted advances, as the glyphs are drawn.
        hb_ft_font_set_load_flags(shaper_, FT_LOAD_DEFAULT);
        return true;
    }

    FT_Face face() const { return face_; }
    hb_font_t* shaper() const { return shaper_; }
    // Its glyphs bring their own colours (emoji).
    bool colour() const { return colour_; }
    // A length of the size's metrics (26.6) in whole pixels, rounded up.
    int pixels_up(FT_Pos v) const { return scale_ == 1.0 ? int((v + 63) >> 6) : int(std::ceil(double(v) * scale_ / 64.0)); }
    bool has(char32_t c) const { return FT_Get_Char_Index(face_, FT_ULong(c)) != 0; }
    bool has_all(const std::vector<char32_t>& characters) const {
        return std::all_of(characters.begin(), characters.end(), [this](char32_t c) { return has(c) || may_be_missing(c); });
    }

    // Whether its shaping gives each spacing mark of the script that it has room of its own,
    // after a dotted circle: a face that lets one take none (as a Sinhala face does with its
    // vowel sign ා) draws the text after the sign over it.
    bool spaces_marks_of(hb_script_t script) {
        auto [it, added] = spaces_marks_.try_emplace(script, true);
        if (added) {
            const hb_position_t circle = width_of(U"\u25CC", script);
            for (char32_t c : spacing_marks_of(script)) {
                if (has(c) && width_of(std::u32string{U'\u25CC', c}, script) <= circle) {
                    it->second = false;
                    break;
                }
            }
        }
        return it->second;
    }

    // Whole pixels, so that a longer text is never narrower.
    int advance(hb_position_t shaped) const { return pixels(shaped != 0 ? shaped + extra_advance_ : 0); }

    // Rendered on first use; the reference stays valid while the outline lives.
    const Glyph& glyph(uint32_t index) {
        auto [it, added] = glyphs_.try_emplace(index);
        if (added) {
            render(index, it->second);
        }
        return it->second;
    }

private:
    hb_position_t width_of(std::u32string_view text, hb_script_t script) const {
        hb_buffer_t* buffer = hb_buffer_create();
        hb_buffer_add_utf32(buffer, reinterpret_cast<const uint32_t*>(text.data()), int(text.size()), 0, int(text.size()));
        hb_buffer_set_script(buffer, script);
        hb_buffer_guess_segment_properties(buffer);  // the script's direction, else left to right
        hb_shape(shaper_, buffer, nullptr, 0);
        unsigned count = 0;
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, &count);
        hb_position_t width = 0;
        for (unsigned i = 0; i < count; ++i) {
            width += positions[i].x_advance;
        }
        hb_buffer_destroy(buffer);
        return width;
    }

    bool set_strike(int em) {
        const int strike = strike_for(face_, em);
        if (strike < 0 || FT_Select_Size(face_, strike) != 0) {
            return false;
        }
        scale_ = double(em) * 64.0 / double(face_->available_sizes[strike].y_ppem);
        // Advances from the font's own metrics at the size asked for, not the strike's.
        hb_face_t* face = hb_ft_face_create_referenced(face_);
        shaper_ = hb_font_create(face);
        hb_face_destroy(face);
        hb_font_set_scale(shaper_, em * 64, em * 64);
        return true;
    }

    void render(uint32_t index, Glyph& g) const {
        if (FT_Load_Glyph(face_, index, colour_ ? FT_LOAD_COLOR : FT_LOAD_DEFAULT) != 0) {
            return;
        }
        FT_GlyphSlot slot = face_->glyph;
        if (embolden_) {
            FT_GlyphSlot_Embolden(slot);
        }
        if (slant_) {
            FT_GlyphSlot_Oblique(slot);
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) {
            return;
        }
        const FT_Bitmap& b = slot->bitmap;
        if (b.pixel_mode == FT_PIXEL_MODE_BGRA) {
            render_colours(slot, g);
            return;
        }
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = int(b.width);
        g.height = int(b.rows);
        g.coverage.resize(size_t(g.width) * size_t(g.height));
        for (int y = 0; y < g.height; ++y) {
            const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
            for (int x = 0; x < g.width; ++x) {
                uint8_t v = b.pixel_mode == FT_PIXEL_MODE_MONO ? ((row[x / 8] >> (7 - x % 8)) & 1 ? 255 : 0) : row[x];
                g.coverage[size_t(y) * size_t(g.width) + size_t(x)] = v;
            }
        }
    }

    void render_colours(FT_GlyphSlot slot, Glyph& g) const {
        const FT_Bitmap& b = slot->bitmap;
        const int width = int(b.width);
        const int height = int(b.rows);
        if (width == 0 || height == 0) {
            return;
        }
        std::vector<uint32_t> pixels(size_t(width) * size_t(height));
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = b.buffer + ptrdiff_t(y) * b.pitch;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + ptrdiff_t(x) * 4;  // blue, green, red, alpha
                pixels[size_t(y) * size_t(width) + size_t(x)] =
                    uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
            }
        }
        g.left = int(std::lround(slot->bitmap_left * scale_));
        g.top = int(std::lround(slot->bitmap_top * scale_));
        g.width = std::max(1, int(std::lround(width * scale_)));
        g.height = std::max(1, int(std::lround(height * scale_)));
        g.colours = g.width == width && g.height == height ? std::move(pixels)
                                                           : resized(pixels, width, height, g.width, g.height);
    }

    FT_Face face_ = nullptr;
    hb_font_t* shaper_ = nullptr;
    bool colour_ = false;
    double scale_ = 1.0;  // from the strike's pixels to the size's
    bool embolden_ = false;
    bool slant_ = false;
    hb_position_t extra_advance_ = 0;
    std::unordered_map<uint32_t, Glyph> glyphs_;
    std::map<hb_script_t, bool> spaces_marks_;
};

// The face fontconfig matched for the font's name; each character it lacks is drawn, at the
// same size, by the first installed face in fontconfig's order that has it (a mark or a
// joiner stays in the face of the character it follows when that face has it). Every measure
// and every drawing takes its glyphs from here, so both always agree on the face.
class FreeTypeFace : public FontFace {
public:
    ~FreeTypeFace() override {
        std::lock_guard guard(font_lock());
        if (buffer_) {
            hb_buffer_destroy(buffer_);
        }
        outlines_.clear();
        own_.reset();
        fallbacks_.clear();
    }

    bool open(const LOGFONTW& font, int height) {
        bold_ = font.lfWeight >= 600;
        italic_ = font.lfItalic != 0;
        family_ = platform::utf8_from_utf16(face_name_of(font));
        own_ = std::make_unique<Outline>();
        if (!own_->load(match_face(family_, bold_, italic_))) {
            return false;
        }
        FT_Face face = own_->face();
        em_ = kDefaultEm;
        if (height < 0) {
            em_ = -height;
        } else if (height > 0) {
            // A positive height asks for the cell (ascent + descent).
            int cell_units = face->ascender - face->descender;
            em_ = cell_units > 0 ? int((int64_t(height) * face->units_per_EM + cell_units / 2) / cell_units) : height;
            em_ = std::max(1, em_);
        }
        if (!own_->set_size(em_, bold_, italic_)) {
            return false;
        }
        buffer_ = hb_buffer_create();
        // A broken surrogate has no glyph anywhere: it shows as the face's box.
        hb_buffer_set_replacement_codepoint(buffer_, 0xFFFF);
        outlines_.push_back(own_.get());
        const FT_Size_Metrics& m = face->size->metrics;
        metrics_.em = em_;
        metrics_.ascent = own_->pixels_up(m.ascender);
        metrics_.descent = own_->pixels_up(-m.descender);
        metrics_.max_width = own_->pixels_up(m.max_advance);
        metrics_.weight = font.lfWeight == 0 ? FW_NORMAL : font.lfWeight;
        metrics_.italic = italic_;
        metrics_.underline = font.lfUnderline != 0;
        metrics_.average_width = shape(u"x").layout.width;
        return true;
    }

    void faces_for(std::u16string_view cluster, int previous, std::vector<int>& faces) override {
        size_t units = 1;
        const char32_t first = code_point_at(cluster, 0, units);
        if (units == cluster.size()) {
            faces.push_back(face_for(first, previous));
            return;
        }
        auto [it, added] = face_of_cluster_.try_emplace(std::u16string(cluster), -1);
        const std::vector<char32_t> characters = code_points_of(cluster);
        if (added) {
            it->second = is_emoji(cluster) ? outline_with(characters, true) : -1;
            if (it->second < 0) {
                it->second = outline_with(characters, false);
            }
            if (it->second < 0) {
                const std::vector<char32_t> composed = composed_code_points_of(cluster);
                if (!composed.empty() && composed != characters) {
                    it->second = outline_with(composed, false);
                }
            }
        }
        if (it->second >= 0) {
            faces.insert(faces.end(), characters.size(), it->second);
            return;
        }
        // No face has them all: each character from a face that has it.
        for (char32_t c : characters) {
            previous = face_for(c, previous);
            faces.push_back(previous);
        }
    }

    void shape_run(std::u16string_view line, const TextRun& run, std::vector<RunGlyph>& out) override {
        Outline& outline = *outlines_[size_t(run.face)];
        hb_buffer_clear_contents(buffer_);
        hb_buffer_add_utf16(buffer_, reinterpret_cast<const uint16_t*>(line.data()), int(line.size()), unsigned(run.offset),
                            int(run.count));
        hb_buffer_set_direction(buffer_, run.right_to_left() ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
        hb_buffer_set_script(buffer_, hb_script_t(run.script));
        hb_buffer_set_language(buffer_, hb_language_from_string("und", -1));
        // An emoji font makes its sequences with ligatures.
        const bool plain = is_simple_script(run.script) && !outline.colour();
        const std::vector<hb_feature_t>* features = plain ? &simple_script_features() : nullptr;
        hb_shape(outline.shaper(), buffer_, features ? features->data() : nullptr, features ? unsigned(features->size()) : 0);
        unsigned count = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer_, &count);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer_, &count);
        for (unsigned i = 0; i < count; ++i) {
            RunGlyph g;
            g.cluster = int(infos[i].cluster);
            // Control characters take no room and show nothing, on one line as in a measure.
            if (size_t(g.cluster) < line.size() && line[size_t(g.cluster)] < 0x20) {
                out.push_back(g);
                continue;
            }
            g.image = &outline.glyph(infos[i].codepoint);
            g.advance = outline.advance(positions[i].x_advance);
            g.x_offset = pixels(positions[i].x_offset);
            g.y_offset = pixels(positions[i].y_offset);
            out.push_back(g);
        }
    }

private:
    int face_for(char32_t c, int previous) {
        if (previous >= 0 && belongs_to_previous(c) && outlines_[size_t(previous)]->has(c)) {
            return previous;
        }
        auto [it, added] = face_of_.try_emplace(c, 0);
        if (added) {
            it->second = u_hasBinaryProperty(UChar32(c), UCHAR_EMOJI_PRESENTATION) ? outline_with({c}, true) : -1;
            if (it->second < 0) {
                it->second = std::max(0, outline_with({c}, false));
            }
        }
        return it->second;
    }

    // The index of the first outline that has every character: the face's own, then those
    // in fontconfig's order; only those of colour faces when asked, and the first that gives
    // the spacing marks of the characters' scripts room when one does. -1 when none has them.
    int outline_with(const std::vector<char32_t>& characters, bool colour) {
        if (!colour && own_->has_all(characters)) {
            return 0;
        }
        const std::vector<hb_script_t> scripts = colour ? std::vector<hb_script_t>{} : scripts_of(characters);
        int unspaced = -1;  // the first that has them but gives a spacing mark no room
        if (!candidates_) {
            candidates_ = &candidates_for(family_, bold_, italic_);
        }
        const std::vector<Candidates::Entry>& entries = candidates_->entries;
        for (size_t i = 0; i < entries.size(); ++i) {
            const FcCharSet* listed = entries[i].characters;
            const auto has = [listed](char32_t c) { return FcCharSetHasChar(listed, FcChar32(c)) || may_be_missing(c); };
            if ((colour && !entries[i].colour) || !std::all_of(characters.begin(), characters.end(), has)) {
                continue;
            }
            auto [it, added] = fallbacks_.try_emplace(i);
            if (added) {
                auto outline = std::make_unique<Outline>();
                if (outline->load(entries[i].file) && outline->set_size(em_, bold_, italic_)) {
                    it->second.outline = std::move(outline);
                    it->second.index = int(outlines_.size());
                    outlines_.push_back(it->second.outline.get());
                }
            }
            Outline* outline = it->second.outline.get();
            if (outline && outline->has_all(characters) && (!colour || outline->colour())) {
                if (std::all_of(scripts.begin(), scripts.end(), [outline](hb_script_t s) { return outline->spaces_marks_of(s); })) {
                    return it->second.index;
                }
                unspaced = unspaced < 0 ? it->second.index : unspaced;
            }
        }
        return unspaced;
    }

    struct Fallback {
        std::unique_ptr<Outline> outline;  // null when it cannot be opened
        int index = 0;
    };

    std::unique_ptr<Outline> own_;
    std::string family_;
    bool bold_ = false;
    bool italic_ = false;
    int em_ = kDefaultEm;
    const Candidates* candidates_ = nullptr;
    std::map<size_t, Fallback> fallbacks_;  // by candidate
    std::vector<Outline*> outlines_;        // by index: the own one, then fallbacks as first used
    std::unordered_map<char32_t, int> face_of_;
    std::unordered_map<std::u16string, int> face_of_cluster_;  // -1: none has them all
    hb_buffer_t* buffer_ = nullptr;
};

}  // namespace

const ShapedLine& FontFace::shape(std::u16string_view line) {
    std::u16string key(line);
    auto it = lines_.find(key);
    if (it != lines_.end()) {
        return it->second;
    }
    // Enough for every line on a few screens; a full cache starts again.
    constexpr size_t kMaxLines = 4096;
    if (lines_.size() >= kMaxLines) {
        lines_.clear();
    }
    return lines_.emplace(std::move(key), shape_line(line, *this)).first->second;
}

std::recursive_mutex& font_lock() {
    static std::recursive_mutex lock;
    return lock;
}

std::shared_ptr<FontFace> create_face(const LOGFONTW& font) {
    if (font.lfHeight < -kMaxHeight || font.lfHeight > kMaxHeight) {
        report("CreateFontIndirectW: height beyond reason");
        return nullptr;
    }
    if (same_name_ignoring_case(face_name_of(font), platform::test_face_name)) {
        int em = font.lfHeight == 0 ? kDefaultEm : (font.lfHeight < 0 ? -font.lfHeight : font.lfHeight);
        return std::make_shared<TestBoxFace>(em, font);
    }
    std::lock_guard guard(font_lock());
    auto face = std::make_shared<FreeTypeFace>();
    if (!face->open(font, font.lfHeight)) {
        report("CreateFontIndirectW: no usable font file");
        return nullptr;
    }
    return face;
}

std::shared_ptr<FontFace> system_face() {
    static std::shared_ptr<FontFace> face = [] {
        LOGFONTW font;
        font.lfHeight = -kDefaultEm;
        font.lfWeight = FW_NORMAL;
        return create_face(font);
    }();
    return face;
}

std::shared_ptr<FontFace> face_of(const DeviceContext& dc) {
    return dc.font && dc.font->face ? dc.font->face : system_face();
}

}  // namespace platform::gdi

using namespace platform::gdi;

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto face = create_face(*font);
    if (!face) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto object = std::make_shared<Font>();
    object->face = std::move(face);
    return static_cast<HFONT>(insert_object(object));
}

BOOL GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
    auto context = find_dc(dc);
    if (!context || !metrics) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    std::shared_ptr<FontFace> face = face_of(*context);
    if (!face) {
        return FALSE;
    }
    const FontMetrics& m = face->metrics();
    *metrics = TEXTMETRICW{};
    metrics->tmAscent = m.ascent;
    metrics->tmDescent = m.descent;
    metrics->tmHeight = m.ascent + m.descent;
    metrics->tmInternalLeading = std::max(0, metrics->tmHeight - m.em);
    metrics->tmAveCharWidth = m.average_width;
    metrics->tmMaxCharWidth = m.max_width;
    metrics->tmWeight = m.weight;
    metrics->tmItalic = m.italic ? 1 : 0;
    metrics->tmUnderlined = m.underline ? 1 : 0;
    return TRUE;
}
