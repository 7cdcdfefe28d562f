// The Smartphone's two-key bar: its keys composed from the form's soft buttons, a key's entry run
// at once or its menu opened above the bar, and the Back key.
#include <gtest/gtest.h>

#include <memory>

#include "platform/display/Headless.h"
#include "platform/edit/Edit.h"
#include "platform/menu/MenuBar.h"
#include "platform/menu/MenuTracking.h"
#include "platform/window/Keys.h"
#include "tests/ui/menus/support/MenuTesting.h"
#include "ui/menus/ControlMenuItem.h"
#include "ui/forms/FormImpl.h"
#include "ui/menus/MenuManagerSmartphone.h"

using namespace menus_test;
using skinner::ControlMenuButtonImpl;
using skinner::ControlMenuItemImpl;
using skinner::ControlMenuMainImpl;
using skinner::MenuManagerSmartphone;
namespace h = platform::headless;

namespace {

// Reads the bar's key at index through TB_GETBUTTON and gives "?" when that fails, such as past
// the last key; otherwise the command id, then a space and the key's string if iString is neither
// 0 nor -1, as in "18201 Select".
std::string key_text(HWND bar, int index) {
    TBBUTTON b;
    if (!SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b))) return "?";
    std::string text = std::to_string(b.idCommand);
    if (b.iString != 0 && b.iString != -1) text.append(" ").append(narrow(reinterpret_cast<const char16_t*>(b.iString)));
    return text;
}

// A form with its main menu, placed over the work area as the program's forms are.
struct PhoneForm {
    // Adds the "MenuMain" control to the form, moves its window over the area from
    // get_usable_area, and pumps so that the later steps see the placed window.
    PhoneForm(MenusTest* test, std::unique_ptr<JournalForm> made) : form(std::move(made)) {
        menu = std::make_unique<ControlMenuMainImpl>(form.get(), u"MenuMain", Control::KIND_CODE);
        Point size;
        skinner::FormImpl::get_usable_area(origin, size, false);
        form->get_window()->move(origin, size);
        (void)test;
        pump();
    }
    // Clears the entries before the main menu, and both before the form they were made on, which
    // is destroyed last.
    ~PhoneForm() {
        items.clear();
        menu.reset();
    }
    // The cast is unchecked: it assumes the form's menu manager is the Smartphone one.
    MenuManagerSmartphone& manager() { return *static_cast<MenuManagerSmartphone*>(form->get_window()->get_menu_manager()); }
    // The placement string picks the key the entry lands on, as "#smartphone_ok#" picks the left
    // key. opens_menu makes the entry a button that opens a menu rather than a plain item. Either
    // way, name serves as both the name and the text.
    void add(const char16_t* name, const char16_t* placement, bool opens_menu = false) {
        if (opens_menu) {
            items.push_back(std::make_unique<ControlMenuButtonImpl>(form.get(), name, name, 0, placement));
        } else {
            items.push_back(std::make_unique<ControlMenuItemImpl>(form.get(), name, name, 0, placement));
        }
    }
    // Posted, not sent, so the command runs only when the messages are next pumped, between the
    // steps of a script.
    void press(int key) {
        PostMessageW(form->get_hwnd(), WM_COMMAND, static_cast<WPARAM>(key), 0);
    }

    std::unique_ptr<JournalForm> form;
    std::unique_ptr<ControlMenuMainImpl> menu;
    std::vector<std::unique_ptr<ControlMenuItemImpl>> items;
    Point origin;
};

class SmartphoneMenuBar : public MenusTest {
protected:
    // The device is made before the base fixture's setup and released after its teardown, so it
    // spans all of the base's work.
    void SetUp() override {
        device = std::make_unique<Device>(smartphone.kind, smartphone.os_major);
        MenusTest::SetUp();
    }
    void TearDown() override {
        MenusTest::TearDown();
        device.reset();
    }
    std::unique_ptr<PhoneForm> open(Form* parent = nullptr) {
        return std::make_unique<PhoneForm>(this, make_form(u"FormPlain", parent));
    }

    std::unique_ptr<Device> device;
};

}  // namespace

// "Select" is placed on the left key. A and B have no placement, so they gather under a right key
// titled "Menu" (18200).
TEST_F(SmartphoneMenuBar, KeysShowTheirComposedTexts) {
    auto phone = open();
    phone->add(u"Select", u"#smartphone_ok#");
    phone->add(u"A", u"");
    phone->add(u"B", u"");
    SendMessageW(phone->form->get_hwnd(), WM_NULL, 0, 0);
    HWND bar = phone->manager().get_bar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(key_text(bar, 0), "18201 Select");
    EXPECT_EQ(key_text(bar, 1), "18200 Menu");
}

// The left key has only Select, so pressing it runs Select at once. The right key has Alpha and
// Beta, so it opens its menu, and tapping the second item runs "b". Pressing the key again reopens
// the menu, and Escape closes it.
TEST_F(SmartphoneMenuBar, AKeyWithOneEntryRunsItAndOneWithSeveralOpensItsMenuAboveTheBar) {
    auto phone = open();
    phone->add(u"Select", u"#smartphone_ok#");
    phone->add(u"Menu", u"#smartphone_menu#", true);
    phone->form->menus[u"Menu"] = {MenuItem(u"a", u"Alpha"), MenuItem(u"b", u"Beta")};
    SendMessageW(phone->form->get_hwnd(), WM_NULL, 0, 0);
    // Drops what the journal held from building the form, so only the script's entries are
    // compared.
    take_journal();
    Point origin;
    Point size;
    skinner::FormImpl::get_usable_area(origin, size, true);
    std::vector<RECT> shown;
    run_script({
        [&] { phone->press(MenuManagerSmartphone::left_key_id); },
        [&] { phone->press(MenuManagerSmartphone::right_key_id); },
        [&] { shown = platform::menu::open_menu_items(0); },
        [&] { h::tap(centre(shown[1]).x, centre(shown[1]).y); },
        [&] { phone->press(MenuManagerSmartphone::right_key_id); },
        [&] { h::key_press(VK_ESCAPE); },
    });
    // The Back key that closed the menu comes up to the form.
    EXPECT_EQ(take_journal(), (Journal{"command Select", "menu Menu", "command b", "menu Menu", "keyup Esc"}));
    // The two items are Alpha and Beta; shown[1] is Beta, the bottom one.
    ASSERT_EQ(shown.size(), 2u);
    // Right-aligned at the work area's right edge (items inside the menu's border), rising from
    // its bottom.
    EXPECT_NEAR(shown[1].right, origin.x + size.x, 2);
    EXPECT_LE(shown[1].bottom, origin.y + size.y + 1);
    EXPECT_GE(shown[1].bottom, origin.y + size.y - 8);
}

// Both entries share the left key, so it opens a menu instead of running either. Down then Enter
// picks "Two", and Enter's key-up reaches the form.
TEST_F(SmartphoneMenuBar, TheLeftKeysMenuOpensAtTheLeftEnd) {
    auto phone = open();
    phone->add(u"One", u"#smartphone_ok#");
    phone->add(u"Two", u"#smartphone_ok#");
    std::vector<RECT> shown;
    run_script({
        [&] { phone->press(MenuManagerSmartphone::left_key_id); },
        [&] { shown = platform::menu::open_menu_items(0); },
        [&] { h::key_press(VK_DOWN); },
        [&] { h::key_press(VK_RETURN); },
    });
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0].left, phone->origin.x, 2);
    EXPECT_EQ(take_journal(), (Journal{"command Two", "keyup Enter"}));
}

TEST_F(SmartphoneMenuBar, BackGoesToAnEditWindowTheFormOrThePreviousProgram) {
    struct Case {
        const char* name;
        bool nested;
        bool edit_focused;
        bool handles_keys;
        Journal keys;
        int go_backs;
    };
    // Only a main form that leaves the keys to the bar goes back once. A form that handles them,
    // or a nested form, goes back zero times. With an edit window focused, no key reaches the form
    // at all, and Escape works as Backspace in the edit.
    const Case cases[] = {
        {"main form", false, false, false, {"keydown Esc", "keydown Backspace", "keyup Esc", "keyup Backspace"}, 1},
        {"main form that handles the keys", false, false, true,
         {"keydown Esc", "keydown Backspace", "keyup Esc", "keyup Backspace"}, 0},
        {"nested form", true, false, false, {"keydown Esc", "keydown Backspace", "keyup Esc", "keyup Backspace"}, 0},
        {"edit window focused", false, true, false, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto main = open();
        std::unique_ptr<PhoneForm> nested;
        if (c.nested) nested = open(main->form.get());
        // Keys go to the nested form when there is one, else to the main form.
        PhoneForm& target = nested ? *nested : *main;
        target.form->handles_keys = c.handles_keys;
        SetForegroundWindow(target.form->get_hwnd());
        HWND edit = nullptr;
        if (c.edit_focused) {
            edit = CreateWindowExW(0, u"Edit", u"abc", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 100, 20, target.form->get_hwnd(),
                                   nullptr, nullptr, nullptr);
            ASSERT_NE(edit, nullptr);
            // The caret at 3, after "abc", makes the Backspace delete "c", leaving "ab".
            SendMessageW(edit, EM_SETSEL, 3, 3);
            SetFocus(edit);
        }
        pump();
        take_journal();
        // Go-backs are counted as the change from this count, so earlier cases do not affect this
        // one.
        const int go_backs = h::go_back_count();
        h::key_down(VK_ESCAPE);
        pump();
        // Between the key down and key up, the manager must not already want to go back in a case
        // that expects no go-back.
        EXPECT_FALSE(target.manager().wants_to_go_back() && c.go_backs == 0);
        h::key_up(VK_ESCAPE);
        pump();
        EXPECT_EQ(take_journal(), c.keys);
        EXPECT_EQ(h::go_back_count() - go_backs, c.go_backs);
        if (edit) {
            char16_t text[16] = {};
            GetWindowTextW(edit, text, 16);
            EXPECT_EQ(std::u16string(text), u"ab");
            DestroyWindow(edit);
        }
    }
}
