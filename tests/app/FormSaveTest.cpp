// The save form: the proposed name fully selected and focused, typing over it, the name checks
// in their order with their reports, and the ways out that leave the name empty.
#include "app/FormSave.h"

#include <gtest/gtest.h>

#include <string>

#include "app/FormReport.h"
#include "app/RingtoneName.h"
#include "platform/display/Headless.h"
#include "platform/window/Keys.h"
#include "tests/app/support/DialogTesting.h"
#include "ui/controls/ControlButton.h"

namespace dialog_test {
namespace {

namespace h = platform::headless;

// Passed both to the form and to ringtone_target, so the length room worked out below is measured
// against the same folder the form checks.
constexpr const char16_t* folder = u"%windows%/Rings";

class FormSaveTest : public DialogTest {
protected:
    // Each case makes a fresh form with no parent, the fixture's skin for its texts, a fixed
    // prompt and the folder, so nothing from an earlier modal run carries over.
    std::unique_ptr<app::FormSave> make_form(const std::u16string& proposed = u"song_001") {
        return std::make_unique<app::FormSave>(nullptr, &skin(), u"Save in \\Windows\\Rings", proposed, folder);
    }
};

TEST_F(FormSaveTest, ProposedNameIsShownFullySelectedAndTypingReplacesIt) {
    auto form = make_form();
    EXPECT_EQ(form->get_prompt(), u"Save in \\Windows\\Rings");
    EXPECT_EQ(form->edit().get_text(), u"song_001");
    // Anchor 0 and caret 8, the length of "song_001", select the whole name, so the typed "bell"
    // replaces it rather than being inserted.
    EXPECT_EQ(form->edit().get_anchor(), 0);
    EXPECT_EQ(form->edit().get_caret(), 8);
    EXPECT_TRUE(form->get_focused() == &form->edit());
    // The steps run while the form is modal; done() afterwards shows both got to run before the
    // form closed.
    Script script({[] { h::type_text(u"bell"); }, [] { h::key_press(VK_RETURN); }});
    form->do_modal();
    EXPECT_TRUE(script.done());
    EXPECT_EQ(form->name(), u"bell");
}

TEST_F(FormSaveTest, NamesAreCheckedInOrderAndARejectedOneEndsWithAnEmptyName) {
    // A name of room characters makes the target exactly ringtone_path_limit long, which is
    // refused; room - 1 is the longest accepted. For example, a limit of 255 gives 255 with room
    // and 254 with room - 1.
    const size_t room = app::ringtone_path_limit - app::ringtone_target(folder, u"").size();
    struct Case {
        std::u16string typed;
        const char16_t* report;  // null: accepted
    };
    std::vector<Case> cases = {
        {u"", u"Empty_name"},
        {std::u16string(room, u'a'), u"Too_long_name"},        // the full path at 255
        {std::u16string(room + 7, u'a'), u"Too_long_name"},
        {std::u16string(room - 1, u'a'), nullptr},              // 254
        {std::u16string(room, u'?'), u"Too_long_name"},         // length goes before characters
        {u"my tone.v2", nullptr},
    };
    // Each forbidden character, controls included, sits mid-name, so a check that looked only at
    // the ends would miss it.
    for (char16_t bad : std::u16string(u":/\\><+*?\t\n\r\x01")) cases.push_back({std::u16string(u"ring") + bad + u"tone", u"Bad_name"});
    for (const Case& c : cases) {
        // Only a label: the first 12 units are narrowed one by one to char, enough to tell the
        // cases apart.
        SCOPED_TRACE(std::string(c.typed.begin(), c.typed.begin() + std::min<size_t>(c.typed.size(), 12)));
        auto form = make_form();
        std::u16string reported;
        // The text is set rather than typed, so control characters such as a line end reach the
        // check as they are.
        std::vector<std::function<void()>> steps = {[&] {
            form->edit().set_text(c.typed);
            control<skinner::ControlButton>(*form, u"btnOk")->click();
        }};
        // Only a rejected name opens a report. The second step reads and closes it, after which
        // the form must have ended by itself with an empty name.
        if (c.report) {
            steps.push_back([&] {
                if (auto* report = modal<app::FormReport>()) {
                    reported = report->get_text();
                    report->close();
                }
            });
        }
        Script script(steps);
        form->do_modal();
        EXPECT_TRUE(script.done());
        EXPECT_FALSE(form->is_in_modal());
        EXPECT_EQ(form->name(), c.report ? u"" : c.typed);
        EXPECT_EQ(reported, c.report ? text(c.report) : u"");
    }
}

// The save form is wider than the report: left standing, its frame would show either side.
TEST_F(FormSaveTest, TheFormIsHiddenWhileItsReportShows) {
    // An empty name and a forbidden character are refused by different checks; each must hide the
    // form.
    for (const char16_t* typed : {u"", u"ring?"}) {
        auto form = make_form();
        bool form_shown_before = false;
        // Starts true so that a report that never shows leaves the expectation below failing
        // instead of passing.
        bool form_shown_under_report = true;
        bool report_in_front = false;
        Script script({[&] {
                           form_shown_before = IsWindowVisible(form->get_hwnd()) != FALSE;
                           form->edit().set_text(typed);
                           control<skinner::ControlButton>(*form, u"btnOk")->click();
                       },
                       [&] {
                           if (auto* report = modal<app::FormReport>()) {
                               form_shown_under_report = IsWindowVisible(form->get_hwnd()) != FALSE;
                               report_in_front = GetForegroundWindow() == report->get_hwnd();
                               report->close();
                           }
                       }});
        form->do_modal();
        EXPECT_TRUE(script.done());
        EXPECT_TRUE(form_shown_before);
        EXPECT_FALSE(form_shown_under_report);
        EXPECT_TRUE(report_in_front);
        EXPECT_EQ(form->name(), u"");
    }
}

TEST_F(FormSaveTest, CancelAndEscLeaveTheNameEmpty) {
    // The Cancel button, the Esc key and a direct close(); each one must discard the name.
    const std::function<void(app::FormSave&)> ways[] = {
        [](app::FormSave& f) { control<skinner::ControlButton>(f, u"btnCancel")->click(); },
        [](app::FormSave&) { h::key_press(VK_ESCAPE); },
        [](app::FormSave& f) { f.close(); },
    };
    for (const auto& way : ways) {
        auto form = make_form();
        // "bell" is typed first, so an empty name afterwards shows the way out threw away a name
        // that would have been accepted.
        Script script({[&] { h::type_text(u"bell"); }, [&] { way(*form); }});
        form->do_modal();
        EXPECT_TRUE(script.done());
        EXPECT_EQ(form->name(), u"");
    }
}

}  // namespace
}  // namespace dialog_test
