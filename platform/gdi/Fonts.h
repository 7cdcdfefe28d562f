#pragma once
// Font faces behind HFONT: FreeType faces matched through fontconfig (with a face for each
// character the matched one lacks) that HarfBuzz shapes, and the test face.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/gdi/Gdi.h"
#include "platform/gdi/Shaping.h"

namespace platform::gdi {

// One glyph's coverage (0..255), or its own colours for a colour glyph (an emoji), placed
// relative to the pen position on the baseline.
struct Glyph {
    int left = 0;  // from the pen position to the first column
    int top = 0;   // from the baseline up to the first row
    int width = 0;
    int height = 0;
    std::vector<uint8_t> coverage;
    std::vector<uint32_t> colours;  // 0xAARRGGBB, premultiplied by alpha; empty unless colour
};

struct FontMetrics {
    int em = 0;
    int ascent = 0;
    int descent = 0;
    int average_width = 0;
    int max_width = 0;
    int weight = FW_NORMAL;
    bool italic = false;
    bool underline = false;
};

class FontFace : public RunShaper {
public:
    const FontMetrics& metrics() const { return metrics_; }
    // One line laid out, kept for the next time the same text is drawn or measured. Call with
    // font_lock() held; the reference stays valid until the next call.
    const ShapedLine& shape(std::u16string_view line);

protected:
    FontMetrics metrics_;

private:
    std::unordered_map<std::u16string, ShapedLine> lines_;
};

// FreeType is not thread-safe: every use of a face holds this lock.
std::recursive_mutex& font_lock();

// Null when no face can be had (no font on the machine, or a height beyond reason).
std::shared_ptr<FontFace> create_face(const LOGFONTW& font);
// The face of the stock font that every DC starts with.
std::shared_ptr<FontFace> system_face();
// The face a DC draws with: its font's, else the stock font's (null when neither can be had).
struct DeviceContext;
std::shared_ptr<FontFace> face_of(const DeviceContext& dc);

}  // namespace platform::gdi
