// The About form on the dialogs skin: its title and log lines, the two buttons that close it,
// and the links, opened through the desktop's opener, or logged and said in a box when there is
// none.
#include "app/FormAbout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MessageBox.h"
#include "platform/display/Headless.h"
#include "platform/window/Keys.h"
#include "tests/app/support/DialogTesting.h"
#include "tests/fixtures/BackgroundProcess.h"
#include "tests/fixtures/LoggedRun.h"
#include "ui/controls/ControlButton.h"
#include "ui/controls/ControlLabel.h"
#include "ui/forms/FormImpl.h"

namespace dialog_test {
namespace {

// One call to the message box function, kept so a test can check its owner, text, caption and type
// afterwards.
struct Box {
    HWND owner;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
// Shared by every test in the file; SetUp clears it, so each test sees only the boxes its own form
// raised.
std::vector<Box> boxes;

// Installed in place of the real message box: it records the call and answers IDOK at once, so the
// form carries on as if the user had pressed OK.
int record_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    boxes.push_back({owner, text, caption, type});
    return IDOK;
}

class FormAboutTest : public DialogTest {
protected:
    // The dialogs skin is loaded at the screen size with the English strings; the assertions stop
    // the test before any form is built on a skin that failed to load.
    void SetUp() override {
        DialogTest::SetUp();
        dialogs = std::make_unique<skinner::Properties>(u"\\skins\\settings\\dialogs.skin",
                                                        skinner::FormImpl::get_screen_size(nullptr), skinner::Point());
        ASSERT_TRUE(dialogs->is_loaded());
        ASSERT_TRUE(dialogs->load_strings(u"\\english.lng"));
        boxes.clear();
        app::set_message_box_function(record_box);
    }
    // The box function is unhooked and pending messages are pumped before the skin is released.
    void TearDown() override {
        app::set_message_box_function(nullptr);
        pump();
        dialogs.reset();
        // An empty saved_path, whether use_opener never ran or PATH was empty, leaves PATH as the
        // test left it.
        if (!saved_path.empty()) setenv("PATH", saved_path.c_str(), 1);
        DialogTest::TearDown();
    }
    // PATH holds only a folder of the root, with an "xdg-open" that notes its argument when
    // with_opener is set.
    void use_opener(bool with_opener) {
        // getenv returns null when PATH is unset, hence the check before copying.
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        const std::string bin = root.host("bin");
        fixtures::run_command("mkdir -p '" + bin + "'");
        if (with_opener) {
            fixtures::write_file(bin + "/xdg-open",
                                 "#!/bin/sh\necho \"$1\" > '" + root.host("opened.txt") + "'\n" + opener_ending + "\n");
            fixtures::run_command("chmod +x '" + bin + "/xdg-open'");
        }
        // PATH is replaced, not extended: without with_opener no xdg-open can be found at all.
        setenv("PATH", bin.c_str(), 1);
    }

    std::unique_ptr<skinner::Properties> dialogs;
    std::string saved_path;
    // The default makes the opener succeed.
    std::string opener_ending = "exit 0";  // how the opener ends, after it noted its argument
};

TEST_F(FormAboutTest, ShowsTheTitleLogsItsStagesInOrderAndClosesByEitherButton) {
    fixtures::enable_log(root);
    // Each button gets a fresh form, since a click ends that form's modal loop.
    for (const char16_t* button : {u"btnClose", u"btnExit"}) {
        app::FormAbout about(nullptr, dialogs.get(), u"FormAbout", app::about_title);
        EXPECT_EQ(control<skinner::ControlLabelImpl>(about, u"frmProduct")->get_text(), u"ZEPH Vantrel 1.24");
        for (const char16_t* name : {u"btnLOGO", u"btnZEPH", u"btnClose", u"btnExit"}) {
            EXPECT_FALSE(control<skinner::ControlButton>(about, name)->wants_focus());
        }
        // The stage lines are written while the form is built, so the log is read before it is
        // shown.
        const std::string log = fixtures::read_logs(root);
        // Each search starts from the previous hit, so all four lines must appear in this order.
        const size_t first = log.find("FormAbout 111\n");
        const size_t second = log.find("FormAbout 1\n", first + 1);
        const size_t third = log.find("FormAbout 2\n", second);
        const size_t fourth = log.find("FormAbout 3\n", third);
        EXPECT_NE(first, std::string::npos) << log;
        EXPECT_NE(second, std::string::npos) << log;
        EXPECT_NE(third, std::string::npos) << log;
        EXPECT_NE(fourth, std::string::npos) << log;
        // do_modal returning with the script done shows that the click ended the modal loop.
        Script script({[&] { control<skinner::ControlButton>(about, button)->click(); }});
        about.do_modal();
        EXPECT_TRUE(script.done());
    }
}

TEST_F(FormAboutTest, EnterAndEscCloseItThoughNoButtonTakesTheFocus) {
    // No button takes the focus, so these keys reach the form itself.
    for (UINT key : {VK_RETURN, VK_ESCAPE}) {
        app::FormAbout about(nullptr, dialogs.get(), u"FormAbout", app::about_title);
        Script script({[key] { platform::headless::key_press(key); }});
        about.do_modal();
        EXPECT_TRUE(script.done());
    }
}

TEST_F(FormAboutTest, LinksOpenTheLanguagesAddressesAndKeepTheFormOpen) {
    use_opener(true);
    struct Case {
        const char16_t* button;
        const char* address;
    };
    // The expected contents end in the newline that echo adds.
    const Case cases[] = {{u"btnLOGO", "https://vantrel.example/\n"}, {u"btnZEPH", "https://zeph.example/\n"}};
    for (const Case& c : cases) {
        // The file is removed first so that one from the previous case cannot satisfy the wait.
        std::remove(root.host("opened.txt").c_str());
        app::FormAbout about(nullptr, dialogs.get(), u"FormAbout", app::about_title);
        bool open_after = false;
        // The second step records that the form was still modal after the link's click, then
        // closes it.
        Script script({[&] { control<skinner::ControlButton>(about, c.button)->click(); },
                       [&] {
                           open_after = about.is_in_modal();
                           about.close();
                       }});
        about.do_modal();
        EXPECT_TRUE(open_after);
        // The opener runs on its own, so the test waits for its file and then for the full address
        // in it.
        EXPECT_TRUE(fixtures::wait_for_file(root.host("opened.txt"), 10000));
        EXPECT_TRUE(wait_for([&] { return fixtures::read_file(root.host("opened.txt")) == c.address; }));
    }
    // A successful opener raises no box.
    EXPECT_TRUE(boxes.empty());
}

TEST_F(FormAboutTest, WithoutAnOpenerABoxSaysSoTheFailureIsLoggedAndTheFormGoesOn) {
    use_opener(false);
    fixtures::enable_log(root);
    app::FormAbout about(nullptr, dialogs.get(), u"FormAbout", app::about_title);
    bool open_after = false;
    Script script({[&] { control<skinner::ControlButton>(about, u"btnZEPH")->click(); },
                   [&] {
                       open_after = about.is_in_modal();
                       about.close();
                   }});
    about.do_modal();
    EXPECT_TRUE(open_after);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, about.get_hwnd());
    EXPECT_EQ(boxes[0].text, dialogs->get_string(u"No_opener"));
    EXPECT_NE(boxes[0].text, u"No_opener");  // the language file has it
    EXPECT_EQ(boxes[0].caption, u"Vantrel");
    EXPECT_EQ(boxes[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    const std::string log = fixtures::read_logs(root);
    EXPECT_NE(log.find("ERROR: AboutContainer::on_command open_url failed {https://zeph.example/}\n"), std::string::npos)
        << log;
}

// A link whose opener starts but cannot show the page (xdg-open's "no method available") is
// reported with the opener's status once it has ended, over the form in front.
TEST_F(FormAboutTest, ALinkWhoseOpenerFailsIsReportedWithItsStatus) {
    // This is set before use_opener because the script's text is built there; the opener prints
    // xdg-open's error to stderr and exits with 4.
    opener_ending = "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 4";
    use_opener(true);
    fixtures::enable_log(root);
    app::FormAbout about(nullptr, dialogs.get(), u"FormAbout", app::about_title);
    // Attaching the watch to the container lets the opener's end be reported; on_command is called
    // directly, without a modal loop.
    app::OpenerWatch watch(about);
    about.container().openers = &watch;
    about.container().on_command(control<skinner::ControlButton>(about, u"btnLOGO"));
    EXPECT_TRUE(fixtures::wait_for_file(root.host("opened.txt"), 10000));
    // The report comes through messages, so they are pumped, up to 2000 times with 10 ms sleeps,
    // until the watch holds no opener.
    for (int i = 0; i < 2000 && watch.watched() > 0; ++i) {
        pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(watch.watched(), 0u);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].owner, about.get_hwnd());
    // The text is the language string, a no-break space, the status 4 and a period.
    EXPECT_EQ(boxes[0].text, dialogs->get_string(u"Opener_failed") + u"\u00A04.");
    EXPECT_NE(dialogs->get_string(u"Opener_failed"), u"Opener_failed");  // the language file has it
    const std::string log = fixtures::read_logs(root);
    EXPECT_NE(log.find("ERROR: the opener of {https://vantrel.example/} ended with status 4\n"), std::string::npos) << log;
}

}  // namespace
}  // namespace dialog_test
