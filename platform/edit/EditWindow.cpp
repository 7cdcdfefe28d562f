// The "Edit" window class: the window side of EditText (keys, pen, clipboard, painting).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/clipboard/Clipboard.h"
#include "platform/device/DeviceProfile.h"
#include "platform/edit/Edit.h"
#include "platform/edit/EditText.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/TextLayout.h"
#include "platform/kernel/Unicode.h"
#include "platform/window/Keys.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowTable.h"

namespace {

using platform::edit::EditText;

constexpr char16_t class_name[] = u"Edit";
constexpr uintptr_t blink_timer = 0x4544;  // one of the edit's own; its parent never sees it
constexpr UINT blink_milliseconds = 500;
// Tested in a WM_HOTKEY's lParam by on_back_key, so that the key going up is skipped.
constexpr WORD MOD_KEYUP = 0x1000;

constexpr COLORREF border_colour = RGB(0x70, 0x70, 0x70);
constexpr COLORREF face_colour = RGB(0xFF, 0xFF, 0xFF);
constexpr COLORREF readonly_face_colour = RGB(0xE4, 0xE4, 0xE4);
constexpr COLORREF text_colour = RGB(0x00, 0x00, 0x00);
constexpr COLORREF disabled_text_colour = RGB(0x88, 0x88, 0x88);
constexpr COLORREF selection_colour = RGB(0x2F, 0x5F, 0xC4);
constexpr COLORREF selected_text_colour = RGB(0xFF, 0xFF, 0xFF);

// Per-window state beside the model; the table holds one for each created edit, and edit_proc
// hands it to each handler by reference.
struct Edit {
    EditText model;
    int scroll = 0;  // pixels of the text hidden on the left
    bool focused = false;
    bool dragging = false;
    bool caret_on = true;  // the blink's phase
    char16_t pending_high = 0;  // the first half of a character typed as a surrogate pair
    // Only on_set_input_mode writes it, and only with a mode it accepts.
    LPARAM input_mode = EIM_TEXT;
};

struct EditTable {
    std::mutex lock;
    std::map<HWND, std::shared_ptr<Edit>> edits;  // lock
};

EditTable& edits() {
    // Allocated once and never deleted, so the table stays usable even while other statics are
    // being destroyed.
    static auto* instance = new EditTable;
    return *instance;
}

// Held by the message being handled, so an edit destroyed from inside it (by its parent, on
// EN_CHANGE) stays valid until the handler returns.
std::shared_ptr<Edit> edit_of(HWND window) {
    EditTable& t = edits();
    std::lock_guard guard(t.lock);
    auto it = t.edits.find(window);
    return it == t.edits.end() ? nullptr : it->second;
}

// Whole DPI steps, at least 1: dpi 96 or 144 gives 1, and 192 gives 2.
int scale() {
    return std::max(1, platform::device_profile().dpi / 96);
}

HFONT edit_font() {
    // Made once, on first use, from the dpi at that moment: at dpi 192 the height is -22, a
    // negative height naming the character height.
    static HFONT font = [] {
        LOGFONTW lf;
        lf.lfHeight = -std::max(8, 11 * platform::device_profile().dpi / 96);
        lf.lfWeight = FW_NORMAL;
        return CreateFontIndirectW(&lf);
    }();
    return font;
}

DWORD style_of(HWND window) {
    return static_cast<DWORD>(GetWindowLongW(window, GWL_STYLE));
}

bool is_readonly(HWND window) {
    return (style_of(window) & ES_READONLY) != 0;
}

// Where the text lies in the window, and where each of its characters stands (from the text's
// left edge), laid out whole as it is drawn.
struct Layout {
    RECT inner;
    int line_height = 0;
    int caret_width = 1;
    platform::LineLayout line;

    // Narrowed by the caret's width so that a caret after the last letter still fits inside inner.
    int usable_width() const { return std::max(0, static_cast<int>(inner.right - inner.left) - caret_width); }
};

Layout layout_of(HWND window, const EditText& model) {
    Layout l;
    RECT client;
    GetClientRect(window, &client);
    // A WS_BORDER edit loses one pixel on each side to the frame that paint draws, and 2*scale
    // pixels of padding left and right keep the text off it.
    int border = (style_of(window) & WS_BORDER) ? 1 : 0;
    int pad = 2 * scale();
    l.inner = RECT{client.left + border + pad, client.top + border, client.right - border - pad, client.bottom - border};
    l.caret_width = scale();
    // A memory DC with the edit's font is enough to measure, so no window DC is needed.
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, edit_font());
    TEXTMETRICW tm;
    GetTextMetricsW(dc, &tm);
    l.line_height = tm.tmHeight;
    platform::layout_line(dc, model.text(), l.line);
    SelectObject(dc, old);
    DeleteDC(dc);
    return l;
}

// Scrolls as little as keeps the caret in the field, and shows no blank after the text's end
// while some of it is hidden on the left.
void reveal_caret(Edit& e, const Layout& l) {
    int width = l.usable_width();
    int full = l.line.width;
    int caret = l.line.caret_x(e.model.caret());
    // First pulls scroll back if the text shrank: full 300 and width 100 allow at most 200. Then
    // with caret 250 and scroll 0, 250 > 100, so scroll becomes 150 and the caret sits at the
    // right edge.
    e.scroll = std::min(e.scroll, std::max(0, full - width));
    if (caret - e.scroll > width) {
        e.scroll = caret - width;
    }
    if (caret < e.scroll) {
        e.scroll = caret;
    }
}

// The position whose caret stands nearest to a point in client coordinates.
int position_at(const Edit& e, const Layout& l, int client_x) {
    // From client x to the line's own x: subtract the inner offset, then add back the pixels
    // scrolled off on the left.
    return l.line.position_at(client_x - l.inner.left + e.scroll);
}

void store_window_text(HWND window, const std::u16string& text) {
    // The window table keeps its own copy of the text under its own lock; a window no longer in it
    // is skipped.
    platform::WindowTable& t = platform::window_table();
    std::lock_guard guard(t.lock);
    if (platform::WindowData* w = platform::find_window(window)) {
        w->text = text;
    }
}

void notify_change(HWND window) {
    HWND parent = GetParent(window);
    if (!parent) {
        return;
    }
    auto id = static_cast<WORD>(GetWindowLongW(window, GWL_ID));
    // EN_CHANGE goes in the high word and the control's id in the low, with the edit's handle in
    // lParam, as WM_COMMAND notifications are built.
    SendMessageW(parent, WM_COMMAND, (static_cast<WPARAM>(EN_CHANGE) << 16) | id, reinterpret_cast<LPARAM>(window));
}

// After every change of the caret or the text: keep the caret in view and lit, show it, and
// tell the parent when the text changed.
void refresh(HWND window, Edit& e, bool text_changed) {
    // A fresh layout each time, because the text or the window's width may have changed since the
    // last one.
    reveal_caret(e, layout_of(window, e.model));
    if (e.focused) {
        // Restarting the timer with the caret lit keeps it steadily visible while the user types
        // or moves it.
        e.caret_on = true;
        SetTimer(window, blink_timer, blink_milliseconds, nullptr);
    }
    InvalidateRect(window, nullptr, FALSE);
    if (text_changed) {
        store_window_text(window, e.model.text());
        notify_change(window);
    }
}

void copy(HWND window, const Edit& e) {
    // Without a selection nothing is copied, and the clipboard keeps what it had.
    if (!e.model.has_selection() || !OpenClipboard(window)) {
        return;
    }
    EmptyClipboard();
    HLOCAL memory = platform::local_text_block(e.model.selected());
    // Once SetClipboardData succeeds the clipboard owns the block; it is freed here only when that
    // fails.
    if (memory && !SetClipboardData(CF_UNICODETEXT, memory)) {
        LocalFree(memory);
    }
    CloseClipboard();
}

bool paste(HWND window, Edit& e) {
    if (!OpenClipboard(window)) {
        return false;
    }
    std::u16string text = platform::local_text(GetClipboardData(CF_UNICODETEXT));
    // The clipboard is closed before the model changes. The text then passes through single_line,
    // so pasted line breaks and tabs are dropped.
    CloseClipboard();
    return e.model.replace_selection(platform::edit::single_line(text));
}

bool cut(HWND window, Edit& e) {
    copy(window, e);
    return e.model.delete_selection();
}

void on_key(HWND window, Edit& e, UINT key) {
    // GetKeyState's high bit, tested by < 0, says the key is down now.
    bool shift = GetKeyState(VK_SHIFT) < 0;
    bool ctrl = GetKeyState(VK_CONTROL) < 0;
    bool readonly = is_readonly(window);
    EditText& m = e.model;
    bool changed = false;
    switch (key) {
    case VK_LEFT:
        // With a selection, a plain arrow collapses it to the side the arrow points to instead of
        // stepping.
        if (m.has_selection() && !shift && !ctrl) {
            m.move_caret(m.start(), false);
        } else {
            // Shift keeps the anchor where it was; Ctrl steps by word instead of by letter.
            m.move_caret(ctrl ? m.word_start_before(m.caret()) : m.previous(m.caret()), shift);
        }
        break;
    case VK_RIGHT:
        if (m.has_selection() && !shift && !ctrl) {
            m.move_caret(m.end(), false);
        } else {
            m.move_caret(ctrl ? m.word_end_after(m.caret()) : m.next(m.caret()), shift);
        }
        break;
    case VK_HOME:
        m.move_caret(0, shift);
        break;
    case VK_END:
        m.move_caret(m.length(), shift);
        break;
    case VK_DELETE:
        if (!readonly) {
            // Shift+Delete cuts, Ctrl+Insert copies and Shift+Insert pastes, beside the Ctrl
            // letter shortcuts. The ones that change text are skipped when read-only, while
            // copying still works.
            changed = shift ? cut(window, e) : m.delete_forward();
        }
        break;
    case VK_INSERT:
        if (ctrl) {
            copy(window, e);
        } else if (shift && !readonly) {
            changed = paste(window, e);
        }
        break;
    case 'A':
        if (ctrl) {
            m.select(0, m.length());
        }
        break;
    case 'C':
        if (ctrl) {
            copy(window, e);
        }
        break;
    case 'V':
        if (ctrl && !readonly) {
            changed = paste(window, e);
        }
        break;
    case 'X':
        if (ctrl && !readonly) {
            changed = cut(window, e);
        }
        break;
    // Other keys return with no refresh, leaving scroll and blink alone; typed text comes through
    // WM_CHAR.
    default:
        return;
    }
    refresh(window, e, changed);
}

void on_char(HWND window, Edit& e, WCHAR c) {
    if (is_readonly(window)) {
        return;
    }
    // Any character after a high half consumes it. Only a low half arriving next pairs with it;
    // anything else drops it.
    char16_t high = e.pending_high;
    e.pending_high = 0;
    // Backspace comes as a character, not a key, so it is handled here rather than in on_key.
    if (c == u'\b') {
        refresh(window, e, e.model.delete_backward());
    } else if (c >= 0xD800 && c < 0xDC00) {
        e.pending_high = c;
    } else if (c >= 0xDC00 && c < 0xE000) {
        if (high) {
            const char16_t pair[] = {high, c};
            refresh(window, e, e.model.replace_selection(std::u16string_view(pair, 2)));
        }
    } else if (c >= 32 && c != 127) {
        refresh(window, e, e.model.replace_selection(std::u16string_view(&c, 1)));
    }
}

POINT point_of(LPARAM lParam) {
    // Signed 16-bit halves, so a pen dragged left of the window gives a negative x rather than a
    // large one.
    return POINT{static_cast<int16_t>(lParam & 0xFFFF), static_cast<int16_t>((lParam >> 16) & 0xFFFF)};
}

void on_pen(HWND window, Edit& e, UINT message, LPARAM lParam) {
    int x = point_of(lParam).x;
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        // Tapping an edit that lacks the focus takes it before placing the caret.
        if (GetFocus() != window) {
            SetFocus(window);
        }
        int at = position_at(e, layout_of(window, e.model), x);
        if (message == WM_LBUTTONDBLCLK) {
            // A double tap selects without starting a drag, so later pen moves leave the word
            // selected.
            e.model.select_word_at(at);
        } else {
            e.model.move_caret(at, GetKeyState(VK_SHIFT) < 0);
            e.dragging = true;
            // Capture keeps WM_MOUSEMOVE and WM_LBUTTONUP coming while the pen leaves the window;
            // Shift+tap extends from the old anchor.
            SetCapture(window);
        }
    } else if (message == WM_MOUSEMOVE) {
        if (!e.dragging) {
            return;
        }
        e.model.move_caret(position_at(e, layout_of(window, e.model), x), true);
    } else if (message == WM_LBUTTONUP) {
        if (e.dragging) {
            e.dragging = false;
            ReleaseCapture();
        }
        // The release changes nothing shown, so it skips the refresh.
        return;
    }
    refresh(window, e, false);
}

void fill(HDC dc, RECT r, COLORREF colour) {
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// The whole text, so that its letters stay joined, showing only between from_x and to_x.
void draw_between(HDC dc, const std::u16string& text, int origin, const RECT& line, const RECT& inner, int from_x, int to_x,
                  COLORREF colour) {
    from_x = std::max(from_x, static_cast<int>(inner.left));
    to_x = std::min(to_x, static_cast<int>(inner.right));
    if (to_x <= from_x) {
        return;
    }
    // The clip is reset before narrowing, because the previous draw left its own columns as the
    // clip.
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, from_x, inner.top, to_x, inner.bottom);
    // Starts at origin for every piece, so the text lands in the same scrolled place each time and
    // the pieces line up.
    RECT r{origin, line.top, line.right, line.bottom};
    SetTextColor(dc, colour);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
}

void paint(HWND window, Edit& e) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(window, &ps);
    RECT client;
    GetClientRect(window, &client);
    bool enabled = IsWindowEnabled(window) != 0;
    // Read-only and disabled edits share the grey face.
    COLORREF face = is_readonly(window) || !enabled ? readonly_face_colour : face_colour;
    if (style_of(window) & WS_BORDER) {
        fill(dc, client, border_colour);
        fill(dc, RECT{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1}, face);
    } else {
        fill(dc, client, face);
    }
    Layout l = layout_of(window, e.model);
    IntersectClipRect(dc, l.inner.left, l.inner.top, l.inner.right, l.inner.bottom);
    HGDIOBJ old = SelectObject(dc, edit_font());
    SetBkMode(dc, TRANSPARENT);
    int top = l.inner.top + ((l.inner.bottom - l.inner.top) - l.line_height) / 2;
    RECT line{l.inner.left, top, l.inner.right, top + l.line_height};
    // The x, in client pixels, of the text's left edge; scroll moves it left of inner.
    int origin = l.inner.left - e.scroll;
    const std::u16string& text = e.model.text();
    COLORREF ink = enabled ? text_colour : disabled_text_colour;
    // The selection shows only while the edit has the focus, in as many pieces as it takes.
    std::vector<platform::Span> pieces = e.focused ? l.line.spans(e.model.start(), e.model.end()) : std::vector<platform::Span>();
    // Filled before any text is drawn: each draw leaves the DC clipped to its own columns.
    for (const platform::Span& piece : pieces) {
        fill(dc, RECT{origin + piece.left, line.top, origin + piece.right, line.bottom}, selection_colour);
    }
    // The visible width is split into runs inside and outside the selection, and each run draws
    // the whole text in its own colour.
    for (const platform::Stretch& s : platform::stretches(pieces, origin, l.inner.left, l.inner.right)) {
        draw_between(dc, text, origin, line, l.inner, s.left, s.right, s.selected ? selected_text_colour : ink);
    }
    // Restores the inner clip that the draws narrowed, so the caret can be painted anywhere in the
    // field.
    SelectClipRgn(dc, nullptr);
    IntersectClipRect(dc, l.inner.left, l.inner.top, l.inner.right, l.inner.bottom);
    if (e.focused && e.caret_on) {
        int x = origin + l.line.caret_x(e.model.caret());
        // Strictly inside a selected piece the caret is drawn in the selected text colour so it
        // shows on the selection; at a piece's edge it uses the ink.
        bool inside = std::any_of(pieces.begin(), pieces.end(),
                                  [&](const platform::Span& p) { return x > origin + p.left && x < origin + p.right; });
        fill(dc, RECT{x, line.top, x + l.caret_width, line.bottom}, inside ? selected_text_colour : ink);
    }
    SelectObject(dc, old);
    EndPaint(window, &ps);
}

bool creatable(const CREATESTRUCTW& create) {
    auto style = static_cast<DWORD>(create.style);
    // The low 16 bits carry the edit flags: only ES_AUTOHSCROLL and ES_READONLY may appear there,
    // and ES_AUTOHSCROLL must.
    DWORD edit_bits = style & 0xFFFF;
    if ((edit_bits & ~(ES_AUTOHSCROLL | ES_READONLY)) != 0 || !(edit_bits & ES_AUTOHSCROLL)) {
        std::fprintf(stderr, "platform: an edit of style 0x%x is not supported (single-line, ES_AUTOHSCROLL)\n",
                     static_cast<unsigned>(edit_bits));
        return false;
    }
    return true;
}

LRESULT on_create(HWND window, const CREATESTRUCTW& create) {
    if (!creatable(create)) {
        // Returning -1 from WM_CREATE makes the window's creation fail.
        return -1;
    }
    auto e = std::make_shared<Edit>();
    // The window name becomes the first text; a null name gives an empty one.
    e->model.assign(create.lpszName ? std::u16string_view(create.lpszName) : std::u16string_view());
    EditTable& t = edits();
    std::lock_guard guard(t.lock);
    t.edits[window] = e;
    return 0;
}

void on_destroy(HWND window) {
    // The timer stops and the entry is erased, while edit_proc's own shared_ptr keeps the Edit
    // alive until it returns.
    KillTimer(window, blink_timer);
    EditTable& t = edits();
    std::lock_guard guard(t.lock);
    t.edits.erase(window);
}

LRESULT on_set_text(HWND window, Edit& e, LPARAM lParam) {
    auto text = reinterpret_cast<LPCWSTR>(lParam);
    std::u16string_view next = text ? std::u16string_view(text) : std::u16string_view();
    // Compared before assign replaces the text. The caret and anchor go to 0 and the view scrolls
    // back to the left edge.
    bool changed = next != e.model.text();
    e.model.assign(next);
    e.scroll = 0;
    DefWindowProcW(window, WM_SETTEXT, 0, lParam);
    // refresh is told false, and the notice is sent on its own after it, so setting the same text
    // again sends no EN_CHANGE.
    refresh(window, e, false);
    if (changed) {
        notify_change(window);
    }
    return TRUE;
}

LRESULT on_get_selection(const Edit& e, WPARAM wParam, LPARAM lParam) {
    auto start = static_cast<DWORD>(e.model.start());
    auto end = static_cast<DWORD>(e.model.end());
    if (auto* out = reinterpret_cast<DWORD*>(wParam)) {
        *out = start;
    }
    if (auto* out = reinterpret_cast<DWORD*>(lParam)) {
        *out = end;
    }
    // Each end is capped at 0xFFFF to fit its 16-bit half: start 5 and end 70000 give 5 | 0xFFFF
    // << 16, while the DWORD outputs keep the full values.
    return static_cast<LRESULT>(std::min<DWORD>(start, 0xFFFF) | (std::min<DWORD>(end, 0xFFFF) << 16));
}

void on_set_selection(HWND window, Edit& e, WPARAM wParam, LPARAM lParam) {
    // Cast through intptr_t so that -1 survives. Anchor -1 collapses the selection onto the caret,
    // and a negative caret means the text's end, so (0, -1) selects everything.
    auto anchor = static_cast<int>(static_cast<intptr_t>(wParam));
    auto caret = static_cast<int>(lParam);
    if (anchor == -1) {
        e.model.select(e.model.caret(), e.model.caret());
    } else {
        e.model.select(anchor, caret < 0 ? e.model.length() : caret);
    }
    refresh(window, e, false);
}

LRESULT on_set_readonly(HWND window, WPARAM wParam) {
    DWORD style = style_of(window);
    // Only the style bit changes; the paint and the key, char and Back handlers read it again each
    // time.
    style = wParam ? (style | ES_READONLY) : (style & ~ES_READONLY);
    SetWindowLongW(window, GWL_STYLE, static_cast<LONG_PTR>(style));
    InvalidateRect(window, nullptr, FALSE);
    return TRUE;
}

LRESULT on_set_input_mode(Edit& e, LPARAM mode) {
    // Any other mode is reported on stderr and refused with FALSE, and the current mode stays.
    if (mode != EIM_NUMBERS && mode != EIM_TEXT) {
        std::fprintf(stderr, "platform: edit input mode %lld is not supported\n", static_cast<long long>(mode));
        return FALSE;
    }
    e.input_mode = mode;
    return TRUE;
}

void on_focus(HWND window, Edit& e, bool gained) {
    e.focused = gained;
    // The caret is lit on either change, so it shows at once on the next focus. Losing the focus
    // also drops a half-typed surrogate pair.
    e.caret_on = true;
    if (gained) {
        SetTimer(window, blink_timer, blink_milliseconds, nullptr);
    } else {
        KillTimer(window, blink_timer);
        e.pending_high = 0;
    }
    InvalidateRect(window, nullptr, FALSE);
}

// The Back key going down, handed back by the shell: it deletes as Backspace does.
void on_back_key(HWND window, Edit& e, LPARAM lParam) {
    // The high word holds the virtual key and the MOD_KEYUP bit marks the release, so only the
    // press deletes.
    bool back = ((lParam >> 16) & 0xFFFF) == VK_ESCAPE;
    bool going_up = (lParam & MOD_KEYUP) != 0;
    if (back && !going_up && !is_readonly(window)) {
        refresh(window, e, e.model.delete_backward());
    }
}

LRESULT edit_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Handled before the lookup, because the table has no entry until on_create adds one.
    if (message == WM_CREATE) {
        return on_create(window, *reinterpret_cast<const CREATESTRUCTW*>(lParam));
    }
    std::shared_ptr<Edit> e = edit_of(window);
    if (!e) {
        // Messages for a window with no entry in the table go to the default procedure.
        return DefWindowProcW(window, message, wParam, lParam);
    }
    switch (message) {
    case WM_DESTROY:
        on_destroy(window);
        return 0;
    case WM_PAINT:
        paint(window, *e);
        return 0;
    case WM_ERASEBKGND:
        return 1;  // the paint covers every pixel
    case WM_SIZE:
        refresh(window, *e, false);
        return 0;
    case WM_ENABLE:
        InvalidateRect(window, nullptr, FALSE);
        return 0;
    case WM_SETFOCUS:
        on_focus(window, *e, true);
        return 0;
    case WM_KILLFOCUS:
        on_focus(window, *e, false);
        return 0;
    case WM_TIMER:
        // Other timers are ignored; each blink tick flips the phase and repaints.
        if (wParam == blink_timer) {
            e->caret_on = !e->caret_on;
            InvalidateRect(window, nullptr, FALSE);
        }
        return 0;
    case WM_KEYDOWN:
        on_key(window, *e, static_cast<UINT>(wParam));
        return 0;
    case WM_CHAR:
        on_char(window, *e, static_cast<WCHAR>(wParam));
        return 0;
    case WM_HOTKEY:
        on_back_key(window, *e, lParam);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        on_pen(window, *e, message, lParam);
        return 0;
    case WM_CAPTURECHANGED:
        // When another window takes the capture, the drag ends without a button-up.
        e->dragging = false;
        return 0;
    case WM_SETTEXT:
        return on_set_text(window, *e, lParam);
    case EM_GETSEL:
        return on_get_selection(*e, wParam, lParam);
    case EM_SETSEL:
        on_set_selection(window, *e, wParam, lParam);
        return 0;
    case EM_SETREADONLY:
        return on_set_readonly(window, wParam);
    case EM_SETINPUTMODE:
        return on_set_input_mode(*e, lParam);
    default:
        return DefWindowProcW(window, message, wParam, lParam);
    }
}

}  // namespace

namespace platform {

bool register_system_class(std::u16string_view name) {
    // Only the name Edit, matched in any case, is registered here; any other name returns false.
    if (!equal_ignoring_case(name, class_name)) {
        return false;
    }
    WNDCLASSW wc;
    // CS_DBLCLKS makes double taps arrive as WM_LBUTTONDBLCLK, which on_pen turns into a word
    // selection.
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = edit_proc;
    wc.lpszClassName = class_name;
    return RegisterClassW(&wc) != 0;
}

}  // namespace platform
