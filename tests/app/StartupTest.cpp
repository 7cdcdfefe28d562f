// The program's main function in this process: a skin that does not fit ends it after one
// message box; otherwise the four stage lines come in order, the main form runs, and the
// settings are written once it has closed, however it was closed.
#include <gtest/gtest.h>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/FormAbout.h"
#include "app/FormConverting.h"
#include "app/FormMain.h"
#include "app/FormReport.h"
#include "app/FormSave.h"
#include "app/FormYesNo.h"
#include "app/MessageBox.h"
#include "app/Startup.h"
#include "base/Log.h"
#include "base/Registry.h"
#include "platform/display/Headless.h"
#include "platform/kernel/Unicode.h"
#include "platform/menu/MenuTracking.h"
#include "platform/window/Keys.h"
#include "tests/app/support/DialogTesting.h"
#include "tests/app/support/MainFormTesting.h"
#include "tests/fixtures/AudioFixtures.h"
#include "tests/fixtures/BackgroundProcess.h"
#include "tests/fixtures/LoggedRun.h"
#include "tests/fixtures/SkinCompiler.h"
#include "tests/fixtures/StoppedLockHolder.h"
#include "ui/controls/ControlButton.h"
#include "ui/forms/Form.h"
#include "ui/menus/MenuItem.h"
#include "ui/menus/PopupMenu.h"

namespace app_test {
namespace {

class StartupTest : public ::testing::Test {
public:
    void SetUp() override {
        install_program_files(root);
        watch_message_boxes();
        paths.skin = u"\\skins\\default\\default.skin";
        paths.settings = u"\\Settings.ini";
    }
    void TearDown() override { stop_watching_message_boxes(); }

    // Runs the program; once its main form shows, `with_form` runs on it from a timer.
    void run(std::function<void(app::FormMain&)> with_form) {
        closer = std::move(with_form);
        const uintptr_t timer = SetTimer(nullptr, 0, 20, &StartupTest::tick);
        EXPECT_EQ(app::run_vantrel(nullptr, u"", paths), 0);
        KillTimer(nullptr, timer);
        closer = nullptr;
    }

    static void tick(HWND, UINT, uintptr_t, DWORD) {
        if (!closer) return;
        for (skinner::Form* form : skinner::Form::get_open_forms()) {
            if (auto* main = dynamic_cast<app::FormMain*>(form); main && main->is_in_modal()) {
                auto once = std::move(closer);
                closer = nullptr;
                once(*main);
                return;
            }
        }
    }

    // The last step of a case run in a child process (a death test's): the child's own root
    // goes, and the child ends with 0 and says that it went on to the end when every
    // expectation in it held.
    void end_child_process() {
        std::error_code ignored;
        std::filesystem::remove_all(root.path(), ignored);
        if (HasFailure()) std::_Exit(1);
        std::fprintf(stderr, "%s\n", child_went_on);
        std::_Exit(0);
    }
    static constexpr const char* child_went_on = "the child went on to the end";

    fixtures::DeviceRoot root;
    app::StartupPaths paths;
    static inline std::function<void(app::FormMain&)> closer;
};

TEST_F(StartupTest, SkinThatDoesNotFitEndsTheProgramAfterOneBox) {
    const std::string skinc = fixtures::skinc_path(VANTREL_TEST_BINARY_DIR);
    struct Case {
        const char* what;
        const char* source;  // null: no skin file at all
    };
    const std::vector<Case> cases = {
        {"no skin file", nullptr},
        {"another version", R"({"identifier": "Vantrel_1.0", "devices": "", "screens": [[240, 320]], "forms": {}})"},
        {"no layout for the screen", R"({"identifier": "Vantrel_1.1", "devices": "", "screens": [[640, 480]], "forms": {}})"},
        {"for another device", R"({"identifier": "Vantrel_1.1", "devices": "S", "screens": [[240, 320]], "forms": {}})"},
    };
    fixtures::enable_log(root);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "unfit" + std::to_string(n++);
        if (c.source) {
            std::string messages;
            ASSERT_EQ(fixtures::compile_skin(skinc, root.path(), name, c.source, "", &messages), 0) << messages;
        }
        paths.skin = u"\\" + std::u16string(name.begin(), name.end()) + u".skin";
        watch_message_boxes();
        run([](app::FormMain& form) { form.close(); });
        ASSERT_EQ(shown_boxes().size(), 1u);
        EXPECT_EQ(shown_boxes()[0].owner, nullptr);
        EXPECT_EQ(shown_boxes()[0].text, u"Skin failed to load, because memory is low");
        EXPECT_EQ(shown_boxes()[0].caption, u"Vantrel");
        EXPECT_EQ(shown_boxes()[0].type, UINT(MB_OK | MB_ICONEXCLAMATION));
        EXPECT_TRUE(skinner::Form::get_open_forms().empty());
    }
    EXPECT_EQ(fixtures::read_logs(root).find("===="), std::string::npos);
    EXPECT_FALSE(fixtures::file_exists(root.host("Settings.ini")));
}

TEST_F(StartupTest, WithoutADisplayNothingIsBuiltAndTheProgramSaysSo) {
    fixtures::enable_log(root);
    paths.display_ready = [] { return false; };
    EXPECT_EQ(app::run_vantrel(nullptr, u"", paths), app::no_display_exit_code);
    EXPECT_TRUE(shown_boxes().empty());
    EXPECT_TRUE(skinner::Form::get_open_forms().empty());
    EXPECT_EQ(fixtures::read_logs(root).find("===="), std::string::npos);
}

// How often a text stands in another.
size_t count_of(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// Whether `shown` comes true within 30 seconds, looked at every 50 ms.
bool comes_true(const std::function<bool()>& shown) {
    for (int i = 0; i < 600 && !shown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return shown();
}

// Whether the root's logs show the text within 30 seconds, after their first `from` bytes.
bool logs_show(const fixtures::DeviceRoot& root, const std::string& text, size_t from = 0) {
    return comes_true([&] { return fixtures::read_logs(root).find(text, from) != std::string::npos; });
}

// The program itself, installed in the root so that its settings are the test's own.
std::string install_vantrel(const fixtures::DeviceRoot& root) {
    const std::filesystem::path built = std::filesystem::path(VANTREL_TEST_BINARY_DIR) / "bin";
    const std::string folder = "Program Files/Vantrel";
    install_program_files(root, folder);
    std::filesystem::copy_file(built / "Vantrel", root.host(folder + "/Vantrel"));
    return root.host(folder + "/Vantrel");
}

TEST_F(StartupTest, ASecondStartEndsAtOnceWhileTheFirstRunsOn) {
    fixtures::enable_log(root);
    const std::string program = install_vantrel(root);
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    fixtures::BackgroundProcess first("exec env " + environment + " " + fixtures::shell_quoted(program));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(logs_show(root, "==== load_settings"));
    EXPECT_EQ(fixtures::run_command("env " + environment + " " + fixtures::shell_quoted(program) + " again"), 0);
    // The first one's four lines, none of the second's.
    EXPECT_EQ(count_of(fixtures::read_logs(root), "==== "), 4u);
    EXPECT_FALSE(first.has_exited());
    first.stop(5000);
}

// A first instance stopped in its main loop (as a debugger or Ctrl+Z leaves it) takes no command
// line: a second start waits for its answer a bounded time, then says so on its standard error
// and ends with a failure, starting no second main form.
TEST_F(StartupTest, ASecondStartThatGetsNoAnswerSaysSoAndFails) {
    fixtures::enable_log(root);
    const std::string program = install_vantrel(root);
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    fixtures::BackgroundProcess first("exec env " + environment + " " + fixtures::shell_quoted(program));
    ASSERT_TRUE(first.started());
    ASSERT_TRUE(logs_show(root, "FormMain first frame painted"));
    ASSERT_TRUE(first.signal(SIGSTOP));
    const std::string errors = root.host("errors.txt");
    EXPECT_EQ(fixtures::run_command("env " + environment + " " + fixtures::shell_quoted(program) + " again 2>" +
                                    fixtures::shell_quoted(errors)),
              app::no_answer_exit_code);
    EXPECT_NE(fixtures::read_file(errors).find("Vantrel: the running Vantrel did not answer within 20 seconds"), std::string::npos)
        << fixtures::read_file(errors);
    EXPECT_EQ(count_of(fixtures::read_logs(root), "==== load_settings"), 1u);
    ASSERT_TRUE(first.signal(SIGCONT));
    first.stop(20000);
}

// A skin that fits but lacks the main form is a broken install, a fatal error: with the log off
// (its default) the program still says why it ended, on its standard error.
TEST_F(StartupTest, ASkinWithoutTheMainFormEndsTheProgramSayingWhy) {
    const std::string program = install_vantrel(root);
    std::string messages;
    ASSERT_EQ(fixtures::compile_skin(fixtures::skinc_path(VANTREL_TEST_BINARY_DIR), root.host("Program Files/Vantrel/skins/default"),
                                     "default", R"({"identifier": "Vantrel_1.1", "devices": "", "screens": [[240, 320]], "forms": {}})",
                                     "", &messages),
              0)
        << messages;
    const std::string errors = root.host("errors.txt");
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    EXPECT_EQ(fixtures::run_command("env " + environment + " " + fixtures::shell_quoted(program) + " 2>" + fixtures::shell_quoted(errors)),
              int(skinner::gluck_exit_code));
    EXPECT_NE(fixtures::read_file(errors).find("Gluck: Skin file {%app_path%/skins/default/default.skin} has no form {FormMain}"),
              std::string::npos)
        << fixtures::read_file(errors);
}

// The host's requests to end the program (a logout, kill, Ctrl-C, a closed terminal) end it as
// its Exit does, the settings written, on the headless display too.
TEST_F(StartupTest, TheHostsRequestsToEndTheProgramEndItAsExitDoes) {
    fixtures::enable_log(root);
    const std::string program = install_vantrel(root);
    const std::string settings = root.host("Program Files/Vantrel/Settings.ini");
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        std::filesystem::remove(settings);
        const size_t logged_before = fixtures::read_logs(root).size();
        fixtures::BackgroundProcess vantrel("exec env " + environment + " " + fixtures::shell_quoted(program));
        ASSERT_TRUE(vantrel.started());
        ASSERT_TRUE(logs_show(root, "FormMain first frame painted", logged_before));
        ASSERT_TRUE(vantrel.signal(signal_number));
        EXPECT_EQ(vantrel.wait(20000), 0);
        EXPECT_TRUE(fixtures::file_exists(settings));
    }
}

// Under a file-size limit (prlimit --fsize, ulimit -f) smaller than the registry's store, the
// store's first change at the start fails instead of ending the program by its signal: it goes
// on to its main form and ends on a termination request as its Exit does.
TEST_F(StartupTest, AFileSizeLimitBelowTheRegistrysStoreDoesNotEndTheProgram) {
    if (!fixtures::have_program("prlimit")) GTEST_SKIP() << "needs prlimit";
    const std::string program = install_vantrel(root);
    const std::string settings = root.host("Program Files/Vantrel/Settings.ini");
    std::string store;
    for (int i = 0; i < 60; ++i) {
        store += "[HKEY_CURRENT_USER\\Software\\Other" + std::to_string(i) + "]\n\"Name\"=text:\"" + std::string(80, 'x') + "\"\n";
    }
    fixtures::write_file(root.host("Windows/registry"), store);
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    fixtures::BackgroundProcess vantrel("exec prlimit --fsize=" + std::to_string(store.size() / 2) + " env " + environment +
                                        " " + fixtures::shell_quoted(program));
    ASSERT_TRUE(vantrel.started());
    comes_true([&] { return fixtures::file_exists(root.host("Windows/registry.lock")); });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(vantrel.signal(SIGTERM)) << "it ended before";
    EXPECT_EQ(vantrel.wait(20000), 0);
    EXPECT_TRUE(fixtures::file_exists(settings));
    EXPECT_EQ(fixtures::read_file(root.host("Windows/registry")), store);
}

// A registry store far larger than any memory (a sparse file of 64 GB) is an unreadable store:
// the program says so on its standard error, goes on with its defaults to its main form, ends on
// a termination request as its Exit does, and leaves the store as it was.
TEST_F(StartupTest, AStoreLargerThanMemoryStartsTheProgramOnItsDefaults) {
    const std::string program = install_vantrel(root);
    const std::string settings = root.host("Program Files/Vantrel/Settings.ini");
    const std::string store = root.host("Windows/registry");
    const std::string errors = root.host("errors.txt");
    std::filesystem::create_directories(root.host("Windows"));
    fixtures::write_file(store, "");
    ASSERT_EQ(truncate(store.c_str(), off_t{64} << 30), 0);
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    fixtures::BackgroundProcess vantrel("exec env " + environment + " " + fixtures::shell_quoted(program) + " 2>" +
                                        fixtures::shell_quoted(errors));
    ASSERT_TRUE(vantrel.started());
    comes_true([&] { return count_of(fixtures::read_file(errors), "cannot read") > 0; });
    std::this_thread::sleep_for(std::chrono::seconds(2));
    ASSERT_TRUE(vantrel.signal(SIGTERM)) << "it ended before: " << fixtures::read_file(errors);
    EXPECT_EQ(vantrel.wait(20000), 0) << fixtures::read_file(errors);
    EXPECT_TRUE(fixtures::file_exists(settings));
    EXPECT_EQ(count_of(fixtures::read_file(errors), "larger than the registry may be"), 1u) << fixtures::read_file(errors);
    struct stat info;
    ASSERT_EQ(stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_size, off_t{64} << 30);
}

// A stopped process that holds the registry's lock (as a debugger or Ctrl+Z leaves one), on a
// store that lacks the program's keys: the program waits for it a bounded time once, goes on
// with its defaults to its main form, says so once on its standard error and in its log, and a
// termination request ends it, also one that comes while it waits.
TEST_F(StartupTest, AStoppedRegistryLockHolderCostsOneWaitAndIsToldOnce) {
    const std::string program = install_vantrel(root);
    const std::string settings = root.host("Program Files/Vantrel/Settings.ini");
    const std::string errors = root.host("errors.txt");
    const std::string environment = root.environment() + " VANTREL_DISPLAY=headless VANTREL_AUDIO=null";
    const std::string in_use = platform::utf8_from_utf16(skinner::registry_in_use_line);
    struct Case {
        const char* what;
        bool logged;        // the log on: the store holds that key alone
        bool before_paint;  // the request comes while the program waits
    };
    const Case cases[] = {
        {"a store without keys, ended after its first frame", false, false},
        {"the log on, ended after its first frame", true, false},
        {"the log on, ended while it waits", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root.host("Temp"));
        std::filesystem::remove(root.host("Windows/registry"));
        std::filesystem::remove(settings);
        std::filesystem::create_directories(root.host("Windows"));
        if (c.logged) fixtures::enable_log(root);
        fixtures::StoppedLockHolder holder(root.host("Windows/registry.lock"));
        ASSERT_TRUE(holder.holding());
        fixtures::BackgroundProcess vantrel("exec env " + environment + " " + fixtures::shell_quoted(program) +
                                            " 2>" + fixtures::shell_quoted(errors));
        ASSERT_TRUE(vantrel.started());
        if (c.before_paint) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            ASSERT_TRUE(vantrel.signal(SIGTERM));
            vantrel.wait(20000);
            EXPECT_TRUE(vantrel.has_exited());
            continue;
        }
        comes_true([&] { return count_of(fixtures::read_file(errors), in_use) > 0; });
        EXPECT_EQ(count_of(fixtures::read_file(errors), in_use), 1u) << fixtures::read_file(errors);
        if (c.logged) {
            EXPECT_TRUE(logs_show(root, "FormMain first frame painted"));
            const std::string log = fixtures::read_logs(root);
            EXPECT_EQ(count_of(log, in_use), 1u) << log;
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
        ASSERT_TRUE(vantrel.signal(SIGTERM));
        EXPECT_EQ(vantrel.wait(20000), 0);
        EXPECT_TRUE(fixtures::file_exists(settings));
        EXPECT_EQ(count_of(fixtures::read_file(errors), in_use), 1u) << fixtures::read_file(errors);
    }
}

// Also while a message box waits for its answer: the box ends, then every loop under it. The
// request goes to a child process (this test's own, run again), so that a request that ends
// the process at once fails this test alone and every other test still runs.
TEST_F(StartupTest, ATerminationRequestEndsAMessageBoxAndTheProgramBehindIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::filesystem::create_directories(root.host("My Clips"));
    fixtures::write_file(root.host("My Clips/tune.wav"), "x");
    stop_watching_message_boxes();  // a real box, with its own loop
    auto end_during_a_box = [&] {
        bool box_returned = false;
        run([&](app::FormMain& form) {
            form.open_folder(u"\\My Clips");
            SetTimer(nullptr, 0, 200, [](HWND, UINT, uintptr_t timer, DWORD) {
                KillTimer(nullptr, timer);
                raise(SIGTERM);
            });
            app::message_box(form.get_hwnd(), u"This file cannot be played.", u"Vantrel", MB_OK | MB_ICONEXCLAMATION);
            box_returned = true;
        });
        EXPECT_TRUE(box_returned);
        app::SettingsFile settings(paths.settings);
        EXPECT_EQ(settings.read(app::settings_key_current_folder, u""), u"\\My Clips");
    };
    EXPECT_EXIT({ end_during_a_box(); end_child_process(); }, ::testing::ExitedWithCode(0), child_went_on);
}

// A request that comes while the display thread is held in a call that does not come back (a
// sleep stands for such a wait here) ends the program all the same, as the signal does by
// default, once it has waited untaken a few seconds. In a child process.
TEST_F(StartupTest, ATerminationRequestEndsTheProgramAlsoWhileACallHoldsItsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto held_in_a_call = [&] {
        run([](app::FormMain&) {
            raise(SIGTERM);
            std::this_thread::sleep_for(std::chrono::seconds(30));
        });
        end_child_process();
    };
    EXPECT_EXIT(held_in_a_call(), ::testing::KilledBySignal(SIGTERM), "");
}

// The desktop window's close button ends the program from whatever it shows, as its Exit does:
// a dialog ends as by its Cancel, a conversion under way stops with the old ringtone kept and
// no partial file, the settings are written and the exit status is 0. A dialog dismissed by a
// key just before the close does not take the close for itself either.
TEST_F(StartupTest, TheDesktopsCloseButtonEndsTheProgramFromEveryScreen) {
    std::filesystem::create_directories(root.host("My Clips"));
    std::filesystem::create_directories(root.host("Windows/Rings"));
    fixtures::ToneSpec tone;
    tone.seconds = 600.0;  // its conversion runs for seconds: long enough to be under way
    tone.sample_rate = 8000;
    ASSERT_TRUE(fixtures::make_wav(root.host("My Clips/tune.wav"), tone));
    fixtures::write_file(root.host("My Clips/broken.wav"), "not a sound");
    const std::string old_ringtone = "Windows/Rings/Old.mp3";

    using Modal = skinner::Form*;
    auto name_it = [](Modal modal, const char16_t* name) {
        auto* save = dynamic_cast<app::FormSave*>(modal);
        if (!save) return false;
        save->edit().set_text(name);
        dialog_test::control<skinner::ControlButton>(*save, u"btnOk")->click();
        return true;
    };
    auto replace_it = [](Modal modal) {
        auto* question = dynamic_cast<app::FormYesNo*>(modal);
        if (question) dialog_test::control<skinner::ControlButton>(*question, u"btnYes")->click();
        return question != nullptr;
    };
    auto save_it = [](app::FormMain& form) { form.make_ringtone(false); };
    bool in_box = false;

    struct Case {
        const char* screen;
        std::function<void(app::FormMain&)> open;  // shows the screen, returns once it has gone
        // Asked on every tick with the form in front: answers the dialogs before the screen,
        // true once the screen is up.
        std::function<bool(Modal)> reached;
        bool escape_first = false;  // Esc dismisses the screen just before the close
    };
    const std::vector<Case> cases = {
        {"the name dialog", save_it, [](Modal m) { return dynamic_cast<app::FormSave*>(m) != nullptr; }},
        {"the name dialog dismissed by Esc", save_it, [](Modal m) { return dynamic_cast<app::FormSave*>(m) != nullptr; },
         true},
        {"the report of a bad name", save_it,
         [&](Modal m) { return name_it(m, u"a*b") ? false : dynamic_cast<app::FormReport*>(m) != nullptr; }},
        {"the question before a ringtone is replaced", save_it,
         [&](Modal m) { return name_it(m, u"Old") ? false : dynamic_cast<app::FormYesNo*>(m) != nullptr; }},
        {"the conversion replacing a ringtone", save_it,
         [&](Modal m) {
             if (name_it(m, u"Old") || replace_it(m)) return false;
             return dynamic_cast<app::FormConverting*>(m) != nullptr;
         }},
        {"About",
         [](app::FormMain& form) {
             form.set_dialogs_skin_path(u"\\skins\\settings\\dialogs.skin");
             form.on_command(u"About");
         },
         [](Modal m) { return dynamic_cast<app::FormAbout*>(m) != nullptr; }},
        {"a message box",
         [&](app::FormMain& form) {
             form.file_list().select_path(u"\\My Clips\\broken.wav");
             in_box = true;
             form.on_command(u"Select");
             in_box = false;
         },
         [&](Modal) { return in_box; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        std::filesystem::remove(root.host("Settings.ini"));
        fixtures::write_file(root.host(old_ringtone), "the old ringtone");
        if (c.screen == std::string("a message box")) {
            stop_watching_message_boxes();  // a real box, with its own loop
        } else {
            watch_message_boxes();
        }
        bool closed = false;
        bool returned = false;
        app::FormMain* main = nullptr;
        dialog_test::Script watcher(std::vector<std::function<void()>>(100000, [&] {
            if (closed && returned && main && main->is_in_modal()) {
                ADD_FAILURE() << "the program went on after the close";
                main->close();
                main = nullptr;
                return;
            }
            if (closed || !c.reached(skinner::Form::get_modal_form())) return;
            if (c.escape_first) platform::headless::key_press(VK_ESCAPE);
            platform::headless::close_window();
            closed = true;
        }));
        run([&](app::FormMain& form) {
            main = &form;
            form.open_folder(u"\\My Clips");
            form.file_list().select_path(u"\\My Clips\\tune.wav");
            form.on_command(u"Select");
            c.open(form);
            returned = true;
        });
        main = nullptr;  // gone with the program; the watcher may still run in the pump below
        pump();  // what the close left unread (the Esc) goes with this case
        EXPECT_TRUE(closed);
        app::SettingsFile settings(paths.settings);
        EXPECT_EQ(settings.read(app::settings_key_current_folder, u""), u"\\My Clips");
        EXPECT_EQ(fixtures::names_in(root.host("Windows/Rings")), std::set<std::string>{"Old.mp3"});
        EXPECT_EQ(fixtures::read_file(root.host(old_ringtone)), "the old ringtone");
    }
}

// The desktop's close button, pressed from another thread (as the host's events may come) at
// random moments of the start, of a menu's tracking, of typing and of language switches, ends
// the program every time. A close that is lost is counted, and a second one ends that run.
TEST_F(StartupTest, CloseRequestsAtRandomMomentsAreNeverLost) {
    std::filesystem::copy_file(std::filesystem::path(VANTREL_TEST_BINARY_DIR) / "bin" / "german.lng", root.host("german.lng"));
    struct Scenario {
        const char* what;
        std::function<void(app::FormMain&)> act;  // once the main form runs
    };
    const Scenario scenarios[] = {
        {"the start", [](app::FormMain&) {}},
        {"a menu",
         [](app::FormMain& form) {
             skinner::MenuItem menu(u"", u"");
             for (const char16_t* entry : {u"About", u"Exit"}) menu.children.push_back(skinner::MenuItem(entry, entry));
             skinner::track_popup_menu(&form, menu, skinner::Point(20, 20), 0, 0);
         }},
        {"typing",
         [](app::FormMain&) {
             for (char16_t letter : std::u16string(u"abc")) {
                 platform::headless::desktop_type(letter - u'a' + 'A', std::u16string(1, letter));
             }
         }},
        {"the language switches",
         [](app::FormMain& form) {
             for (const char16_t* language : {u"\\german.lng", u"\\english.lng", u"\\german.lng"}) {
                 form.get_properties()->load_strings(language);
             }
         }},
    };
    // How long a start takes here, so that the closes fall before, in and after it.
    const auto measured = std::chrono::steady_clock::now();
    run([](app::FormMain& form) { form.close(); });
    const int start_ms = static_cast<int>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - measured).count());
    std::mt19937 random(44);
    std::uniform_int_distribution<int> moment(0, 2 * start_ms + 60);
    constexpr int runs_per_scenario = 20;
    int sent = 0;
    std::atomic<int> in_start{0};
    std::atomic<int> in_menu{0};
    std::vector<std::string> lost;
    for (int i = 0; i < runs_per_scenario; ++i) {
        for (const Scenario& scenario : scenarios) {
            const int delay_ms = moment(random);
            std::atomic<bool> acted{false};
            std::atomic<bool> ended{false};
            std::thread closer([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
                if (!acted) ++in_start;
                if (platform::menu::tracking()) ++in_menu;
                platform::headless::close_window();
                for (int waited = 0; !ended && waited < 5000; waited += 10) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                if (!ended) {
                    lost.push_back(std::string(scenario.what) + " at " + std::to_string(delay_ms) + " ms");
                    platform::headless::close_window();
                }
            });
            run([&](app::FormMain& form) {
                acted = true;
                scenario.act(form);
            });
            ended = true;
            closer.join();
            ++sent;
        }
    }
    std::printf("%d close requests at random moments (a start takes %d ms here): %d before the main form ran, %d into "
                "an open menu, %zu lost\n",
                sent, start_ms, in_start.load(), in_menu.load(), lost.size());
    EXPECT_EQ(lost, std::vector<std::string>{});
}

TEST_F(StartupTest, LogShowsTheFourStagesInOrderEachWithItsOwnDuration) {
    fixtures::enable_log(root);
    run([](app::FormMain& form) { form.close(); });
    EXPECT_TRUE(shown_boxes().empty());
    const std::string log = fixtures::read_logs(root);
    const std::regex stage("==== (skinner::Properties properties|load lang|FormMain|load_settings) ([0-9]+\\.[0-9]+)\n");
    std::vector<std::string> stages;
    for (auto it = std::sregex_iterator(log.begin(), log.end(), stage); it != std::sregex_iterator(); ++it) {
        stages.push_back((*it)[1]);
        EXPECT_GE(std::stod((*it)[2]), 0.0);
        EXPECT_LT(std::stod((*it)[2]), 60.0);
    }
    EXPECT_EQ(stages, (std::vector<std::string>{"skinner::Properties properties", "load lang", "FormMain", "load_settings"}));
}

// A run that was killed while it wrote a ringtone left a partial file beside it: the next
// start removes it from the ringtone folders of both devices (a Pocket PC's start also clears
// what a Smartphone's run left), and from beside the files their links name, whatever version
// wrote it, and nothing else of the folders.
TEST_F(StartupTest, PartialRingtonesOfAKilledRunAreRemovedAtTheStart) {
    const std::vector<std::string> partials = {
        "Windows/Rings/.vantrel-part-Ab12cD", "Windows/Rings/Evening.mp3.vantrel-part",
        "My Documents/.vantrel-part-x9Y8z7", "My Documents/Morning.mp3.vantrel-part",
        "Music/.vantrel-part-Qw3rTy", "Music/Linked.mp3.vantrel-part", "Tunes/.vantrel-part-zz11aa"};
    const std::vector<std::string> kept = {"Windows/Rings/Evening.mp3", "Windows/Rings/notes.txt",
                                           "My Documents/Morning.mp3", "My Documents/notes.txt",
                                           "Music/Linked.mp3", "Music/notes.txt", "Tunes/Linked.mp3"};
    for (const std::string& name : partials) fixtures::write_file(root.host(name), "half of the new one");
    for (const std::string& name : kept) fixtures::write_file(root.host(name), "kept " + name);
    std::filesystem::create_symlink("../../Music/Linked.mp3", root.host("Windows/Rings/Linked.mp3"));
    std::filesystem::create_symlink("../Tunes/Linked.mp3", root.host("My Documents/Linked.mp3"));
    std::vector<std::string> left_at_the_start;
    run([&](app::FormMain& form) {
        for (const std::string& name : partials) {
            if (fixtures::file_exists(root.host(name))) left_at_the_start.push_back(name);
        }
        form.close();
    });
    EXPECT_EQ(left_at_the_start, std::vector<std::string>{});
    for (const std::string& name : kept) EXPECT_EQ(fixtures::read_file(root.host(name)), "kept " + name);
}

TEST_F(StartupTest, SettingsAreWrittenAfterTheMainFormClosedWhateverClosedIt) {
    std::filesystem::create_directories(root.host("My Clips"));
    fixtures::write_file(root.host("My Clips/tune.wav"), "x");
    struct Case {
        const char* what;
        std::function<void(app::FormMain&)> close;
    };
    const std::vector<Case> cases = {
        {"Exit", [](app::FormMain& form) { form.on_command(u"Exit"); }},
        {"btnExit", [](app::FormMain& form) { form.save_panel().exit.click(); }},
        {"the window's close message", [](app::FormMain& form) { PostMessageW(form.get_hwnd(), WM_CLOSE, 0, 0); }},
        {"the desktop's close button", [](app::FormMain&) { platform::headless::close_window(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(root.host("Settings.ini"));
        run([&](app::FormMain& form) {
            form.open_folder(u"\\My Clips");
            form.file_list().select_path(form.file_list().item_at(1).path);
            EXPECT_FALSE(fixtures::file_exists(root.host("Settings.ini")));
            c.close(form);
        });
        app::SettingsFile settings(paths.settings);
        EXPECT_EQ(settings.read(app::settings_key_current_folder, u""), u"\\My Clips");
        EXPECT_EQ(settings.read(app::settings_key_selected_path, u""), u"\\My Clips\\tune.wav");
    }
}

}  // namespace
}  // namespace app_test
