// Vantrel run by root through its real SDL window on a device root another user owns, where
// links were planted to lead its writes out: a ringtone folder linked to a folder outside the
// root (the save is refused and the file there kept), a link at the registry's lock to a file of
// root's (the assignment writes no registry value, says so, and the file stays root's), and a
// store linked out of the root (neither written nor locked there); and, for anyone, a log folder
// linked out, and the registry's lock held by a stopped process.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/e2e/support/Journey.h"
#include "tests/fixtures/AudioFixtures.h"
#include "tests/fixtures/StoppedLockHolder.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* first_frame = "FormMain first frame painted";
constexpr const char* ringtone_key = "HKEY_CURRENT_USER\\ControlPanel\\Sounds\\RingTone0";
constexpr int conversion_timeout_ms = 120000;

std::string registry_tool(const fixtures::DeviceRoot& root, const std::string& arguments) {
    return "env " + root.environment() + " " + fixtures::helper_program("registry_tool") + " " + arguments;
}

// A file of root's, private, with the text.
void root_private_file(const std::string& path, const std::string& text) {
    fixtures::write_file(path, text);
    ASSERT_EQ(chown(path.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
}

void expect_root_private(const std::string& path, const std::string& text) {
    struct stat info;
    ASSERT_EQ(lstat(path.c_str(), &info), 0) << path;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << path;
    EXPECT_EQ(info.st_uid, 0u) << path;
    EXPECT_EQ(info.st_mode & 07777, 0600u) << path;
    EXPECT_EQ(fixtures::read_file(path), text) << path;
}

// Both journeys' clip: "Quiet.wav" in the root's My Documents, half a minute of a rising sweep.
::testing::AssertionResult prepare_quiet_clip(const fixtures::DeviceRoot& root) {
    fixtures::ToneSpec tone;
    tone.seconds = 30.0;
    tone.frequency = 220.0;
    tone.sweep_to = 880.0;
    tone.amplitude = 0.5;
    return e2e::prepare_clip(root, "Quiet.wav", tone);
}

// From the save panel, Assign (`downs` below the focus) under the name typed.
void start_assign_as(e2e::Journey& journey, int downs, const char* name) {
    for (int i = 0; i < downs; ++i) {
        ASSERT_TRUE(journey.key("Down"));
    }
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.screen_matches("3-assign-name", e2e::caret_blinks));
    ASSERT_TRUE(journey.type(name));
    ASSERT_TRUE(journey.key("Return"));
}

// The same; the program ends once it has assigned it.
void assign_as(e2e::Journey& journey, int downs, const char* name) {
    ASSERT_NO_FATAL_FAILURE(start_assign_as(journey, downs, name));
    EXPECT_EQ(journey.wait_exit(conversion_timeout_ms), 0) << journey.program_output();
}

// The same where the ringtone is saved but cannot be made the phone's: the failure logged, then
// the report naming the file (the screen `shot`, a modal form of its own) rather than the
// program's end; answered, the program goes on at the save panel.
void assign_refused_as(e2e::Journey& journey, int downs, const char* name, const std::string& shot) {
    ASSERT_NO_FATAL_FAILURE(start_assign_as(journey, downs, name));
    const std::string failure = std::string("ERROR: assign failed {\\Windows\\Rings\\") + name + ".mp3}";
    const auto reported_or_ended = [&] {
        const std::string log = e2e::program_log(journey.root());
        const size_t at = log.find(failure);
        return !journey.running() || (at != std::string::npos && log.find("Form::do_modal", at) != std::string::npos);
    };
    EXPECT_TRUE(e2e::wait_until(reported_or_ended, conversion_timeout_ms)) << e2e::program_log(journey.root());
    ASSERT_TRUE(journey.running()) << "ended as after a done Assign: " << journey.program_output();
    ASSERT_TRUE(journey.screen_matches(shot)) << journey.program_output();
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.screen_matches("5-back-at-save"));
    EXPECT_TRUE(journey.running());
}

// The same, then the window's close button ends the program.
void assign_refused_and_close(e2e::Journey& journey, int downs, const char* name, const std::string& shot) {
    ASSERT_NO_FATAL_FAILURE(assign_refused_as(journey, downs, name, shot));
    ASSERT_TRUE(journey.close_window());
    EXPECT_EQ(journey.wait_exit(conversion_timeout_ms), 0) << journey.program_output();
}

// Why a journey of root's on a device root another user owns cannot run here; empty when it can.
std::string why_roots_journey_cannot_run() {
    if (geteuid() != 0) {
        return "the journey is root's, on a device root another user owns";
    }
    const std::string missing = e2e::missing_tools({"sox"});
    return missing.empty() ? std::string() : "missing: " + missing;
}

TEST(HostWritesJourney, RootWritesNothingWherePlantedLinksLeadOutOfAUsersDevice) {
    if (const std::string why = why_roots_journey_cannot_run(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    e2e::Journey journey("host_writes");
    const fixtures::DeviceRoot& root = journey.root();
    ASSERT_TRUE(prepare_quiet_clip(root));
    const e2e::Launch launch = e2e::installed_launch(root);
    fixtures::TempDir outside;
    const std::string victim = outside.file("Quiet.mp3");
    root_private_file(victim, "root's own ringtone");
    const std::string lock_victim = outside.file("shadow");
    root_private_file(lock_victim, "root's own secrets");
    fs::create_directories(root.host("Windows"));
    fs::remove(root.host("Windows/registry.lock"));
    fs::create_symlink(outside.path(), root.host("Windows/Rings"));
    fs::create_symlink(lock_victim, root.host("Windows/registry.lock"));
    ASSERT_EQ(fixtures::run_command("chown -R -h 65534:65534 " + fixtures::shell_quoted(root.path())), 0);

    // Saved as "Quiet" into the ringtone folder, a link to a folder outside the root that holds
    // a "Quiet.mp3": asked whether to replace it, then refused; the file there is kept.
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(e2e::wait_for_log(root, first_frame, 60000)) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(e2e::save_over(journey, "Quiet"));
    EXPECT_TRUE(journey.screen_matches("2-not-made", {.ignore = {}, .timeout_ms = conversion_timeout_ms}));
    ASSERT_TRUE(journey.key("Return"));
    expect_root_private(victim, "root's own ringtone");
    EXPECT_EQ(e2e::names_in(outside.path()), (std::vector<std::string>{"Quiet.mp3", "shadow"}));

    // The ringtone folder the user's own again, Assign: the ringtone is made, but the registry's
    // lock is a link to a file of root's, so no value is written, the user is told, and the file
    // stays root's.
    fs::remove(root.host("Windows/Rings"));
    fs::create_directories(root.host("Windows/Rings"));
    ASSERT_EQ(chown(root.host("Windows/Rings").c_str(), 65534, 65534), 0);
    ASSERT_NO_FATAL_FAILURE(assign_refused_and_close(journey, 1, "Bell", "4-bell-not-assigned"));
    EXPECT_TRUE(fs::exists(root.host("Windows/Rings/Bell.mp3")));
    expect_root_private(lock_victim, "root's own secrets");
    EXPECT_TRUE(fs::is_symlink(root.host("Windows/registry.lock")));
    EXPECT_NE(fixtures::run_command(registry_tool(root, std::string("get-string '") + ringtone_key + "' Sound") +
                                    " >/dev/null 2>&1"),
              0);

    // The store itself a link to a file outside: the assignment writes nothing there, makes no
    // lock beside it and says so.
    fs::remove(root.host("Windows/registry.lock"));
    const std::string store = outside.file("registry");
    fs::rename(root.host("Windows/registry"), store);
    ASSERT_EQ(chown(store.c_str(), 0, 0), 0);
    const std::string store_text = fixtures::read_file(store);
    fs::create_symlink(store, root.host("Windows/registry"));
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(e2e::wait_for_log(root, first_frame, 60000, 2)) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_NO_FATAL_FAILURE(assign_refused_and_close(journey, 2, "Chime", "4-chime-not-assigned"));
    EXPECT_TRUE(fs::exists(root.host("Windows/Rings/Chime.mp3")));
    EXPECT_EQ(fixtures::read_file(store), store_text);
    EXPECT_EQ(e2e::names_in(outside.path()), (std::vector<std::string>{"Quiet.mp3", "registry", "shadow"}));
    for (const char* name : {"Bell.mp3", "Chime.mp3"}) {
        struct stat info;
        ASSERT_EQ(stat(root.host(std::string("Windows/Rings/") + name).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u) << name << ": a ringtone root makes in the user's folder is the user's";
    }
}

// Root's first run on a user's fresh device root (the user's folder with their clip and the
// program, nothing of the program's own yet) leaves everything it made the user's: the registry's
// folder, store and lock, the ringtone folder and ringtone, the settings and the log. The user
// then changes the registry and the ringtones as before.
TEST(HostWritesJourney, RootsFirstRunLeavesAUsersFreshRootTheUsers) {
    if (const std::string why = why_roots_journey_cannot_run(); !why.empty()) {
        GTEST_SKIP() << why;
    }
    e2e::Journey journey("host_writes");
    const fixtures::DeviceRoot& root = journey.root();
    ASSERT_EQ(chown(root.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    ASSERT_TRUE(prepare_quiet_clip(root));
    const e2e::Launch launch = e2e::installed_launch(root);
    for (const char* users : {"My Documents", "Temp", "Program Files"}) {
        ASSERT_EQ(fixtures::run_command("chown -R 65534:65534 " + fixtures::shell_quoted(root.host(users))), 0);
    }

    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(e2e::wait_for_log(root, first_frame, 60000)) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_NO_FATAL_FAILURE(assign_as(journey, 2, "Bell"));

    for (const char* made : {"Windows", "Windows/registry", "Windows/registry.lock", "Windows/Rings",
                             "Windows/Rings/Bell.mp3", "Program Files/Vantrel/Settings.ini"}) {
        struct stat info;
        ASSERT_EQ(lstat(root.host(made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, 65534u) << made;
    }
    int logs = 0;
    for (const std::string& name : e2e::names_in(root.host("Temp"))) {
        struct stat info;
        ASSERT_EQ(lstat(root.host("Temp/" + name).c_str(), &info), 0) << name;
        EXPECT_EQ(info.st_uid, 65534u) << name;
        ++logs;
    }
    EXPECT_GE(logs, 1) << "the log";
    const std::string as_user = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    EXPECT_EQ(fixtures::run_command(as_user + registry_tool(root, "set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 0") +
                                    " >/dev/null 2>&1"),
              0)
        << "the user changes the registry after root's run";
    EXPECT_EQ(fixtures::run_command(as_user + "rm " + fixtures::shell_quoted(root.host("Windows/Rings/Bell.mp3"))), 0);
}

// With the log on and the root's Temp a link to a folder outside the root, Vantrel starts and
// runs as ever, its log simply not written there: it assigns a ringtone and ends, and nothing
// lands outside.
TEST(HostWritesJourney, ALogFolderLinkedOutOfTheRootIsNotWrittenThrough) {
    if (std::string missing = e2e::missing_tools({"sox"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    e2e::Journey journey("host_writes");
    const fixtures::DeviceRoot& root = journey.root();
    ASSERT_TRUE(prepare_quiet_clip(root));
    const e2e::Launch launch = e2e::installed_launch(root);
    fixtures::TempDir outside;
    fs::remove_all(root.host("Temp"));
    fs::create_symlink(outside.path(), root.host("Temp"));

    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(journey.screen_matches("0-folders", {.ignore = {}, .timeout_ms = 60000})) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_NO_FATAL_FAILURE(assign_as(journey, 2, "Bell"));
    EXPECT_TRUE(fs::exists(root.host("Windows/Rings/Bell.mp3")));
    EXPECT_TRUE(fs::is_symlink(root.host("Temp")));
    EXPECT_EQ(e2e::names_in(outside.path()), std::vector<std::string>{});
}

// With a stopped process holding the registry's lock (as a debugger or Ctrl+Z leaves one),
// Assign saves the ringtone and tells the user that the file, named, could not be made the
// phone's ringtone; the program goes on at the save panel, and once the holder is gone a second
// Assign makes the ringtone and ends the program.
TEST(HostWritesJourney, AnAssignTheRegistryRefusesIsToldAndTheProgramGoesOn) {
    if (std::string missing = e2e::missing_tools({"sox"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    e2e::Journey journey("host_writes");
    const fixtures::DeviceRoot& root = journey.root();
    ASSERT_TRUE(prepare_quiet_clip(root));
    ASSERT_TRUE(journey.start(e2e::installed_launch(root)));
    ASSERT_TRUE(journey.screen_matches("0-folders", {.ignore = {}, .timeout_ms = 60000})) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    auto holder = std::make_unique<fixtures::StoppedLockHolder>(root.host("Windows/registry.lock"));
    ASSERT_TRUE(holder->holding());

    ASSERT_NO_FATAL_FAILURE(assign_refused_as(journey, 2, "Bell", "4-bell-not-assigned"));
    EXPECT_TRUE(fixtures::decode_audio(root.host("Windows/Rings/Bell.mp3")).ok);

    holder.reset();
    ASSERT_NO_FATAL_FAILURE(assign_as(journey, 0, "Chime"));
    EXPECT_EQ(fixtures::command_output(registry_tool(root, std::string("get-string '") + ringtone_key + "' Sound")),
              "\\Windows\\Rings\\Chime.mp3\n");
}

}  // namespace
