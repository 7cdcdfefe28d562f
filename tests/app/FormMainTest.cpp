// The main form's panels, commands, keys and preview, on the program's own skin, with files
// and a player of the tests' making.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <iostream>
#include <functional>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/FormSave.h"
#include "base/Registry.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Power.h"
#include "tests/app/support/DialogTesting.h"
#include "tests/app/support/MainFormTesting.h"
#include "tests/fixtures/BackgroundProcess.h"
#include "ui/menus/MenuItem.h"

namespace app_test {
namespace {

using skinner::Key;

using FormMainTest = MainFormTest;

// Files whose units are no fixed count a second from the file's beginning: sample frames, and
// the bytes of an MP3 behind a 300 kB cover (its units a second are no length of time either).
const FakeFile kFrames{};
// With 128000 bits a second, 16000 bytes are one second, and 300000 bytes come before the first of
// them, so a position here is the offset plus seconds times 16000 (the expectation below adds
// file.offset the same way).
const FakeFile kBehindACover{.units_per_second = 16000, .bitrate = 128000, .offset = 300000};

// Each case on a new form, over a file of sample frames and over one behind a cover.
template <class Case, class Run>
void on_both_files(MainFormTest& test, const std::vector<Case>& cases, Run run) {
    // The outer loop is over the file kinds, so every case runs first over sample frames and then
    // over the covered file.
    for (const FakeFile& kind : {kFrames, kBehindACover}) {
        for (const Case& c : cases) {
            // The trace names the case and marks the file with a nonzero offset, so a failure
            // tells which of the two files it came from.
            SCOPED_TRACE(std::string(c.what) + (kind.offset ? ", behind a cover" : ""));
            // The file must be set before make_form, because the new form is built over whatever
            // file the fixture holds at that moment.
            test.file = kind;
            test.make_form();
            // Each case gets a new form, so no marker, panel or timer is carried over from the
            // case before.
            run(c);
        }
    }
}


// Each row: how the form got to a panel, what happened there, and the panel that follows.
struct FlowCase {
    // The panel name the form must show once reach has run; the row is stopped if it does not.
    const char* from;
    // Only a label for the failure trace; nothing is driven by it.
    const char* event;
    // Drives a new form from the file panel to the from panel.
    std::function<void(MainFormTest&)> reach;
    // The one event under test, given both the fixture and the form it built.
    std::function<void(MainFormTest&, TestFormMain&)> act;
    // The panel name expected right after act.
    const char* to;
};

// Every row starts on a new form, so the rows are independent of one another and of their order in
// the table.
TEST_F(FormMainTest, PanelFlowFollowsTheTable) {
    // A new form already shows the file panel, so reaching it takes no step.
    auto at_file = [](MainFormTest&) {};
    auto at_start = [](MainFormTest& t) { t.reach_start_panel(); };
    auto at_finish = [](MainFormTest& t) { t.reach_finish_panel(); };
    auto at_save = [](MainFormTest& t) { t.reach_save_panel(); };
    auto at_exact_start = [](MainFormTest& t) { t.reach_exact_start_panel(); };
    auto at_exact_finish = [](MainFormTest& t) { t.reach_exact_finish_panel(); };
    // The returned act only sends the named command; the name points to a string literal, which
    // outlives the lambda that keeps it.
    auto command = [](const char16_t* name) { return [name](MainFormTest&, TestFormMain& f) { f.on_command(name); }; };
    auto esc = [](MainFormTest&, TestFormMain& f) { f.on_keydown(Key::Esc); };
    // Moves the preview to the given second before the act presses a mode button, so the mark
    // taken is the time heard then.
    auto heard = [](double seconds) {
        return [seconds](MainFormTest& t, TestFormMain&) { t.play_reaches(seconds); };
    };
    // On the 10 s clip, a start at 9.7 s leaves 0.3 s before the end and is refused, as is a
    // finish at 1.2 s; refused rows fall back to the file panel.
    const std::vector<FlowCase> cases = {
        {"file", "Select on a clip that opens",
         [](MainFormTest& t) { t.select_clip(u"a.wav"); }, command(u"Select"), "start"},
        {"file", "Select on a clip no reader takes",
         [](MainFormTest& t) { t.select_clip(u"c.bad.wav"); }, command(u"Select"), "file"},
        {"file", "Esc", at_file, esc, "file"},
        {"start", "mode button, long selection", at_start,
         [=](MainFormTest& t, TestFormMain& f) { heard(2.0)(t, f); f.start_panel().button.click(); }, "finish"},
        {"start", "mode button, too short a selection", at_start,
         [=](MainFormTest& t, TestFormMain& f) { heard(9.7)(t, f); f.start_panel().button.click(); }, "file"},
        {"start", "Cancel", at_start, command(u"Cancel"), "file"},
        {"start", "Esc", at_start, esc, "file"},
        {"start", "the soft key Start", at_start,
         [=](MainFormTest& t, TestFormMain& f) { heard(2.0)(t, f); f.on_command(u"Start"); }, "finish"},
        {"start", "the preview ends by itself", at_start,
         [](MainFormTest& t, TestFormMain& f) {
             // Setting finished alone changes nothing; the position timer's tick is what notices
             // that the preview has ended.
             t.player().finished = true;
             // The same tick drops the start panel back to the file panel but moves the finish
             // panel on to the save panel, as the two rows expect.
             f.on_timer(f.get_position_timer());
         },
         "file"},
        {"finish", "mode button, long selection", at_finish,
         [=](MainFormTest& t, TestFormMain& f) { heard(5.0)(t, f); f.finish_panel().button.click(); }, "save"},
        {"finish", "mode button, too short a selection", at_finish,
         [=](MainFormTest& t, TestFormMain& f) { heard(1.2)(t, f); f.finish_panel().button.click(); }, "file"},
        {"finish", "Cancel", at_finish, command(u"Cancel"), "file"},
        {"finish", "Esc", at_finish, esc, "file"},
        {"finish", "the soft key Finish", at_finish,
         [=](MainFormTest& t, TestFormMain& f) { heard(5.0)(t, f); f.on_command(u"Finish"); }, "save"},
        {"finish", "the preview ends by itself", at_finish,
         [](MainFormTest& t, TestFormMain& f) {
             t.player().finished = true;
             f.on_timer(f.get_position_timer());
         },
         "save"},
        {"save", "btnExact", at_save, [](MainFormTest&, TestFormMain& f) { f.save_panel().exact.click(); }, "exact-start"},
        {"save", "Cancel", at_save, command(u"Cancel"), "file"},
        {"save", "Esc", at_save, esc, "file"},
        {"save", "btnAssign with the name dialog cancelled", at_save,
         [](MainFormTest&, TestFormMain& f) {
             // The scripted step looks for the modal form and closes it only if it is a FormSave,
             // so the assign click ends with the name dialog cancelled and the form stays on the
             // save panel.
             dialog_test::Script cancel({[] {
                 if (auto* save = dynamic_cast<app::FormSave*>(skinner::Form::get_modal_form())) save->close();
             }});
             // The script object lives until the end of this lambda, so it is still in place while
             // the click runs the dialog.
             f.save_panel().assign.click();
         },
         "save"},
        {"exact-start", "Confirm", at_exact_start, command(u"Confirm"), "exact-finish"},
        {"exact-start", "btnConfirm", at_exact_start,
         [](MainFormTest&, TestFormMain& f) { f.exact_start_panel().confirm_panel.confirm.click(); }, "exact-finish"},
        {"exact-start", "Cancel", at_exact_start, command(u"Cancel"), "save"},
        {"exact-start", "Esc", at_exact_start, esc, "save"},
        {"exact-finish", "Confirm", at_exact_finish, command(u"Confirm"), "save"},
        {"exact-finish", "Cancel", at_exact_finish, command(u"Cancel"), "save"},
        {"exact-finish", "Esc", at_exact_finish, esc, "save"},
    };
    // The loop uses the fixture itself, so make_form replaces the form from the row before.
    for (const FlowCase& c : cases) {
        SCOPED_TRACE(std::string(c.from) + ": " + c.event);
        make_form();
        c.reach(*this);
        // An ASSERT here returns from the whole test, so a row that cannot reach its panel also
        // skips every row after it.
        ASSERT_EQ(panel(), c.from);
        // form() is read after make_form and reach, so the act gets the form this row built.
        c.act(*this, form());
        EXPECT_EQ(panel(), c.to);
    }
}

// A clip that no reader takes leaves one exclamation box with an OK button, owned by the form's
// own window, and nothing open.
TEST_F(FormMainTest, ClipThatDoesNotOpenSaysSoInABoxOwnedByTheForm) {
    select_clip(u"c.bad.wav");
    form().on_command(u"Select");
    ASSERT_EQ(shown_boxes().size(), 1u);
    EXPECT_EQ(shown_boxes()[0].owner, form().get_hwnd());
    EXPECT_EQ(shown_boxes()[0].text, u"This file cannot be played.");
    EXPECT_EQ(shown_boxes()[0].caption, u"Vantrel");
    EXPECT_EQ(shown_boxes()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    // A null format means that no file is left open for playing after the failure.
    EXPECT_EQ(form().get_format(), nullptr);
}

// Select only reads the clip's length: the start is -1, meaning no mark yet, and the finish is the
// whole length; playing waits for the play timer.
TEST_F(FormMainTest, SelectWaitsASecondThenPlaysTheWholeClipFromItsBeginning) {
    select_clip(u"a.wav");
    form().on_command(u"Select");
    EXPECT_EQ(form().get_start(), -1);
    EXPECT_EQ(form().get_finish(), file.length());
    // The file was opened for its length only; nothing plays until the timer fires.
    EXPECT_EQ(form().get_format(), nullptr);
    // A nonzero id means the play timer is running; firing it by that id is what opens the file
    // and starts at position 0.
    EXPECT_NE(form().get_play_timer(), 0u);
    form().on_timer(form().get_play_timer());
    ASSERT_NE(form().get_format(), nullptr);
    EXPECT_EQ(reader().get_position(), 0);
    // The play timer is cleared once it has fired, so the preview is started only once.
    EXPECT_EQ(form().get_play_timer(), 0u);
    EXPECT_FALSE(player().is_finished());
    EXPECT_TRUE(form().save_panel().play.is_checked());
    // The fade begins at time 0, so the preview starts at its beginning and not part way through.
    EXPECT_EQ(form().fade().get_time(), 0.0);
}

// Clicking Start while the play timer is still waiting marks 0, starts the preview at once and
// moves on to the finish panel.
TEST_F(FormMainTest, StartMarkedBeforeThePreviewStartedStartsItAtTheBeginning) {
    select_clip(u"a.wav");
    form().on_command(u"Select");
    form().start_panel().button.click();
    EXPECT_EQ(form().get_start(), 0);
    EXPECT_NE(form().get_format(), nullptr);
    EXPECT_EQ(panel(), "finish");
}

// Each mark is the time heard when the button went down, not when it came up: 2.0 s and 5.0 s, not
// 2.15 s and 5.2 s.
TEST_F(FormMainTest, AMarkIsWhatWasHeardAsItsButtonWentDown) {
    reach_start_panel();
    play_reaches(2.0);
    form().start_panel().button.set_pressed(true);
    // A press lasts a moment: the preview plays on until the button comes up again.
    play_reaches(2.15);
    form().start_panel().button.set_pressed(false);
    ASSERT_EQ(panel(), "finish");
    EXPECT_EQ(form().get_start(), units(2.0));
    play_reaches(5.0);
    form().finish_panel().button.set_pressed(true);
    play_reaches(5.2);
    form().finish_panel().button.set_pressed(false);
    ASSERT_EQ(panel(), "save");
    EXPECT_EQ(form().get_finish(), units(5.0));
    // The pen slides off the button: no mark; the soft key's command later has no press of
    // its own and marks what is heard then.
    make_form();
    reach_start_panel();
    play_reaches(2.0);
    skinner::ControlButton& button = form().start_panel().button;
    // The pen goes down on the middle of the button and comes up far off it, which the button must
    // not take as a click.
    button.on_mouse_down(button.get_position() + button.get_size() / 2.0, false);
    button.on_mouse_up(skinner::Point{-1000, -1000}, false);
    // With no click the form stays on the start panel and nothing is marked.
    EXPECT_EQ(panel(), "start");
    play_reaches(3.0);
    // The soft key's command has no press of its own, so it marks 3.0 s, the time heard when it
    // comes.
    form().on_command(u"Start");
    EXPECT_EQ(form().get_start(), units(3.0));
}

// Right before the play timer fires starts the preview at once, one twentieth into the clip.
TEST_F(FormMainTest, RightBeforeThePreviewStartedStartsItAtATwentiethOfTheClip) {
    for (const FakeFile& kind : {kFrames, kBehindACover}) {
        SCOPED_TRACE(kind.offset ? "behind a cover" : "frames");
        file = kind;
        make_form();
        select_clip(u"a.wav");
        form().on_command(u"Select");
        EXPECT_TRUE(form().on_keydown(Key::Right));
        ASSERT_NE(form().get_format(), nullptr);
        // A twentieth of its time.
        EXPECT_EQ(reader().get_position(), units(0.5));
        // The waiting play timer is cancelled, so it cannot start the preview a second time.
        EXPECT_EQ(form().get_play_timer(), 0u);
    }
}

// A twentieth of the 10 s clip is 0.5 s: 2.0 goes to 2.5, 9.9 stops at the length 10.0, 5.0 goes
// to 4.5, and on the finish panel 1.2 - 0.5 = 0.7 is raised to the start at 1.0.
TEST_F(FormMainTest, LeftAndRightMoveTheMarkingPreviewByATwentiethOfTheClip) {
    struct Case {
        const char* what;
        bool finish_panel;
        double at;
        Key key;
        double expected;  // seconds; -1: the preview starts over from the beginning
    };
    // A twentieth of the clip's 10 s, in time, wherever its bytes lie.
    const std::vector<Case> cases = {
        {"Right on the start panel", false, 2.0, Key::Right, 2.5},
        {"Right near the end stops at the length", false, 9.9, Key::Right, 10.0},
        {"Left on the start panel", false, 5.0, Key::Left, 4.5},
        {"Left before a twentieth, with no start, starts over", false, 0.2, Key::Left, -1},
        {"Right on the finish panel", true, 3.0, Key::Right, 3.5},
        {"Left on the finish panel stops at the start", true, 1.2, Key::Left, 1.0},
    };
    on_both_files(*this, cases, [this](const Case& c) {
        if (c.finish_panel) {
            // The start is marked at 1.0 s, which is the floor in the Left-on-the-finish-panel
            // case.
            reach_finish_panel(1.0);
        } else {
            reach_start_panel();
        }
        play_reaches(c.at);
        EXPECT_TRUE(form().on_keydown(c.key));
        // Moving back past 0 with no start marked closes the preview and sets the play timer
        // again, just as Select does.
        if (c.expected < 0) {
            EXPECT_EQ(form().get_format(), nullptr);
            EXPECT_NE(form().get_play_timer(), 0u);
        } else {
            // time_at turns the reader's position into seconds, so one expectation in seconds
            // holds for both files; the tolerance is 0.1 ms.
            EXPECT_NEAR(file.time_at(reader().get_position()), c.expected, 1e-4);
        }
    });
}

// Each click moves by 0.1 s: 2.0 - 3 × 0.1 = 1.7; 0.15 - 0.3 stops at 0; 5.2 + 0.9 = 6.1 is capped
// at 6.0 - 0.5 = 5.5; 9.85 + 0.5 stops at 10.0; 2.8 - 0.9 = 1.9 is raised to 2.0 + 0.5 = 2.5.
TEST_F(FormMainTest, FineTuningStepsATenthAndKeepsHalfASecondBetweenTheMarkers) {
    struct Case {
        const char* what;
        bool finish_panel;
        bool right;
        double start, finish;
        int presses;
        double expected_start, expected_finish;
    };
    const std::vector<Case> cases = {
        {"start left", false, false, 2.0, 6.0, 3, 1.7, 6.0},
        {"start left stops at 0", false, false, 0.15, 6.0, 3, 0.0, 6.0},
        {"start right", false, true, 2.0, 6.0, 2, 2.2, 6.0},
        {"start right never past finish - 0.5 s", false, true, 5.2, 6.0, 9, 5.5, 6.0},
        {"finish right", true, true, 2.0, 6.0, 2, 2.0, 6.2},
        {"finish right stops at the length", true, true, 2.0, 9.85, 5, 2.0, 10.0},
        {"finish left", true, false, 2.0, 6.0, 3, 2.0, 5.7},
        {"finish left never before start + 0.5 s", true, false, 2.0, 2.8, 9, 2.0, 2.5},
    };
    on_both_files(*this, cases, [this](const Case& c) {
        if (c.finish_panel) {
            reach_exact_finish_panel(c.start, c.finish);
        } else {
            reach_exact_start_panel(c.start, c.finish);
        }
        // Both fine-tuning panels are of the same PanelExact type, so one loop of clicks serves
        // either marker.
        app::PanelExact& panel = c.finish_panel ? form().exact_finish_panel() : form().exact_start_panel();
        // Each click is one 0.1 s step, and the bounds are checked again on every click, so extra
        // presses past a bound leave the marker where it stopped.
        for (int i = 0; i < c.presses; ++i) (c.right ? panel.right : panel.left).click();
        // Positions are the reader's units, whatever its bit rate says.
        EXPECT_NEAR(file.time_at(form().get_start()), c.expected_start, 2e-4);
        EXPECT_NEAR(file.time_at(form().get_finish()), c.expected_finish, 2e-4);
    });
}

// The reader's units differ from file to file: 25 blocks a second, 44100 frames a second, 176400
// bytes a second, and bytes after a cover. Each check must hold for all of them.
TEST_F(FormMainTest, SpansAreCountedInTheReadersOwnUnits) {
    struct Case {
        const char* what;
        FakeFile file;
    };
    // Coded blocks, sample frames and bytes: none of them is the bit rate over 8.
    const std::vector<Case> cases = {
        {"blocks of 320 samples at 8 kHz", {.units_per_second = 25, .bitrate = 13000}},
        {"frames", {.units_per_second = 44100, .bitrate = 128000}},
        {"bytes", {.units_per_second = 176400, .bitrate = 1411200}},
        {"bytes behind a cover", kBehindACover},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file = c.file;
        make_form();
        // The start is marked at 2.0 s before the finish button is tried.
        reach_finish_panel(2.0);
        // Finishing 0.4 s after the start is too short, 0.6 s is enough.
        play_reaches(2.4);
        // 2.4 - 2.0 = 0.4 s is under the half second needed, so the form falls back to the file
        // panel.
        form().finish_panel().button.click();
        EXPECT_EQ(panel(), "file");
        make_form();
        // A new form with 2.0 s to 2.6 s, 0.6 s apart, which is enough to reach the save panel.
        reach_save_panel(2.0, 2.6);
        form().save_panel().exact.click();
        form().exact_start_panel().right.click();
        // At 25 blocks a second a tenth of a second is 2.5 blocks. The expectation takes the
        // larger of the tenth and one unit past the start, so a step always moves the start by at
        // least one unit.
        EXPECT_EQ(form().get_start(), std::max(units(2.0) + 1, units(2.1)));
        // The exact-finish loop begins 4 s before the finish, or at the start.
        make_form();
        reach_save_panel(2.0, 7.0);
        form().save_panel().exact.click();
        // Confirm on the exact-start panel leads to the exact-finish loop, which begins at 7.0 -
        // 4.0 = 3.0 s.
        form().on_command(u"Confirm");
        EXPECT_EQ(reader().get_position(), units(3.0));
    }
}

// Run on the covered file: a finish 0.3 s after a start at 3.0 s, or a start at 9.7 s with 0.3 s
// left before the end, is each refused with one box.
TEST_F(FormMainTest, ASelectionTooShortIsRefusedWithAMessage) {
    for (const bool at_finish : {false, true}) {
        SCOPED_TRACE(at_finish ? "finish" : "start");
        file = kBehindACover;
        make_form();
        // Boxes are watched on each new form before the click that refuses, so the one box is
        // counted for that form.
        watch_message_boxes();
        if (at_finish) {
            reach_finish_panel(3.0);
            play_reaches(3.3);
            form().finish_panel().button.click();
        } else {
            reach_start_panel();
            play_reaches(9.7);
            form().start_panel().button.click();
        }
        EXPECT_EQ(panel(), "file");
        // The refusal also closes the preview, not only the panel.
        EXPECT_EQ(form().get_format(), nullptr);
        ASSERT_EQ(shown_boxes().size(), 1u);
        EXPECT_EQ(shown_boxes()[0].owner, form().get_hwnd());
        EXPECT_EQ(shown_boxes()[0].text, u"The selection is too short.");
        EXPECT_EQ(shown_boxes()[0].caption, u"Vantrel");
        EXPECT_EQ(shown_boxes()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
    }
    // Five seconds behind the cover are long enough.
    make_form();
    watch_message_boxes();
    // 2.0 s to 7.0 s leaves 5 s between the marks, so no box is expected.
    reach_save_panel(2.0, 7.0);
    EXPECT_TRUE(shown_boxes().empty());
}

// The position heard is the reader's position less the audio the player still has queued, turned
// from sample frames into the reader's units.
TEST_F(FormMainTest, PlayPositionLagsTheReaderByExactlyTheQueuedAudio) {
    struct Case {
        const char* what;
        FakeFile file;
        int queued;
    };
    const std::vector<Case> cases = {
        // 16-bit stereo bytes: bit rate times queued frames does not fit in 32 bits.
        {"bytes, six buffers and a block queued", {.units_per_second = 176400, .bitrate = 1411200}, 6 * 8820 + 16384},
        {"frames", {.units_per_second = 44100, .bitrate = 128000}, 44100},
        {"nothing queued", {.units_per_second = 44100, .bitrate = 128000}, 0},
        {"bytes behind a cover", kBehindACover, 22050},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        file = c.file;
        make_form();
        reach_start_panel();
        // The reader is put at 8 s, and the queued frames are then taken off that.
        reader().set_position(units(8.0));
        // unplayed is the count of frames the player holds and has not yet played.
        player().unplayed = c.queued;
        // Queued frames are divided by the sample rate, not by units_per_second, so they count in
        // seconds whatever the reader's units are.
        const double heard = 8.0 - double(c.queued) / file.sample_rate;
        // The offset is added back, so on the covered file the position lies behind the cover's
        // 300000 bytes.
        EXPECT_EQ(form().get_play_position(), file.offset + std::lround(heard * file.units_per_second));
    }
}

// Each case reaches a panel, makes one thing happen, then lets a single position-timer tick apply
// that panel's rule.
TEST_F(FormMainTest, EachPanelLoopsOrStopsThePreviewByItsRule) {
    struct Case {
        const char* what;
        std::function<void(FormMainTest&)> reach;
        std::function<void(FormMainTest&)> happen;
        std::function<void(FormMainTest&)> check;
    };
    // Start 1 s and finish 7 s give a 6 s selection, longer than the 4 s loop on the fine-tuning
    // panels.
    const double start = 1.0, finish = 7.0;
    const std::vector<Case> cases = {
        {"save panel: the player finished", [&](FormMainTest& t) { t.reach_save_panel(start, finish); t.form().save_panel().play.click(); },
         [](FormMainTest& t) { t.player().finished = true; },
         [](FormMainTest& t) {
             // On the save panel an ended player closes the preview and unchecks the play box.
             EXPECT_EQ(t.form().get_format(), nullptr);
             EXPECT_FALSE(t.form().save_panel().play.is_checked());
         }},
        {"save panel: past the finish the chain is cut and the player plays out",
         [&](FormMainTest& t) { t.reach_save_panel(start, finish); t.form().save_panel().play.click(); },
         [&](FormMainTest& t) { t.reader().set_position(t.units(finish) + 1); },
         [](FormMainTest& t) {
             // Past the finish the file stays open, but the source is cut from what follows it, so
             // the player only plays out what it already holds.
             ASSERT_NE(t.form().get_format(), nullptr);
             EXPECT_EQ(t.form().get_format()->get_source()->downstream(), nullptr);
             EXPECT_TRUE(t.form().save_panel().play.is_checked());
         }},
        {"exact start: the player finished, it plays again from the start",
         [&](FormMainTest& t) { t.reach_exact_start_panel(start, finish); },
         [](FormMainTest& t) { t.player().finished = true; },
         [&](FormMainTest& t) {
             // On the exact-start panel an ended player is set back to the start and made to play
             // again.
             EXPECT_EQ(t.reader().get_position(), t.units(start));
             EXPECT_FALSE(t.player().finished);
         }},
        {"exact start: past 4 s of fading, back to the start",
         [&](FormMainTest& t) { t.reach_exact_start_panel(start, finish); },
         [](FormMainTest& t) { t.player().pull_seconds(4.1, t.file.sample_rate); },
         [&](FormMainTest& t) {
             EXPECT_EQ(t.reader().get_position(), t.units(start));
             EXPECT_EQ(t.form().fade().get_time(), 0.0);
         }},
        {"exact start: within 4 s it plays on",
         [&](FormMainTest& t) { t.reach_exact_start_panel(start, finish); },
         [](FormMainTest& t) { t.player().pull_seconds(3.0, t.file.sample_rate); },
         [&](FormMainTest& t) { EXPECT_EQ(t.reader().get_position(), t.units(start + 3.0)); }},
        {"exact finish: the player finished, it plays again 4 s before the finish",
         [&](FormMainTest& t) { t.reach_exact_finish_panel(start, finish); },
         [](FormMainTest& t) { t.player().finished = true; },
         [&](FormMainTest& t) { EXPECT_EQ(t.reader().get_position(), t.units(finish - 4.0)); }},
        {"exact finish: past the finish, back to 4 s before it",
         [&](FormMainTest& t) { t.reach_exact_finish_panel(start, finish); },
         [&](FormMainTest& t) { t.reader().set_position(t.units(finish) + 1); },
         [&](FormMainTest& t) { EXPECT_EQ(t.reader().get_position(), t.units(finish - 4.0)); }},
        {"exact finish: a selection shorter than 4 s loops from the start",
         [&](FormMainTest& t) { t.reach_exact_finish_panel(start, start + 2.0); },
         [&](FormMainTest& t) { t.reader().set_position(t.units(start + 2.0) + 1); },
         [&](FormMainTest& t) { EXPECT_EQ(t.reader().get_position(), t.units(start)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_form();
        c.reach(*this);
        c.happen(*this);
        // Exactly one tick, so each check sees the result of a single pass of the rule.
        fire_position_timer();
        c.check(*this);
    }
}

// With no file open, neither the position timer nor the call timer resets the idle timer.
TEST_F(FormMainTest, PositionTimerKeepsTheDeviceAwakeAndMovesTheMarkersOnlyWhileAFileIsOpen) {
    const uint64_t resets = platform::idle_timer_resets();
    fire_position_timer();
    form().on_timer(form().get_call_timer());
    EXPECT_EQ(platform::idle_timer_resets(), resets);
    // The markers are shares of the clip's time, also where a cover takes bytes before it.
    for (const FakeFile& kind : {kFrames, kBehindACover}) {
        SCOPED_TRACE(kind.offset ? "behind a cover" : "frames");
        file = kind;
        make_form();
        const uint64_t before = platform::idle_timer_resets();
        reach_start_panel();
        play_reaches(2.5);
        fire_position_timer();
        // With a file open, each position tick resets the idle timer once.
        EXPECT_EQ(platform::idle_timer_resets(), before + 1);
        // Markers are shares of the clip's time, not of its bytes: 2.5 / 10 = 0.25 on both files.
        EXPECT_NEAR(form().position_bar().get_start_marker(), 0.25, 1e-6);
        EXPECT_NEAR(form().position_bar().get_second_marker(), 0.25, 1e-6);
        form().start_panel().button.click();
        play_reaches(5.0);
        fire_position_timer();
        // Once the start is marked at 2.5 s, the start marker stays at 0.25 while the second
        // marker follows the preview to 5.0 / 10 = 0.5.
        EXPECT_NEAR(form().position_bar().get_start_marker(), 0.25, 1e-6);
        EXPECT_NEAR(form().position_bar().get_second_marker(), 0.5, 1e-6);
    }
}

// With one active call in the registry, the call timer sends the start and finish panels back to
// the file panel and the exact-start panel back to the save panel; the save panel stays, with its
// preview stopped.
TEST_F(FormMainTest, AnActiveCallStepsBackFromMarkingAndOnlyStopsTheSavePanelsPreview) {
    ASSERT_TRUE(skinner::registry_write_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count", 1));
    struct Case {
        const char* what;
        std::function<void(FormMainTest&)> reach;
        const char* panel;
        bool playing;
    };
    const std::vector<Case> cases = {
        {"start panel", [](FormMainTest& t) { t.reach_start_panel(); }, "file", false},
        {"finish panel", [](FormMainTest& t) { t.reach_finish_panel(); }, "file", false},
        {"exact start panel", [](FormMainTest& t) { t.reach_exact_start_panel(); }, "save", false},
        {"save panel playing", [](FormMainTest& t) { t.reach_save_panel(); t.form().save_panel().play.click(); }, "save", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_form();
        c.reach(*this);
        // The call is noticed only when the call timer's tick reads it.
        form().on_timer(form().get_call_timer());
        EXPECT_EQ(panel(), c.panel);
        EXPECT_EQ(form().get_format() != nullptr, c.playing);
    }
    // With no call, nothing happens.
    ASSERT_TRUE(skinner::registry_write_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count", 0));
    make_form();
    reach_start_panel();
    form().on_timer(form().get_call_timer());
    EXPECT_EQ(panel(), "start");
}

// Fine-tuning opens a new preview while the save panel's is playing; the journal's
// deleted_while_linked count must stay at 0 across the Confirm and Cancel, so the old file is cut
// off before it is deleted.
TEST_F(FormMainTest, FineTuningDuringASavePanelPreviewCutsThePlayerOffTheOldFileBeforeDeletingIt) {
    reach_save_panel();
    form().save_panel().play.click();
    ASSERT_NE(form().get_format(), nullptr);
    form().save_panel().exact.click();
    form().on_command(u"Confirm");
    form().on_command(u"Cancel");
    EXPECT_EQ(journal.deleted_while_linked, 0);
}

// A player whose play fails must leave no file open and the play box unchecked.
TEST_F(FormMainTest, PlayerThatFailsToStartLeavesNothingPlaying) {
    reach_save_panel();
    player().play_works = false;
    form().save_panel().play.click();
    EXPECT_EQ(form().get_format(), nullptr);
    EXPECT_FALSE(form().save_panel().play.is_checked());
}

// A tap at half the bar seeks to 5.0 s of the 10 s clip; a tap at 0.1, which is 1.0 s, is raised
// to the start at 3.0 s.
TEST_F(FormMainTest, PositionBarTapsSeekButNeverBeforeTheStart) {
    for (const FakeFile& kind : {kFrames, kBehindACover}) {
        SCOPED_TRACE(kind.offset ? "behind a cover" : "frames");
        file = kind;
        make_form();
        reach_finish_panel(3.0);
        form().on_value_changed(&form().position_bar(), 0.5);
        EXPECT_EQ(reader().get_position(), units(5.0));
        form().on_value_changed(&form().position_bar(), 0.1);
        EXPECT_EQ(reader().get_position(), units(3.0));
    }
}

// The pen on the middle of a control of the program's skin, as the user taps it.
void tap(const skinner::Control& control) {
    // The middle of the control in client coordinates, found with whole-number halves of its size.
    POINT p{control.get_position().x + control.get_size().x / 2, control.get_position().y + control.get_size().y / 2};
    // Made screen-relative with the window of the control's root form, because the headless tap
    // takes screen coordinates.
    ClientToScreen(control.get_form_root()->get_hwnd(), &p);
    platform::headless::tap(p.x, p.y);
    // pump delivers the tap's messages before the caller checks what it did.
    pump();
}

TEST_F(FormMainTest, ThePenReachesTheArrowsBesideTheConfirmPanelAndTheSavePanelsButtons) {
    // The window is shown first, so that screen taps reach the form.
    ShowWindow(form().get_hwnd(), SW_SHOW);
    pump();
    reach_save_panel(2.0, 6.0);
    tap(form().save_panel().play);
    EXPECT_TRUE(form().save_panel().play.is_checked());
    tap(form().save_panel().exact);
    ASSERT_EQ(panel(), "exact-start");
    tap(form().exact_start_panel().right);
    // One Right adds 0.1 s in units; two Lefts then take off 0.2 s, leaving 2.0 - 0.1 s.
    EXPECT_EQ(form().get_start(), units(2.0) + units(0.1));
    tap(form().exact_start_panel().left);
    tap(form().exact_start_panel().left);
    EXPECT_EQ(form().get_start(), units(2.0) - units(0.1));
    tap(form().exact_start_panel().confirm_panel.confirm);
    ASSERT_EQ(panel(), "exact-finish");
    tap(form().exact_finish_panel().right);
    EXPECT_EQ(form().get_finish(), units(6.0) + units(0.1));
    tap(form().exact_finish_panel().confirm_panel.confirm);
    EXPECT_EQ(panel(), "save");
}

TEST_F(FormMainTest, TurningTheScreenRefitsTheSkinAndTheFormAndKeepsThePreview) {
    ShowWindow(form().get_hwnd(), SW_SHOW);
    reach_exact_start_panel(2.0, 6.0);
    // The form starts in portrait, taller than it is wide.
    const skinner::Point portrait = form().get_size();
    ASSERT_LT(portrait.x, portrait.y);
    platform::headless::turn_screen();
    pump();
    const skinner::Point landscape = form().get_size();
    // Turning twice brings the screen back to portrait, and the form to its first size.
    platform::headless::turn_screen();
    pump();
    EXPECT_GT(landscape.x, landscape.y);
    EXPECT_EQ(form().get_size(), portrait);
    EXPECT_EQ(panel(), "exact-start");
    // The preview is still open after two turns.
    EXPECT_NE(form().get_format(), nullptr);
    // The controls were laid out anew and still take the pen.
    tap(form().exact_start_panel().right);
    EXPECT_EQ(form().get_start(), units(2.0) + units(0.1));
}

// Down walks the save panel's controls in the order the eye reads them, whichever way the
// screen is turned: a layout that stacks them differently must not send the focus back up. The
// layouts read alike: the check box, Save, Assign, then the fine-tune button and Exit.
TEST_F(FormMainTest, DownOnTheSavePanelFollowsTheControlsAsTheyAreLaidOut) {
    // The window must be shown for focus to move among the controls.
    ShowWindow(form().get_hwnd(), SW_SHOW);
    reach_save_panel();
    app::PanelSave& save = form().save_panel();
    const std::vector<skinner::Control*> controls = {&save.play, &save.save, &save.assign, &save.exact, &save.exit};
    auto focused = [&] { return save.play.get_form()->get_focused(); };
    auto down = [&] { form().on_keydown(Key::Down); };
    for (const char* screen : {"portrait", "landscape"}) {
        SCOPED_TRACE(screen);
        std::vector<skinner::Control*> laid_out = controls;
        // Sorted top to bottom and then left to right; a stable sort keeps the listed order for
        // controls at the same point.
        std::stable_sort(laid_out.begin(), laid_out.end(), [](skinner::Control* a, skinner::Control* b) {
            const skinner::Point p = a->get_position(), q = b->get_position();
            return p.y != q.y ? p.y < q.y : p.x < q.x;
        });
        // The reading order on screen must be the listed order in both orientations.
        EXPECT_EQ(laid_out, controls);
        // From the last control, Down comes round to the first.
        for (int i = 0; i < 10 && focused() != laid_out.back(); ++i) down();
        ASSERT_EQ(focused(), laid_out.back());
        for (skinner::Control* expected : laid_out) {
            // The first Down wraps from the last control to the first, then moves through the rest
            // in order.
            down();
            // The control's name is turned into a narrow string one character at a time, only for
            // the failure message.
            EXPECT_EQ(focused(), expected) << std::string(expected->get_name().begin(), expected->get_name().end());
        }
        // Turning here sets up landscape for the next pass.
        platform::headless::turn_screen();
        pump();
    }
    platform::headless::turn_screen();
    pump();
}

// Enter held down on a clip opens it once: the key's repeats and its release must not go on to
// press what the new panel offers, nor a selected folder to open the next level and beyond.
TEST_F(FormMainTest, AHeldEnterActsOnceOnThePanelItWasPressedOn) {
    struct Case {
        const char* what;
        std::function<void(MainFormTest&)> reach;
        const char* panel;
        // Optional; it sets the result to a failure when the case's own condition does not hold.
        std::function<void(MainFormTest&, ::testing::AssertionResult&)> check;
    };
    const std::vector<Case> cases = {
        {"a clip in the list", [](MainFormTest& t) { t.select_clip(u"a.wav"); }, "start", {}},
        {"a folder in the list",
         [](MainFormTest& t) {
             // The list is opened on \Clips and Sub is selected, so a single Enter opens
             // \Clips\Sub and no level below it.
             t.form().open_folder(u"\\Clips");
             t.form().file_list().select_path(u"\\Clips\\Sub");
         },
         "file",
         [](MainFormTest& t, ::testing::AssertionResult& result) {
             if (t.form().file_list().get_folder() != u"\\Clips\\Sub") result = ::testing::AssertionFailure();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        make_form();
        ShowWindow(form().get_hwnd(), SW_SHOW);
        c.reach(*this);
        // One key down, seven repeats and a key up, then closing the form so that do_modal
        // returns.
        std::vector<std::function<void()>> steps = {[] { platform::headless::key_down(VK_RETURN); }};
        for (int i = 0; i < 7; ++i) steps.push_back([] { platform::headless::key_repeat(VK_RETURN); });
        steps.push_back([] { platform::headless::key_up(VK_RETURN); });
        steps.push_back([this] { form().close(); });
        // The script's steps are run while do_modal runs the form's loop.
        dialog_test::Script script(steps);
        form().do_modal();
        // done() confirms that every step, closing included, was run.
        EXPECT_TRUE(script.done());
        EXPECT_EQ(panel(), c.panel);
        ::testing::AssertionResult where = ::testing::AssertionSuccess();
        if (c.check) c.check(*this, where);
        EXPECT_TRUE(where) << "the folder is " << std::string(form().file_list().get_folder().begin(),
                                                             form().file_list().get_folder().end());
    }
}

// Help opens the language's page with the desktop's opener. An opener that cannot show it ends
// with a failure status, as xdg-open does when the desktop has no program for the page: a box
// then says so with that status, as one does at once when there is no opener at all; an opener
// that shows the page is not heard of again.
TEST_F(FormMainTest, HelpSaysSoWhenTheDesktopCannotShowItsPage) {
    // The page where the program looks for it: %app_path% is the test program's folder.
    const std::string page = std::string(VANTREL_TEST_BINARY_DIR) + "/tests/help/english.html";
    // The help page's folder is made before the page is written into it.
    std::filesystem::create_directories(std::filesystem::path(page).parent_path());
    fixtures::write_file(page, "<p>How to make a ringtone</p>");
    const std::string bin = root.host("bin");
    const std::string ended = root.host("ended");
    std::filesystem::create_directories(bin);
    // Only the test's openers are on PATH, until the case ends however it ends.
    struct PathOf {
        // This member is set before the constructor's body runs, so it keeps the PATH from before
        // the test's change.
        std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
        explicit PathOf(const std::string& bin) { setenv("PATH", bin.c_str(), 1); }
        ~PathOf() { setenv("PATH", saved.c_str(), 1); }
    } path_of_the_test(bin);
    struct Case {
        const char* what;
        const char* opener;  // the script's last lines; null: no opener on PATH
        std::u16string box;  // what a box says; empty: none
    };
    // An opener that exits 0 gives no box. Exit 3 is shown as status 3. A shell killed by signal 9
    // is shown as 137, which is 128 plus the signal's number. With no opener on PATH, a box comes
    // at once.
    const Case cases[] = {
        {"an opener that shows the page", "exit 0", u""},
        {"an opener without a program for the page",
         "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3",
         u"No program could show it: xdg-open ended with status\u00A03."},
        {"an opener ended by a signal", "kill -9 $$", u"No program could show it: xdg-open ended with status\u00A0137."},
        {"no opener", nullptr, u"No program can show it. Install the package xdg-utils."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's opener and marker file are removed, so a stale marker cannot satisfy the
        // wait below.
        std::filesystem::remove(bin + "/xdg-open");
        std::filesystem::remove(ended);
        if (c.opener) {
            // The script first writes its argument, the page's path, to the marker file and then
            // runs the case's own lines.
            fixtures::write_file(bin + "/xdg-open", "#!/bin/sh\necho \"$1\" > '" + ended + "'\n" + c.opener + "\n");
            // owner_all gives the owner the right to run the script.
            std::filesystem::permissions(bin + "/xdg-open", std::filesystem::perms::owner_all);
        }
        watch_message_boxes();
        form().on_command(u"Help");
        if (c.opener) {
            // The shell makes the file before its echo fills it: wait for the whole line.
            EXPECT_TRUE(dialog_test::wait_for([&] { return fixtures::read_file(ended).find('\n') != std::string::npos; }));
            EXPECT_NE(fixtures::read_file(ended).find("/help/english.html\n"), std::string::npos);
        }
        // The opener is looked at from the form's loop until it has ended.
        for (int i = 0; i < 2000 && form().openers().watched() > 0; ++i) {
            pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(form().openers().watched(), 0u);
        if (c.box.empty()) {
            EXPECT_TRUE(shown_boxes().empty());
            // A page that is shown must not lead to a box.
            continue;
        }
        ASSERT_EQ(shown_boxes().size(), 1u);
        EXPECT_EQ(shown_boxes()[0].text, c.box);
        EXPECT_EQ(shown_boxes()[0].owner, form().get_hwnd());
        EXPECT_EQ(shown_boxes()[0].caption, u"Vantrel");
        // The failure box has the same owner, caption and type as the form's other boxes.
        EXPECT_EQ(shown_boxes()[0].type, static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
    }
}

TEST_F(FormMainTest, MenuHasTheLanguagesThenHelpAboutAndExit) {
    // Only the item named Menu is filled in: the languages first, then Help, About and Exit last.
    skinner::MenuItem menu(u"Menu", u"Menu");
    form().create_menu(menu);
    // At least three children are needed before the last three can be read.
    ASSERT_GE(menu.children.size(), 3);
    const int n = menu.children.size();
    EXPECT_EQ(menu.children[n - 3].command, u"Help");
    EXPECT_EQ(menu.children[n - 2].command, u"About");
    EXPECT_EQ(menu.children[n - 1].command, u"Exit");
    EXPECT_EQ(menu.children[n - 1].text, u"Exit");
    skinner::MenuItem other(u"Other", u"Other");
    form().create_menu(other);
    // A menu with any other name is left empty.
    EXPECT_TRUE(other.empty());
}

}  // namespace
}  // namespace app_test
