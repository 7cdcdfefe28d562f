// The Pocket PC menu bar: its buttons composed from the form's soft buttons in soft-key and in
// tool-bar mode, the drop-downs filled as they open, and the commands delivered.
#include <gtest/gtest.h>

#include <memory>

#include "platform/display/Headless.h"
#include "platform/menu/MenuBar.h"
#include "platform/menu/MenuTable.h"
#include "tests/ui/menus/support/MenuTesting.h"
#include "ui/menus/ControlMenuItem.h"
#include "ui/forms/FormImpl.h"
#include "ui/menus/MenuManagerImplPocket.h"

using namespace menus_test;
using skinner::ControlMenuButtonImpl;
using skinner::ControlMenuItemImpl;
using skinner::ControlMenuMainImpl;
using skinner::MenuManagerImplPocket;

namespace {

// The bar's buttons: "id text" with "+image" when it has one, "v" when it drops down, "~" when
// disabled; a separator is "|".
std::string bar_buttons(HWND bar) {
    // Reads each button through the standard tool-bar messages.
    std::string out;
    const LRESULT count = SendMessageW(bar, TB_BUTTONCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        TBBUTTON b;
        SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&b));
        if (!out.empty()) out += ", ";
        if (b.fsStyle & TBSTYLE_SEP) {
            out += "|";
            continue;
        }
        out += std::to_string(b.idCommand);
        // A string pointer of 0 or -1 stands for no text; otherwise it points to UTF-16 text,
        // narrowed for comparison.
        if (b.iString != 0 && b.iString != -1) out.append(" ").append(narrow(reinterpret_cast<const char16_t*>(b.iString)));
        // A button with no image has I_IMAGENONE; otherwise its index in the bar's image list is
        // shown.
        if (b.iBitmap != I_IMAGENONE) out.append(" +").append(std::to_string(b.iBitmap));
        if (b.fsStyle & TBSTYLE_DROPDOWN) out += " v";
        // A disabled button lacks TBSTATE_ENABLED.
        if (!(b.fsState & TBSTATE_ENABLED)) out += " ~";
    }
    return out;
}

// A button's drop-down menu is kept in its dwData.
HMENU button_menu(HWND bar, int index) {
    TBBUTTON b;
    SendMessageW(bar, TB_GETBUTTON, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&b));
    return reinterpret_cast<HMENU>(b.dwData);
}

class PocketMenuBar : public MenusTest {
protected:
    // A form with a main menu on a Pocket PC with soft keys (os 5) or without (os 4), placed in
    // the work area.
    void open(const char* os_major) {
        // The second argument is the OS major version that decides the bar mode: "5" gives soft
        // keys, "4" a tool bar.
        device = std::make_unique<Device>("pocketpc", os_major);
        form = make_form(u"FormPlain");
        main_menu = std::make_unique<ControlMenuMainImpl>(form.get(), u"MenuMain", Control::KIND_CODE);
    }
    // Destroys the menu items and the main menu before the form they were made on, and the form
    // before the device, reversing the order of creation.
    void TearDown() override {
        items.clear();
        main_menu.reset();
        form.reset();
        device.reset();
        MenusTest::TearDown();
    }
    // Casts without a check: only valid when the form's menu manager is the Pocket PC one, as the
    // device here makes it.
    MenuManagerImplPocket& manager() { return *static_cast<MenuManagerImplPocket*>(form->get_window()->get_menu_manager()); }
    HWND bar() { return manager().get_bar(); }
    // Owns each item in items so it lives to the test's end; a menu button is made when the item
    // opens a menu.
    ControlMenuItemImpl& item(const char16_t* name, const char16_t* text, const char16_t* placement, bool opens_menu = false) {
        if (opens_menu) {
            items.push_back(std::make_unique<ControlMenuButtonImpl>(form.get(), name, text, 0, placement));
        } else {
            items.push_back(std::make_unique<ControlMenuItemImpl>(form.get(), name, text, 0, placement));
        }
        return *items.back();
    }
    // The drop-down of the bar's button as the bar opens it.
    std::string open_drop_down(int index, int id) {
        // Sends WM_INITMENUPOPUP with the button's menu and the command id, as the bar itself
        // would when opening it, then reads the entries.
        HMENU menu = button_menu(bar(), index);
        SendMessageW(form->get_hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), id);
        return menu_items(menu);
    }
    // The window composes its bar after each message it handles.
    void settle() {
        // WM_NULL gives the window a message to handle, after which it composes its bar; pump then
        // runs anything posted meanwhile.
        SendMessageW(form->get_hwnd(), WM_NULL, 0, 0);
        pump();
    }
    void choose(int id) {
        // Posted rather than sent, so the command goes through the message loop that pump runs.
        PostMessageW(form->get_hwnd(), WM_COMMAND, static_cast<WPARAM>(id), 0);
        pump();
    }

    std::unique_ptr<Device> device;
    std::unique_ptr<JournalForm> form;
    std::unique_ptr<ControlMenuMainImpl> main_menu;
    std::vector<std::unique_ptr<ControlMenuItemImpl>> items;
};

}  // namespace

TEST_F(PocketMenuBar, SoftKeyModeHasTwoKeysWhoseMenusAreComposedAsTheyOpen) {
    open("5");
    // The ok and menu placements put these two items on the two soft keys; "Extra", with no
    // placement, goes into the menu key's drop-down.
    item(u"Select", u"&Select", u"#smartphone_ok#");
    item(u"Menu", u"Options", u"#smartphone_menu#", true);
    item(u"Extra", u"Extra", u"");
    form->menus[u"Menu"] = {MenuItem(u"a", u"A"), MenuItem(u"b", u"B")};
    pump();
    ASSERT_TRUE(manager().is_soft_key_mode());
    ASSERT_NE(bar(), nullptr);
    EXPECT_EQ(bar_buttons(bar()), "100 Select, 101 Options v");
    // The fixed count is 102, one past the keys' identifiers 100 and 101.
    EXPECT_EQ(manager().get_fixed_count(), 102u);
    // Composing the bar already asked the form for the "Menu" menu once.
    EXPECT_EQ(take_journal(), (Journal{"menu Menu"}));

    // The placement-less item comes first (102), then the form's menu entries (103, 104).
    EXPECT_EQ(open_drop_down(1, 101), "102 Extra, 103 A, 104 B");
    // Opened again: the entries of the previous opening are gone, the identifiers start over.
    form->menus[u"Menu"] = {MenuItem(u"c", u"C")};
    EXPECT_EQ(open_drop_down(1, 101), "102 Extra, 103 C");
    // The command table is 104 long, so 103 is the last identifier it covers.
    EXPECT_EQ(manager().get_commands().size(), 104u);
    take_journal();
    // 103 now reaches the "c" entry of the second opening.
    choose(103);
    choose(102);
    choose(100);
    EXPECT_EQ(take_journal(), (Journal{"command c", "command Extra", "command Select"}));
    // Identifiers below 100 or past the table reach nobody.
    for (int id : {1, 99, 104, 5000}) choose(id);
    EXPECT_TRUE(take_journal().empty());
}

TEST_F(PocketMenuBar, AnEmptyKeyHasNoTargetAndSendsNothing) {
    open("5");
    pump();
    // With no items the two keys still exist, with no text.
    ASSERT_EQ(bar_buttons(bar()), "100, 101");
    choose(100);
    choose(101);
    EXPECT_TRUE(take_journal().empty());
    // A menu button whose menu stays empty leaves its key empty too: no placeholder command.
    item(u"Menu", u"", u"#smartphone_ok#", true);
    settle();
    EXPECT_EQ(bar_buttons(bar()), "100, 101");
    choose(100);
    // Choosing the key asks for the menu, but no command follows.
    EXPECT_EQ(take_journal(), (Journal{"menu Menu"}));
}

TEST_F(PocketMenuBar, ToolBarModeHasAButtonPerSoftButtonWithImagesAndSeparators) {
    open("4");
    // Image 1 and a separator follow this button.
    ControlMenuItemImpl& open_item = item(u"Open", u"&Open", u"");
    open_item.set_image_id(1);
    open_item.set_separator_after(true);
    ControlMenuItemImpl& save = item(u"Save", u"Save", u"");
    // Image 99 lies past the strip of 6, so the button shows none; it is also disabled.
    save.set_image_id(99);
    save.set_enabled(false);
    ControlMenuItemImpl& menu = item(u"Menu", u"", u"", true);
    // Image 0, and a separator that is dropped because this is the last button.
    menu.set_image_id(0);
    menu.set_separator_after(true);
    MenuItem help(u"Help", u"Help");
    help.separator_after = true;
    MenuItem exit(u"Exit", u"E&xit");
    exit.separator_after = true;
    exit.shortcut_text = u"Ctrl+Q";
    // Help's separator shows inside the drop-down; Exit's is dropped because Exit is last.
    form->menus[u"Menu"] = {help, exit};
    pump();
    ASSERT_FALSE(manager().is_soft_key_mode());
    // Image indexes are offsets from the strip's first image in the bar's image list.
    const int first = manager().get_first_image();
    ASSERT_GE(first, 0);
    EXPECT_EQ(manager().get_image_count(), 6);
    // No separator after the last button, an image id past the strip shows none.
    EXPECT_EQ(bar_buttons(bar()), "100 Open +" + std::to_string(first + 1) + ", |, 101 Save ~, 102 +" +
                                      std::to_string(first) + " v");
    EXPECT_TRUE(take_journal().empty());

    // The shortcut text follows a tab after the item's text.
    EXPECT_EQ(open_drop_down(3, 102), "103 Help, |, 104 E&xit\tCtrl+Q");
    EXPECT_EQ(take_journal(), (Journal{"menu Menu"}));
    choose(104);
    EXPECT_EQ(take_journal(), (Journal{"command Exit"}));
}

TEST_F(PocketMenuBar, ADropDownOfAButtonThatIsGoneOpensNothing) {
    open("4");
    item(u"Open", u"Open", u"");
    ControlMenuItemImpl& menu = item(u"Menu", u"Menu", u"", true);
    form->menus[u"Menu"] = {MenuItem(u"a", u"A")};
    pump();
    ASSERT_EQ(bar_buttons(bar()), "100 Open, 101 Menu v");
    // The handle is taken while the bar still shows the old buttons.
    HMENU drop_down = button_menu(bar(), 1);
    // The list shrinks while the bar still shows the old buttons.
    items.front()->set_visible(false);
    menu.set_visible(false);
    // Opening it after both items are hidden leaves the drop-down empty.
    SendMessageW(form->get_hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(drop_down), 101);
    EXPECT_EQ(menu_items(drop_down), "");
}

TEST_F(PocketMenuBar, RebuildingDestroysTheDropDownsOfTheOldButtons) {
    open("5");
    item(u"Menu", u"Menu", u"#smartphone_menu#", true);
    form->menus[u"Menu"] = {MenuItem(u"a", u"A"), MenuItem(u"b", u"B")};
    pump();
    HMENU old_menu = button_menu(bar(), 1);
    // platform::menu::is_menu tells whether the handle is still a live menu.
    ASSERT_TRUE(platform::menu::is_menu(old_menu));
    form->refresh_menus();
    // The refresh composes the bar again after the next handled message.
    settle();
    EXPECT_FALSE(platform::menu::is_menu(old_menu));
    EXPECT_TRUE(platform::menu::is_menu(button_menu(bar(), 1)));
}

TEST_F(PocketMenuBar, HidingTheBarAndShowingItComposesItAgain) {
    open("5");
    ControlMenuItemImpl& select = item(u"Select", u"Select", u"#smartphone_ok#");
    pump();
    ASSERT_TRUE(IsWindowVisible(bar()));
    // Hiding and showing go through the manager, for this form.
    manager().set_visible(form.get(), false);
    EXPECT_FALSE(IsWindowVisible(bar()));
    select.set_visible(false);
    manager().set_visible(form.get(), true);
    EXPECT_TRUE(IsWindowVisible(bar()));
    // Showing marks the bar to be composed again, so the change made while hidden will show.
    EXPECT_TRUE(manager().is_invalidated());
    settle();
    EXPECT_EQ(bar_buttons(bar()), "100, 101");
}

TEST_F(PocketMenuBar, TheStripOfSixteenPixelImagesIsTakenBelow192DotsPerInch) {
    struct Case {
        const char* dpi;
        int image_size;
    };
    // 131 dots per inch take the 16-pixel strip; 192 takes the 32-pixel one.
    for (const Case& c : {Case{"131", 16}, Case{"192", 32}}) {
        SCOPED_TRACE(c.dpi);
        // A device at this DPI; it is reset only after the scoped form below is gone.
        auto at = std::make_unique<Device>("pocketpc", "4", nullptr, c.dpi);
        {
            auto dpi_form = make_form(u"FormPlain");
            ControlMenuMainImpl menu(dpi_form.get(), u"MenuMain", Control::KIND_CODE);
            ControlMenuItemImpl save(dpi_form.get(), u"Save", u"", 0, u"");
            save.set_image_id(0);  // three white bars, two pixels from each side at 16 pixels
            pump();
            auto& pocket = *static_cast<MenuManagerImplPocket*>(dpi_form->get_window()->get_menu_manager());
            ASSERT_NE(pocket.get_bar(), nullptr);
            const RECT r = platform::menu::button_rect(pocket.get_bar(), 0);
            // A quarter of the image above the button's middle runs through the middle bar of the
            // image.
            const int y = (r.top + r.bottom) / 2 - c.image_size / 4;  // through the middle bar of the image
            int left = r.right;
            int right = r.left;
            for (int x = r.left; x < r.right; ++x) {
                if (platform::headless::screen_pixel(x, y) == 0xffffff) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
            // The bars are rounded at their ends.
            EXPECT_NEAR(right - left + 1, c.image_size * 12 / 16, c.image_size / 8);
        }
        // The form and its items leave the inner scope first, then the device goes.
        at.reset();
    }
}

TEST_F(PocketMenuBar, ClosingAFormGivesItsBarIdentifierBack) {
    open("5");
    pump();
    const int32_t id = manager().get_tool_bar_id();
    ASSERT_NE(id, -1);
    // The pool of free bar identifiers before the form closes.
    const size_t free_ids = skinner::soft_key_bar_ids().size();
    // The main menu is destroyed before the form it belongs to.
    main_menu.reset();
    form.reset();
    // Closing adds exactly one identifier back, at the end of the pool.
    EXPECT_EQ(skinner::soft_key_bar_ids().size(), free_ids + 1);
    EXPECT_EQ(skinner::soft_key_bar_ids().back(), id);
}

TEST_F(PocketMenuBar, ASixthBarOfOneModeIsAFatalError) {
    // The device lives outside the death statement, so the child process finds it set up.
    const Device on("pocketpc", "5");
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<JournalForm>> forms;
            std::vector<std::unique_ptr<ControlMenuMainImpl>> menus;
            for (int i = 0; i < 6; ++i) {
                forms.push_back(make_form(u"FormPlain"));
                menus.push_back(std::make_unique<ControlMenuMainImpl>(forms.back().get(), u"MenuMain", Control::KIND_CODE));
                pump();
                // Written after the fifth form, so a match shows that five bars were made and only
                // the sixth one ended the process.
                if (i == 4) std::fprintf(stderr, "five bars\n");
            }
        },
        ::testing::ExitedWithCode(skinner::gluck_exit_code), "five bars");
}
