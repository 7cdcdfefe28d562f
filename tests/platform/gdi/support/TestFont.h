#pragma once
// A font made by face name and height, and one selected into a DC for as long as it lives.
#include <string>

#include "platform/gdi/Gdi.h"

namespace gdi_test {

inline HFONT make_font(const char16_t* face, LONG height, LONG weight = FW_NORMAL, BYTE underline = 0) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfUnderline = underline;
    std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
    return CreateFontIndirectW(&lf);
}

class SelectedFont {
public:
    SelectedFont(HDC dc, const char16_t* face, LONG height)
        : dc_(dc), font_(make_font(face, height)), old_(SelectObject(dc, font_)) {}
    ~SelectedFont() {
        SelectObject(dc_, old_);
        DeleteObject(font_);
    }
    SelectedFont(const SelectedFont&) = delete;
    SelectedFont& operator=(const SelectedFont&) = delete;

    HFONT get() const { return font_; }

private:
    HDC dc_;
    HFONT font_;
    HGDIOBJ old_;
};

}  // namespace gdi_test
