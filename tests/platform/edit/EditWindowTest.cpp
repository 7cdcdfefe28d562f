/*
 * Drives a headless single-line edit control, made as a child of a popup parent window, with
 * simulated keys, typed text, pen taps and clipboard contents, then checks its text, selection,
 * EN_CHANGE count and screen pixels. The EditWindow fixture registers the parent class once,
 * freezes the test clock, creates the edit with id 7 and focuses it. Each test resets text and
 * selection with start_with, acts through perform or tap_at, and reads results back with text,
 * selection, clipboard_text or h::screen_pixels. The parent's window procedure adds each EN_CHANGE
 * from the edit to the shared changes counter, which settle zeroes, and destroys the edit from
 * inside that notification when destroy_on_change is set.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "platform/clipboard/Clipboard.h"
#include "platform/device/DeviceProfile.h"
#include "platform/display/Display.h"
#include "platform/display/Headless.h"
#include "platform/edit/Edit.h"
#include "platform/gdi/Gdi.h"
#include "platform/kernel/Core.h"
#include "platform/window/Window.h"

namespace {

namespace h = platform::headless;

// Passed as the edit's HMENU; parent_proc counts only notifications carrying this id, so an edit
// made with another id, such as the one made with a null menu in StylesItCannotShowAreRefused, is
// never counted.
constexpr int edit_id = 7;
// ES_AUTOHSCROLL is required: StylesItCannotShowAreRefused expects creation to fail without it.
constexpr DWORD edit_style = WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL;

int changes = 0;            // EN_CHANGE notifications of the edit under test
// When set, parent_proc destroys the edit inside its own EN_CHANGE; TearDown clears it so it
// cannot carry into the next test.
bool destroy_on_change = false;

// WM_COMMAND carries the notification code in the high word of wParam, the control id in the low
// word and the control's handle in lParam; for EN_CHANGE from this edit, wParam is (EN_CHANGE <<
// 16) | 7.
LRESULT parent_proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_COMMAND && ((wParam >> 16) & 0xFFFF) == EN_CHANGE && (wParam & 0xFFFF) == edit_id) {
        ++changes;
        if (destroy_on_change) {
            // Destroys the edit while it is still sending the notification, so the edit has to
            // survive losing its window in the middle of a change.
            DestroyWindow(reinterpret_cast<HWND>(lParam));
        }
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

std::u16string clipboard_text() {
    if (!OpenClipboard(nullptr)) {
        return u"<not open>";
    }
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    // The data is read while the clipboard is still open, and the clipboard is closed only after
    // that.
    std::u16string text = data ? platform::local_text(data) : u"<none>";
    CloseClipboard();
    return text;
}

// EmptyClipboard runs first so that only this text remains on the clipboard; the ASSERT macros
// return only from this helper, not from the calling test.
void put_on_clipboard(std::u16string_view text) {
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, platform::local_text_block(text)), nullptr);
    CloseClipboard();
}

// One step of a user: a key (with Shift or Ctrl held), device-typed text, or desktop text.
struct Act {
    // key is read only for Key, and text only for Type and Desktop.
    enum Kind { Key, Type, Desktop } kind = Key;
    UINT key = 0;
    bool shift = false;
    bool ctrl = false;
    std::u16string text;
};

// Each helper fills only the fields its kind reads; none sets both shift and ctrl, so no step
// holds Ctrl and Shift together.
Act key(UINT vk) {
    return Act{Act::Key, vk, false, false, {}};
}
Act shifted(UINT vk) {
    return Act{Act::Key, vk, true, false, {}};
}
Act ctrl(UINT vk) {
    return Act{Act::Key, vk, false, true, {}};
}
Act typed(std::u16string text) {
    return Act{Act::Type, 0, false, false, std::move(text)};
}
Act desktop(std::u16string text) {
    return Act{Act::Desktop, 0, false, false, std::move(text)};
}

// Text with a selection, what a user does to it, then the text, the selection and the number of
// EN_CHANGE notifications.
struct EditCase {
    // Used as the SCOPED_TRACE-like label streamed after each failed expectation.
    const char* name;
    std::u16string text;
    // anchor and caret are sent to EM_SETSEL in that order, so the caret may lie before the
    // anchor; start and end are the EM_GETSEL result, always low then high.
    int anchor;
    int caret;
    std::vector<Act> acts;
    std::u16string after;
    int start;
    int end;
    // Counted only from the first act, because start_with zeroes the counter after setting the
    // text.
    int changes;
};

class EditWindow : public ::testing::Test {
protected:
    // The static lambda runs once per process, so the parent class is registered only on the first
    // SetUp and not again in later tests.
    void SetUp() override {
        static bool registered = [] {
            WNDCLASSW wc;
            wc.lpfnWndProc = parent_proc;
            wc.lpszClassName = u"EditParent";
            return RegisterClassW(&wc) != 0;
        }();
        (void)registered;
        // A frozen clock: the caret does not blink, and two quick taps make a double tap.
        h::use_test_clock(5000);
        // The parent is placed at the top of the work area and is 400 by 200, wide enough for the
        // 200-pixel edit at x 10.
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        parent = CreateWindowExW(0, u"EditParent", u"Parent", WS_POPUP | WS_VISIBLE, 0, work.top, 400, 200, nullptr,
                                 nullptr, nullptr, nullptr);
        edit = make_edit(edit_style, 200);
        ASSERT_NE(edit, nullptr);
        SetFocus(edit);
        // Discards any EN_CHANGE raised while creating and focusing the edit.
        settle();
    }

    void TearDown() override {
        // Destroying the parent also destroys its child edit; the pump lets the resulting messages
        // run before the flag and clock are reset.
        DestroyWindow(parent);
        pump();
        destroy_on_change = false;
        h::release_clock();
    }

    // Puts the edit at client (10, 10), 30 pixels high, with id edit_id; it returns nullptr when
    // the style is refused.
    HWND make_edit(DWORD style, int width) {
        return CreateWindowExW(0, u"edit", nullptr, style, 10, 10, width, 30, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(edit_id)), nullptr, nullptr);
    }

    // Drains every queued message of the thread, so work posted by a key or tap has run before the
    // caller checks anything.
    static void pump() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }

    // Zeroes changes after pumping, so notifications caused by setup are not counted against a
    // case.
    void settle() {
        pump();
        changes = 0;
    }

    // The text goes in before the selection so that the selection's positions refer to the new
    // text; the EN_CHANGE raised by SetWindowTextW is then cleared by settle.
    void start_with(const std::u16string& text, int anchor, int caret) {
        SetWindowTextW(edit, text.c_str());
        SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(anchor), caret);
        settle();
    }

    // Modifiers go down before the key and come up after it in reverse order, with a pump in
    // between, so the edit handles the key while Shift or Ctrl is still held.
    static void perform(const Act& a) {
        switch (a.kind) {
        case Act::Key:
            if (a.shift) {
                h::key_down(VK_SHIFT);
            }
            if (a.ctrl) {
                h::key_down(VK_CONTROL);
            }
            h::key_press(a.key);
            pump();
            if (a.ctrl) {
                h::key_up(VK_CONTROL);
            }
            if (a.shift) {
                h::key_up(VK_SHIFT);
            }
            break;
        case Act::Type:
            h::type_text(a.text);
            break;
        case Act::Desktop:
            h::desktop_type(0, a.text);
            break;
        }
        // A final pump lets anything queued by the key-ups or the typed text run before checking.
        pump();
    }

    std::u16string text() const {
        // GetWindowTextW truncates to 255 characters plus the terminator; every text in these
        // tests is shorter.
        WCHAR buffer[256] = {};
        GetWindowTextW(edit, buffer, 256);
        return buffer;
    }

    std::pair<int, int> selection() const {
        // 99 is a sentinel that shows up in a failure if EM_GETSEL leaves either output untouched.
        DWORD start = 99;
        DWORD end = 99;
        SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return {static_cast<int>(start), static_cast<int>(end)};
    }

    // Each case starts from its own text and selection, so cases do not depend on each other's
    // results.
    void run(std::span<const EditCase> cases) {
        for (const EditCase& c : cases) {
            start_with(c.text, c.anchor, c.caret);
            for (const Act& a : c.acts) {
                perform(a);
            }
            EXPECT_EQ(text(), c.after) << c.name;
            EXPECT_EQ(selection(), std::make_pair(c.start, c.end)) << c.name;
            EXPECT_EQ(changes, c.changes) << c.name;
        }
    }

    // The client x of a position in the edit's text while it is not scrolled, measured as the
    // edit draws: its font, a one-pixel border and two pixels per 96 dpi of padding.
    static int x_of(const std::u16string& text, int position) {
        // Uses the same height rule as the edit: 11 pixels at 96 dpi, 22 at 192 dpi, never under
        // 8.
        int dpi = platform::device_profile().dpi;
        LOGFONTW lf;
        lf.lfHeight = -std::max(8, 11 * dpi / 96);
        HFONT font = CreateFontIndirectW(&lf);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        RECT r{0, 0, 0, 0};
        // Position 0 skips the measurement and gives only the border and padding.
        if (position > 0) {
            DrawTextW(dc, text.c_str(), position, &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        }
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
        // At 96 dpi the offset is 1 + 2 * 1 = 3, so x_of(u"abc  def", 2) is 3 plus the width of
        // "ab"; at 192 dpi the offset is 5. Positions are UTF-16 units.
        return 1 + 2 * std::max(1, dpi / 96) + (r.right - r.left);
    }

    POINT on_screen(int client_x) const {
        // y 15 is near the vertical middle of the 30-pixel-high edit.
        POINT p{client_x, 15};
        ClientToScreen(edit, &p);
        return p;
    }

    // A tap long after the last one; a second_tap follows at once (a double tap).
    void tap_at(int client_x, bool second_tap = false) {
        if (!second_tap) {
            h::step_clock(1000);
        }
        POINT p = on_screen(client_x);
        h::tap(p.x, p.y);
        pump();
    }

    // Filled by SPI_GETWORKAREA in SetUp.
    RECT work;
    HWND parent = nullptr;
    HWND edit = nullptr;
};

TEST_F(EditWindow, KeysAndTypingEditTheTextAndTheSelection) {
    const std::u16string pair = u"a\U0001F600b";  // a, a surrogate pair, b
    // Positions are UTF-16 units: in pair, a is at 0, the emoji takes 1 and 2, and b is at 3, so
    // Right from 1 lands at 3 and Backspace from 3 removes two units and leaves the caret at 1.
    // Each typed character raises its own EN_CHANGE ("A-b." gives 4), while a desktop surrogate
    // pair gives one.
    const EditCase cases[] = {
        {"typing inserts at the caret", u"ac", 1, 1, {typed(u"b")}, u"abc", 2, 2, 1},
        {"capitals and punctuation type too", u"", 0, 0, {typed(u"A-b.")}, u"A-b.", 4, 4, 4},
        {"typing replaces the selection", u"hello", 1, 4, {typed(u"a")}, u"hao", 2, 2, 1},
        {"desktop text types accents once", u"", 0, 0, {desktop(u"\u00e9t\u00e9")}, u"\u00e9t\u00e9", 3, 3, 3},
        {"a typed surrogate pair is one insertion", u"", 0, 0, {desktop(u"\U0001F600")}, u"\U0001F600", 2, 2, 1},
        {"Backspace at the start changes nothing", u"ab", 0, 0, {key(VK_BACK)}, u"ab", 0, 0, 0},
        {"Backspace deletes before the caret", u"abc", 2, 2, {key(VK_BACK)}, u"ac", 1, 1, 1},
        {"Backspace deletes the selection", u"abcd", 3, 1, {key(VK_BACK)}, u"ad", 1, 1, 1},
        {"Backspace takes a surrogate pair whole", pair, 3, 3, {key(VK_BACK)}, u"ab", 1, 1, 1},
        {"Delete at the end changes nothing", u"ab", 2, 2, {key(VK_DELETE)}, u"ab", 2, 2, 0},
        {"Delete removes after the caret", u"abc", 1, 1, {key(VK_DELETE)}, u"ac", 1, 1, 1},
        {"Left leaves the selection at its start", u"abcd", 1, 3, {key(VK_LEFT)}, u"abcd", 1, 1, 0},
        {"Right leaves the selection at its end", u"abcd", 3, 1, {key(VK_RIGHT)}, u"abcd", 3, 3, 0},
        {"Left at the start stays", u"ab", 0, 0, {key(VK_LEFT)}, u"ab", 0, 0, 0},
        {"Right steps over a surrogate pair", pair, 1, 1, {key(VK_RIGHT)}, pair, 3, 3, 0},
        {"Shift+Left at the start keeps the selection", u"ab", 0, 0, {shifted(VK_LEFT)}, u"ab", 0, 0, 0},
        {"Shift+Left extends from the caret", u"abc", 2, 2, {shifted(VK_LEFT)}, u"abc", 1, 2, 0},
        {"Shift moves the caret end, not the anchor", u"abc", 2, 2,
         {shifted(VK_LEFT), shifted(VK_RIGHT), shifted(VK_RIGHT)}, u"abc", 2, 3, 0},
        {"Ctrl+Right stops at the next word", u"one two", 1, 1, {ctrl(VK_RIGHT)}, u"one two", 4, 4, 0},
        {"Ctrl+Left goes to the word's start", u"one two", 6, 6, {ctrl(VK_LEFT)}, u"one two", 4, 4, 0},
        {"Ctrl+Left from a word's start goes to the one before", u"one two", 4, 4, {ctrl(VK_LEFT)}, u"one two", 0, 0, 0},
        {"Home and Shift+End", u"abc", 2, 2, {key(VK_HOME), shifted(VK_RIGHT), shifted(VK_END)}, u"abc", 0, 3, 0},
        {"Shift+Home selects back to the start", u"abc", 2, 2, {shifted(VK_HOME)}, u"abc", 0, 2, 0},
        {"Ctrl+A selects everything", u"abc", 1, 1, {ctrl('A')}, u"abc", 0, 3, 0},
        {"Enter, Tab and Esc type nothing", u"ab", 1, 1, {key(VK_RETURN), key(VK_TAB), key(VK_ESCAPE)}, u"ab", 1, 1, 0},
        {"Up and Down do nothing on one line", u"ab", 1, 1, {key(VK_UP), key(VK_DOWN)}, u"ab", 1, 1, 0},
        {"Ctrl+letter is a shortcut, not text", u"ab", 1, 1, {ctrl('B')}, u"ab", 1, 1, 0},
    };
    run(cases);
}

TEST_F(EditWindow, ClipboardKeysCopyCutAndPasteOneLine) {
    // Unlike EditCase, each case carries the clipboard's text before and after a single act.
    struct Case {
        const char* name;
        std::u16string text;
        int anchor;
        int caret;
        std::u16string clipboard_before;
        Act act;
        std::u16string after;
        std::u16string clipboard_after;
        int changes;
    };
    const Case cases[] = {
        {"Ctrl+C copies the selection", u"hello", 1, 3, u"x", ctrl('C'), u"hello", u"el", 0},
        {"Ctrl+Insert copies too", u"hello", 0, 2, u"x", ctrl(VK_INSERT), u"hello", u"he", 0},
        {"copying nothing keeps the clipboard", u"hello", 2, 2, u"kept", ctrl('C'), u"hello", u"kept", 0},
        {"Ctrl+X cuts", u"hello", 1, 4, u"x", ctrl('X'), u"ho", u"ell", 1},
        {"Shift+Delete cuts", u"hello", 0, 1, u"x", shifted(VK_DELETE), u"ello", u"h", 1},
        {"Ctrl+V pastes over the selection", u"hello", 1, 4, u"ipp", ctrl('V'), u"hippo", u"ipp", 1},
        {"Shift+Insert pastes", u"ab", 1, 1, u"-", shifted(VK_INSERT), u"a-b", u"-", 1},
        {"line breaks and tabs are not pasted", u"", 0, 0, u"one\r\ntwo\tthree", ctrl('V'), u"onetwothree",
         u"one\r\ntwo\tthree", 1},
        {"an empty clipboard pastes nothing", u"ab", 1, 1, u"", ctrl('V'), u"ab", u"", 0},
    };
    // The clipboard is filled before start_with, so the edit sees the case's clipboard text from
    // its first act; an empty clipboard_before puts an empty text on it, which pastes nothing and
    // raises no change.
    for (const Case& c : cases) {
        put_on_clipboard(c.clipboard_before);
        start_with(c.text, c.anchor, c.caret);
        perform(c.act);
        EXPECT_EQ(text(), c.after) << c.name;
        EXPECT_EQ(clipboard_text(), c.clipboard_after) << c.name;
        EXPECT_EQ(changes, c.changes) << c.name;
    }
}

TEST_F(EditWindow, ReadOnlyEditMovesAndCopiesButNeverChanges) {
    // EM_SETREADONLY must both succeed and set ES_READONLY in the window's style.
    EXPECT_TRUE(SendMessageW(edit, EM_SETREADONLY, TRUE, 0));
    EXPECT_NE(GetWindowLongW(edit, GWL_STYLE) & ES_READONLY, 0);
    // Every route that could change the text: typing, desktop text, both deletions, both pastes
    // and both cuts.
    const Act acts[] = {typed(u"x"), desktop(u"y"), key(VK_BACK), key(VK_DELETE), ctrl('V'), shifted(VK_INSERT),
                        ctrl('X'), shifted(VK_DELETE)};
    for (const Act& a : acts) {
        put_on_clipboard(u"clip");
        // Text and selection are reset before each act, so a failing act cannot hide a later one.
        start_with(u"abc", 0, 2);
        perform(a);
        EXPECT_EQ(text(), u"abc");
        EXPECT_EQ(changes, 0);
        // WM_HOTKEY carrying VK_ESCAPE in the high word of lParam deletes a character in a
        // writable edit (see TheBackKeyHandedBackDeletesWhenItGoesDown); a read-only edit must
        // ignore it.
        SendMessageW(edit, WM_HOTKEY, 0, static_cast<LPARAM>(VK_ESCAPE) << 16);
        EXPECT_EQ(text(), u"abc");
    }
    // The selection is still 0..2 from the last start_with, so Ctrl+C copies "ab" over "clip":
    // copying works while read-only.
    perform(ctrl('C'));
    EXPECT_EQ(clipboard_text(), u"ab");
    perform(key(VK_END));
    EXPECT_EQ(selection(), std::make_pair(3, 3));
    // Once read-only is cleared, typing at the caret (3, after End) appends and gives "abcd".
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    perform(typed(u"d"));
    EXPECT_EQ(text(), u"abcd");
}

TEST_F(EditWindow, TellsItsParentOfEveryChangeAndKeepsTheSelectionAsSet) {
    SetWindowTextW(edit, u"abc");
    // changes was zeroed by SetUp, so this one EN_CHANGE comes from this SetWindowTextW.
    EXPECT_EQ(changes, 1);
    SetWindowTextW(edit, u"abc");
    EXPECT_EQ(changes, 1);  // the same text is no change
    EXPECT_EQ(GetWindowTextLengthW(edit), 3);
    WCHAR buffer[8] = {};
    // WM_GETTEXT returns the number of characters copied without the terminator.
    EXPECT_EQ(SendMessageW(edit, WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer)), 3);
    EXPECT_EQ(std::u16string(buffer), u"abc");

    struct Case {
        WPARAM anchor;
        LPARAM caret;
        int start;
        int end;
    };
    const Case cases[] = {
        {1, 3, 1, 3},
        {3, 1, 1, 3},                       // either order
        {0, -1, 0, 3},                      // to the end
        {2, 99, 2, 3},                      // clamped
        {static_cast<WPARAM>(-1), 0, 3, 3},  // no selection, the caret (at 3) stays
    };
    for (const Case& c : cases) {
        SendMessageW(edit, EM_SETSEL, c.anchor, c.caret);
        EXPECT_EQ(selection(), std::make_pair(c.start, c.end)) << c.anchor << " " << c.caret;
        // With null pointers EM_GETSEL packs start in the low word and end in the high word: (1,
        // 3) gives 1 | 3 << 16 = 196609.
        LRESULT packed = SendMessageW(edit, EM_GETSEL, 0, 0);
        EXPECT_EQ(packed, static_cast<LRESULT>(c.start | (c.end << 16)));
    }
    // The anchor is where the selection began: EM_SETSEL (3, 1) leaves the caret at 1.
    SendMessageW(edit, EM_SETSEL, 3, 1);
    // Shift+Left moves the caret from 1 to 0 while the anchor stays at 3, giving (0, 3).
    perform(shifted(VK_LEFT));
    EXPECT_EQ(selection(), std::make_pair(0, 3));

    changes = 0;
    // "xy" replaces the whole selection "abc" and raises one EN_CHANGE per typed character.
    perform(typed(u"xy"));
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(text(), u"xy");
    EXPECT_EQ(GetWindowTextLengthW(edit), 2);

    // EM_SETINPUTMODE accepts EIM_NUMBERS and EIM_TEXT and refuses any other value.
    EXPECT_TRUE(SendMessageW(edit, EM_SETINPUTMODE, 0, EIM_NUMBERS));
    EXPECT_TRUE(SendMessageW(edit, EM_SETINPUTMODE, 0, EIM_TEXT));
    EXPECT_FALSE(SendMessageW(edit, EM_SETINPUTMODE, 0, 1));
}

TEST_F(EditWindow, TheBackKeyHandedBackDeletesWhenItGoesDown) {
    start_with(u"abc", 3, 3);
    // The high word of lParam holds the key; a release must not delete anything.
    SendMessageW(edit, WM_HOTKEY, 0, (static_cast<LPARAM>(VK_ESCAPE) << 16) | 0x1000);  // going up
    EXPECT_EQ(text(), u"abc");
    // A press deletes the character before the caret at 3, just as Backspace does.
    SendMessageW(edit, WM_HOTKEY, 0, static_cast<LPARAM>(VK_ESCAPE) << 16);
    EXPECT_EQ(text(), u"ab");
    EXPECT_EQ(changes, 1);
    SendMessageW(edit, WM_HOTKEY, 0, static_cast<LPARAM>(VK_TSOFT1) << 16);  // another key
    EXPECT_EQ(text(), u"ab");
}

TEST_F(EditWindow, ThePenPlacesTheCaretDragsASelectionAndDoubleTapsAWord) {
    const std::u16string words = u"abc  def";
    start_with(words, 0, 0);
    // A tap at the drawn x of position 2 puts the caret there with no selection.
    tap_at(x_of(words, 2));
    EXPECT_EQ(selection(), std::make_pair(2, 2));

    // Moves the clock so that the pen-down is not taken as a second tap of the previous tap.
    h::step_clock(1000);
    POINT from = on_screen(x_of(words, 1));
    POINT to = on_screen(x_of(words, 6));
    // Pen down at position 1, moved and lifted at position 6, so the anchor is 1 and the caret 6.
    h::pen_down(from.x, from.y);
    h::pen_move(to.x, to.y);
    h::pen_up(to.x, to.y);
    pump();
    EXPECT_EQ(selection(), std::make_pair(1, 6));

    h::key_down(VK_SHIFT);
    tap_at(x_of(words, 3));
    h::key_up(VK_SHIFT);
    pump();
    EXPECT_EQ(selection(), std::make_pair(1, 3));  // Shift+tap moves the caret; the anchor stays

    struct Case {
        const char* name;
        std::u16string text;
        // Position tapped: 'b' (1) selects "abc  " as 0..5, 'e' (6) selects "def" as 5..8, and the
        // space at 3 in "ab   cd" selects the run 2..5.
        int tapped;  // the character whose middle is tapped twice
        int start;
        int end;
    };
    const Case cases[] = {
        {"a word and its trailing spaces", u"abc  def", 1, 0, 5},
        {"the last word", u"abc  def", 6, 5, 8},
        {"a run of spaces", u"ab   cd", 3, 2, 5},
    };
    for (const Case& c : cases) {
        start_with(c.text, 0, 0);
        // The midpoint between a character's left and right edges; for tapped 1 that lies between
        // x_of(text, 1) and x_of(text, 2).
        int x = (x_of(c.text, c.tapped) + x_of(c.text, c.tapped + 1)) / 2;
        tap_at(x);
        // The second tap skips the clock step, so the two taps form a double tap.
        tap_at(x, true);
        EXPECT_EQ(selection(), std::make_pair(c.start, c.end)) << c.name;
    }
}

// A letter of several characters (a letter and the accent typed after it, a Thai consonant and
// its tone mark, an emoji family) is one step of the caret, one deletion forward, and a tap
// lands only at its ends; Backspace takes back only a mark and leaves its letter.
TEST_F(EditWindow, TheCaretStepsAndEditsOverWholeLetters) {
    const std::u16string cafe = u"Cafe\u0301";                                 // letters at 0 1 2 3, 5
    const std::u16string thai = u"\u0E40\u0E02\u0E49\u0E32";                    // at 0 1 3, 4
    const std::u16string family = u"a\U0001F468\u200D\U0001F469\u200D\U0001F467b";  // at 0 1 9, 10
    const std::u16string khmer = u"\u1797\u17D2\u179B\u17C1\u1784";              // a stack: at 0 4, 5
    const std::u16string khmer_stack = u"\u1781\u17D2\u1798";                   // at 0, 3
    const std::u16string burmese = u"\u1012\u1039\u1013";                       // at 0, 3
    // Cases with no acts check only how start_with's EM_SETSEL is snapped to the start of a
    // letter.
    const EditCase cases[] = {
        {"Left steps over the accented letter", cafe, 5, 5, {key(VK_LEFT)}, cafe, 3, 3, 0},
        {"Right steps over it", cafe, 3, 3, {key(VK_RIGHT)}, cafe, 5, 5, 0},
        {"typed text goes before the letter, not between it and its accent", cafe, 5, 5, {key(VK_LEFT), typed(u"X")},
         u"CafXe\u0301", 4, 4, 1},
        {"Backspace takes the accent back", cafe, 5, 5, {key(VK_BACK)}, u"Cafe", 4, 4, 1},
        {"Delete takes the letter with its accent", cafe, 3, 3, {key(VK_DELETE)}, u"Caf", 3, 3, 1},
        {"Shift+Left selects the whole letter", cafe, 5, 5, {shifted(VK_LEFT)}, cafe, 3, 5, 0},
        {"a selection set inside a letter goes to its start", cafe, 4, 4, {}, cafe, 3, 3, 0},
        {"Left steps over the consonant with its tone mark", thai, 3, 3, {key(VK_LEFT)}, thai, 1, 1, 0},
        {"Right steps over it", thai, 1, 1, {key(VK_RIGHT)}, thai, 3, 3, 0},
        {"Backspace takes the tone mark back", thai, 3, 3, {key(VK_BACK)}, u"\u0E40\u0E02\u0E32", 2, 2, 1},
        {"Backspace twice takes the consonant too, never leaving a mark", thai, 3, 3, {key(VK_BACK), key(VK_BACK)},
         u"\u0E40\u0E32", 1, 1, 2},
        {"Delete takes the consonant with its tone mark", thai, 1, 1, {key(VK_DELETE)}, u"\u0E40\u0E32", 1, 1, 1},
        {"Left steps over a family", family, 9, 9, {key(VK_LEFT)}, family, 1, 1, 0},
        {"Right steps over it", family, 1, 1, {key(VK_RIGHT)}, family, 9, 9, 0},
        {"Backspace takes it whole", family, 9, 9, {key(VK_BACK)}, u"ab", 1, 1, 1},
        {"Delete takes it whole", family, 1, 1, {key(VK_DELETE)}, u"ab", 1, 1, 1},
        {"Right steps over a Khmer stack with its vowel", khmer, 0, 0, {key(VK_RIGHT)}, khmer, 4, 4, 0},
        {"Left steps back over it", khmer, 4, 4, {key(VK_LEFT)}, khmer, 0, 0, 0},
        {"typed text goes after the stack, not inside it", khmer, 0, 0, {key(VK_HOME), key(VK_RIGHT), typed(u"X")},
         u"\u1797\u17D2\u179B\u17C1X\u1784", 5, 5, 1},
        {"Backspace takes a Khmer stack whole, never leaving its coeng", khmer_stack, 3, 3, {key(VK_BACK)}, u"", 0, 0, 1},
        {"Delete takes it whole", khmer_stack, 0, 0, {key(VK_DELETE)}, u"", 0, 0, 1},
        {"Shift+Left selects a Burmese stack whole", burmese, 3, 3, {shifted(VK_LEFT)}, burmese, 0, 3, 0},
        {"a selection set inside it goes to its start", burmese, 2, 2, {}, burmese, 0, 0, 0},
        {"Backspace takes it whole", burmese, 3, 3, {key(VK_BACK)}, u"", 0, 0, 1},
    };
    run(cases);

    struct Taps {
        std::u16string text;
        std::vector<int> ends;  // the positions a tap may give
    };
    // Each list holds every position a tap may give: the letter boundaries from the comments on
    // the strings above, plus the text's end.
    const Taps taps[] = {{cafe, {0, 1, 2, 3, 5}}, {thai, {0, 1, 3, 4}}, {family, {0, 1, 9, 10}}};
    for (const Taps& t : taps) {
        // Sweeps every client x from 0 to 3 pixels past the end of the text; each tap starts from
        // fresh text and, through tap_at's clock step, is never a double tap.
        for (int x = 0; x < x_of(t.text, int(t.text.size())) + 4; ++x) {
            start_with(t.text, 0, 0);
            tap_at(x);
            const int at = selection().first;
            EXPECT_TRUE(std::count(t.ends.begin(), t.ends.end(), at)) << "a tap at " << x << " gives " << at;
        }
    }
}

// Japanese characters take the width of the face that draws them, so the selection, the
// caret and the pen meet the characters where they are drawn.
TEST_F(EditWindow, JapaneseTextIsSelectedAndTappedWhereItIsDrawn) {
    // Matches the height that x_of and the edit use.
    const int height = -std::max(8, 11 * platform::device_profile().dpi / 96);
    // Measures one character, a single unit or a surrogate pair, in the given face at the edit's
    // height.
    auto width_in = [&](const char16_t* face, std::u16string_view character) {
        LOGFONTW lf;
        lf.lfHeight = height;
        std::u16string(face).copy(lf.lfFaceName, LF_FACESIZE - 1);
        HFONT font = CreateFontIndirectW(&lf);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, font);
        RECT r{0, 0, 0, 0};
        DrawTextW(dc, character.data(), static_cast<int>(character.size()), &r, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(font);
        return static_cast<int>(r.right - r.left);
    };
    // The client x of a position, each character measured in the face that has it.
    auto expected_x = [&](const std::u16string& text, int position) {
        int x = 1 + 2 * std::max(1, platform::device_profile().dpi / 96);
        for (int i = 0; i < position; ++i) {
            bool pair = text[i] >= 0xD800 && text[i] < 0xDC00;
            std::u16string_view character(text.data() + i, pair ? 2 : 1);
            x += width_in(text[i] >= 0x3000 && text[i] < 0xD800 ? u"WenQuanYi Micro Hei" : u"", character);
            i += pair ? 1 : 0;
        }
        return x;
    };
    // The screen columns of the selection's colour in the edit.
    auto selected_columns = [&]() {
        RECT r;
        GetWindowRect(edit, &r);
        std::vector<uint32_t> screen = h::screen_pixels();
        int width = platform::device_profile().screen_width;
        std::pair<int, int> columns{-1, -1};
        for (LONG x = r.left; x < r.right; ++x) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                if (screen[static_cast<size_t>(y) * width + x] == 0x2F5FC4) {
                    columns = {columns.first < 0 ? x : columns.first, x + 1};
                    break;
                }
            }
        }
        return columns;
    };
    struct Case {
        std::u16string text;
        int from;
        int to;  // the caret
    };
    const Case cases[] = {
        {u"日本語の歌.wav", 0, 1},
        {u"日本語の歌.wav", 1, 3},
        {u"日本語の歌.wav", 3, 7},
        {u"ab日本", 1, 4},
        {u"歌😀歌", 0, 3},
        {u"歌😀歌", 1, 4},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.from) + ".." + std::to_string(c.to);
        start_with(c.text, c.from, c.to);
        // The selection must cover exactly the screen columns from the drawn x of from up to the
        // drawn x of to.
        EXPECT_EQ(selected_columns(), std::make_pair(static_cast<int>(on_screen(expected_x(c.text, c.from)).x),
                                                     static_cast<int>(on_screen(expected_x(c.text, c.to)).x)))
            << what;
        // x_of measures the whole prefix in one call, and expected_x measures each character in
        // its own face; the two must agree.
        EXPECT_EQ(x_of(c.text, c.to), expected_x(c.text, c.to)) << what;
        // One pixel right of the caret's x must still give the position to, not the one before it.
        tap_at(expected_x(c.text, c.to) + 1);
        EXPECT_EQ(selection(), std::make_pair(c.to, c.to)) << what << ": a tap just after the character";
    }
}

// In a name that mixes directions the caret moves through the text in the order it is read and
// stands where that position shows: through "Song " to the right, through the Arabic word to
// the left, then on from the word's right end through ".mp3"; a tap where a caret stands puts
// the caret at that position.
TEST_F(EditWindow, TheCaretGoesThroughAMixedNameWhereEachPositionShows) {
    const std::u16string name = u"Song أغنية.mp3";
    // The caret's column: where the focused edit differs from the same edit without the focus.
    auto caret_column = [&](int position) {
        start_with(name, position, position);
        std::vector<uint32_t> focused = h::screen_pixels();
        SetFocus(parent);
        pump();
        std::vector<uint32_t> unfocused = h::screen_pixels();
        SetFocus(edit);
        pump();
        RECT r;
        GetWindowRect(edit, &r);
        const int width = platform::device_profile().screen_width;
        for (LONG x = r.left; x < r.right; ++x) {
            for (LONG y = r.top; y < r.bottom; ++y) {
                const size_t i = static_cast<size_t>(y) * width + x;
                if (focused[i] != unfocused[i]) return static_cast<int>(x - r.left);
            }
        }
        return -1;
    };
    // x[p] is the caret column at position p; 14 positions follow "Song " (5), the Arabic word (5)
    // and ".mp3" (4).
    std::vector<int> x;
    start_with(name, 0, 0);
    for (int p = 0; p <= 14; ++p) {
        EXPECT_EQ(selection(), std::make_pair(p, p));
        x.push_back(caret_column(p));
        start_with(name, p, p);
        // The next iteration checks that Right from p gives p + 1, so the caret moves one logical
        // position per key even through the right-to-left word.
        perform(key(VK_RIGHT));
    }
    std::string shown;
    for (int v : x) shown += std::to_string(v) + " ";
    // 0..5 move right through "Song ", 6..9 move left inside the word, the word as a whole lies
    // after "Song ", position 10 stands at its right end, and 11..14 move right through ".mp3".
    for (int p = 1; p <= 5; ++p) EXPECT_LT(x[p - 1], x[p]) << shown;
    for (int p = 7; p <= 9; ++p) EXPECT_GT(x[p - 1], x[p]) << shown;
    EXPECT_LT(x[5], x[9]) << "the word lies after \"Song \": " << shown;
    EXPECT_GT(x[10], x[6]) << "after the word the caret stands at its right end: " << shown;
    for (int p = 11; p <= 14; ++p) EXPECT_LT(x[p - 1], x[p]) << shown;
    // Tapping at each recorded column must give back the position that produced it.
    for (int p = 0; p <= 14; ++p) {
        start_with(name, 0, 0);
        tap_at(x[p]);
        EXPECT_EQ(selection(), std::make_pair(p, p)) << "a tap at " << x[p];
    }

    // From "g" into the word, the selection shows in two pieces: "g " and the word's first two
    // letters at its right end, each in the selection's colour but where the caret stands.
    start_with(name, 3, 7);
    RECT r;
    GetWindowRect(edit, &r);
    const std::vector<uint32_t> screen = h::screen_pixels();
    const int width = platform::device_profile().screen_width;
    auto selected = [&](int column) {
        for (LONG y = r.top; y < r.bottom; ++y) {
            if (screen[static_cast<size_t>(y) * width + r.left + column] == 0x2F5FC4) return true;
        }
        return false;
    };
    // The caret is one pixel wide per 96 dpi, never less than one.
    const int caret_width = std::max(1, platform::device_profile().dpi / 96);
    for (int column = x[3]; column < x[5]; ++column) EXPECT_TRUE(selected(column)) << "\"g \" at " << column;
    // Starts past the caret drawn at x[7] so that the caret's own column is not taken as
    // selection.
    for (int column = x[7] + caret_width; column < x[10]; ++column) EXPECT_TRUE(selected(column)) << "the word at " << column;
    EXPECT_FALSE(selected(x[5])) << "the word's unselected letters";
    // Their letters are in the selected text's white: nothing there is darker than the selection.
    int darker = 0;
    // Only the middle byte of each pixel is compared; it is 0x5F in the selection colour 0x2F5FC4,
    // so any glyph pixel darker than the selection in that byte counts. The first and last rows of
    // the window rectangle are skipped.
    for (const auto& [from, to] : {std::make_pair(x[3], x[5]), std::make_pair(x[7] + caret_width, x[10])}) {
        for (int column = from; column < to; ++column) {
            for (LONG y = r.top + 1; y + 1 < r.bottom; ++y) {
                darker += ((screen[static_cast<size_t>(y) * width + r.left + column] >> 8) & 0xFF) < 0x5F;
            }
        }
    }
    EXPECT_EQ(darker, 0);
}

TEST_F(EditWindow, ScrollingKeepsTheCaretInsideTheField) {
    // Replaces the 200-pixel edit with a 60-pixel one so that the 26 letters cannot fit.
    DestroyWindow(edit);
    edit = make_edit(edit_style, 60);
    SetFocus(edit);
    settle();
    const std::u16string long_text = u"abcdefghijklmnopqrstuvwxyz";
    perform(typed(long_text));
    ASSERT_GT(x_of(long_text, 26), 60);  // wider than the field
    RECT client;
    GetClientRect(edit, &client);
    // 4 pixels in from each client edge, inside the text area.
    int right = client.right - 4;
    int left = 4;
    // Typing scrolled the text: its end is at the field's right edge, its start hidden.
    tap_at(right);
    EXPECT_EQ(selection(), std::make_pair(26, 26));
    tap_at(left);
    // The start has scrolled out of view, so a tap at the left edge lands after position 0.
    EXPECT_GT(selection().first, 0);
    perform(key(VK_HOME));
    tap_at(left);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
    // Deleting from the end scrolls back so that no blank shows after the text.
    perform(key(VK_END));
    // 26 - 23 leaves "abc", which fits, so a tap at the left must give 0 once the text has
    // scrolled back.
    for (int i = 0; i < 23; ++i) {
        perform(key(VK_BACK));
    }
    tap_at(left);
    EXPECT_EQ(selection(), std::make_pair(0, 0));
}

TEST_F(EditWindow, DrawsTheSelectionOnlyWhileFocused) {
    start_with(u"hello world", 0, 5);
    // Counts pixels of exactly one colour inside the edit's window rectangle.
    auto count = [&](uint32_t colour) {
        RECT r;
        GetWindowRect(edit, &r);
        std::vector<uint32_t> screen = h::screen_pixels();
        int width = platform::device_profile().screen_width;
        int n = 0;
        for (LONG y = r.top; y < r.bottom; ++y) {
            for (LONG x = r.left; x < r.right; ++x) {
                n += screen[static_cast<size_t>(y) * width + x] == colour ? 1 : 0;
            }
        }
        return n;
    };
    constexpr uint32_t selection_colour = 0x2F5FC4;
    constexpr uint32_t border_colour = 0x707070;
    constexpr uint32_t readonly_colour = 0xE4E4E4;
    EXPECT_GT(count(selection_colour), 100);
    // The edit is 200 pixels wide, so its top and bottom border rows give 400 pixels; more than
    // that requires the sides too.
    EXPECT_GT(count(border_colour), 2 * 200);
    SetFocus(parent);
    pump();
    // With the focus on the parent the selection is still set but must not be drawn.
    EXPECT_EQ(count(selection_colour), 0);
    SendMessageW(edit, EM_SETREADONLY, TRUE, 0);
    pump();
    // More than 100 * 20 pixels must show the read-only background.
    EXPECT_GT(count(readonly_colour), 100 * 20);
}

TEST_F(EditWindow, StylesItCannotShowAreRefused) {
    struct Case {
        DWORD style;
        bool made;
    };
    const Case cases[] = {
        {edit_style, true},
        {edit_style | ES_READONLY, true},
        {WS_CHILD | ES_LEFT, false},        // no sideways scrolling
        {edit_style | 0x0004, false},       // several lines
        {edit_style | 0x0020, false},       // a password edit
    };
    for (const Case& c : cases) {
        HWND made = make_edit(c.style, 100);
        // make_edit returns nullptr for a refused style, so the test only compares whether a
        // window was made.
        EXPECT_EQ(made != nullptr, c.made) << std::hex << c.style;
        if (made) {
            WCHAR name[16] = {};
            GetClassNameW(made, name, 16);
            // The class name reads back as "Edit" whatever case was used to create it.
            EXPECT_EQ(std::u16string(name), u"Edit");
            DestroyWindow(made);
        }
    }
    // The class name is matched regardless of case, and the window name becomes the initial text;
    // this edit has no id, so parent_proc does not count its changes.
    HWND upper = CreateWindowExW(0, u"EDIT", u"start", edit_style, 0, 0, 50, 20, parent, nullptr, nullptr, nullptr);
    ASSERT_NE(upper, nullptr);
    WCHAR text[16] = {};
    GetWindowTextW(upper, text, 16);
    EXPECT_EQ(std::u16string(text), u"start");
    DestroyWindow(upper);
}

TEST_F(EditWindow, AParentMayDestroyTheEditWhenToldOfAChange) {
    destroy_on_change = true;
    // Typing "a" raises EN_CHANGE, and parent_proc destroys the edit while handling it.
    perform(typed(u"a"));
    EXPECT_FALSE(IsWindow(edit));
    // Exactly one change is seen: nothing further is reported by the destroyed edit.
    EXPECT_EQ(changes, 1);
}

}  // namespace
