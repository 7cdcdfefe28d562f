/*
 * Tests how instances of the program find each other: named mutexes, top-level windows seen across
 * processes, WM_COPYDATA between them, and the per-user folder they share. The fixture gives each
 * test a runtime folder of its own and spawns the window_instance helper with a work folder and a
 * hold time. It waits for the helper's ready file, then reads back what the helper wrote to its
 * received file. TearDown kills and reaps a helper a failed assertion left running. The folder
 * test runs each planted case in a death-test child process, and the Mutex tests check ownership
 * rules within one process.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel/Core.h"
#include "platform/window/Mutex.h"
#include "platform/window/Remote.h"
#include "platform/window/Window.h"
#include "tests/fixtures/TempDir.h"

// Passed to posix_spawn, so the helper inherits the XDG_RUNTIME_DIR that SetUp set.
extern char** environ;

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Polls every 10 ms and gives true as soon as the path exists, false after about the given time.
bool wait_for_file(const std::string& path, int milliseconds) {
    for (int waited = 0; waited < milliseconds; waited += 10) {
        if (access(path.c_str(), F_OK) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// The instances of one test see only each other: a runtime folder of their own.
class SingleInstance : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        saved = old ? old : "";
        // Kept apart from saved so that a variable that was set, even to "", is told from one that
        // was unset, and TearDown restores exactly that.
        had = old != nullptr;
        setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    }
    void TearDown() override {
        // A helper left running by a failed assertion would outlive the test; it is killed and
        // reaped here.
        if (child > 0) {
            kill(child, SIGKILL);
            waitpid(child, nullptr, 0);
        }
        if (had) {
            setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
    }

    // Starts the other instance; it holds the mutex for hold_ms after its window stands.
    void start_instance(int hold_ms) {
        std::string program = std::string(VANTREL_TEST_BINARY_DIR) + "/tests/helpers/window_instance";
        std::string hold = std::to_string(hold_ms);
        std::vector<char*> args{program.data(), const_cast<char*>(work.path().c_str()), hold.data(), nullptr};
        ASSERT_EQ(posix_spawn(&child, program.c_str(), nullptr, nullptr, args.data(), environ), 0);
        // An ASSERT here returns only from this function, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(wait_for_file(work.file("ready"), 10000));
    }

    // Gives the helper's exit code, or -1 if a signal ended it or it did not end within about 10
    // s; child is cleared once reaped so TearDown does not signal that pid.
    int wait_instance() {
        int status = 0;
        for (int waited = 0; waited < 10000; waited += 10) {
            if (waitpid(child, &status, WNOHANG) == child) {
                child = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    // EnumWindows callback: it looks for a top-level window of class InstanceTest titled Instance,
    // stores it through param, and returns FALSE to stop the enumeration.
    static BOOL find_instance(HWND window, LPARAM param) {
        WCHAR name[39];
        int n = GetClassNameW(window, name, 39);
        if (GetParent(window) == nullptr && std::u16string(name, static_cast<size_t>(n)) == u"InstanceTest") {
            WCHAR title[64];
            GetWindowTextW(window, title, 64);
            if (std::u16string(title) == u"Instance") {
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            }
        }
        return TRUE;
    }

    // data_word goes in dwData; the result is the receiving window's reply to WM_COPYDATA.
    static LRESULT send_copy(HWND window, uintptr_t data_word, const void* bytes, DWORD count) {
        COPYDATASTRUCT data;
        data.dwData = data_word;
        data.cbData = count;
        data.lpData = const_cast<void*>(bytes);
        return SendMessageW(window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
    }

    fixtures::TempDir runtime;
    fixtures::TempDir work;
    std::string saved;
    bool had = false;
    pid_t child = -1;
};

// The helper holds the mutex 1500 ms after its window stands, so a zero wait times out and the
// long wait succeeds once it lets go.
TEST_F(SingleInstance, SecondInstanceWaitsForTheMutexThenHandsOverAndRaisesTheFirst) {
    ASSERT_NO_FATAL_FAILURE(start_instance(1500));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VantrelInstanceTest");
    ASSERT_NE(mutex, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_TIMEOUT);  // the first is still starting
    ASSERT_EQ(WaitForSingleObject(mutex, 10000), WAIT_OBJECT_0);

    HWND found = nullptr;
    EnumWindows(find_instance, reinterpret_cast<LPARAM>(&found));
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(platform::is_remote_window(found));
    EXPECT_TRUE(IsWindow(found));
    const std::u16string line = u"\\My Documents\\song.mp3";
    // 22 units at 2 bytes each give the 44 recorded in the received file.
    EXPECT_EQ(send_copy(found, 0, line.data(), static_cast<DWORD>(line.size() * 2)), 1);
    EXPECT_TRUE(SetForegroundWindow(found));
    EXPECT_EQ(send_copy(found, 0, u"quit", 8), 1);
    EXPECT_EQ(wait_instance(), 0);
    // Each line holds dwData, the byte count and the text; "activated" comes from
    // SetForegroundWindow.
    EXPECT_EQ(read_file(work.file("received")), "0 44 \\My Documents\\song.mp3\nactivated\n0 8 quit\n");
    ReleaseMutex(mutex);
    CloseHandle(mutex);
    // The helper has exited, so its window no longer exists for this process.
    EXPECT_FALSE(IsWindow(found));
}

TEST_F(SingleInstance, CopyDataFromAnotherProcessIsCheckedBeforeTheWindowSeesIt) {
    ASSERT_NO_FATAL_FAILURE(start_instance(0));
    HWND found = nullptr;
    // Tries the enumeration up to 100 times before giving up.
    for (int i = 0; i < 100 && !found; ++i) {
        EnumWindows(find_instance, reinterpret_cast<LPARAM>(&found));
    }
    ASSERT_NE(found, nullptr);
    const char16_t text[] = u"abc";
    // dwData 7 is refused with 0 and nothing is recorded for it.
    EXPECT_EQ(send_copy(found, 7, text, 6), 0);  // not a command line: refused
    // 5 bytes hold two whole characters, so "ab" with 4 bytes is recorded.
    EXPECT_EQ(send_copy(found, 0, text, 5), 1);  // the odd byte is no character
    std::vector<char> huge(1 << 20, 'x');
    // A 1 MiB payload is refused.
    EXPECT_EQ(send_copy(found, 0, huge.data(), static_cast<DWORD>(huge.size())), 0);
    // An empty payload is accepted and recorded as "0 0 ".
    EXPECT_EQ(send_copy(found, 0, nullptr, 0), 1);
    EXPECT_EQ(SendMessageW(found, WM_USER, 0, 0), 0);  // only WM_COPYDATA crosses
    EXPECT_EQ(send_copy(found, 0, u"quit", 8), 1);
    EXPECT_EQ(wait_instance(), 0);
    EXPECT_EQ(read_file(work.file("received")), "0 4 ab\n0 0 \n0 8 quit\n");
}

TEST_F(SingleInstance, MutexOfAnInstanceThatDiedIsFree) {
    // A 60 s hold keeps the mutex taken for longer than the test runs.
    ASSERT_NO_FATAL_FAILURE(start_instance(60000));
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"VantrelInstanceTest");
    // ERROR_ALREADY_EXISTS shows this name reaches the helper's mutex.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(WaitForSingleObject(mutex, 100), WAIT_TIMEOUT);
    ASSERT_GT(child, 0);  // a pid of -1 would signal every process
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    child = -1;
    // Once its holder is dead, the mutex can be taken within 5 s.
    EXPECT_EQ(WaitForSingleObject(mutex, 5000), WAIT_OBJECT_0);
    HWND found = nullptr;
    EnumWindows(find_instance, reinterpret_cast<LPARAM>(&found));
    EXPECT_EQ(found, nullptr);  // its published windows went with it
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}

// What lies below a folder, its links not followed: each name with its kind and mode.
std::set<std::string> tree_of(const std::string& folder) {
    // lstat records a link itself, not what it points at; a set built before and after shows any
    // entry made, removed, or changed in mode or owner.
    std::set<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        struct stat info;
        lstat(entry.path().c_str(), &info);
        out.insert(std::filesystem::relative(entry.path(), folder).string() + " " + std::to_string(info.st_mode) + " " +
                   std::to_string(info.st_uid));
    }
    return out;
}

// The folder the platform makes for this device in the instances' folder under `temp`, as it
// names it.
std::string device_folder_name(const std::string& temp) {
    // With no runtime folder and TMPDIR set to temp, creating a named mutex makes the platform
    // create its folder under temp. The one entry there gives the device folder's name. The whole
    // base is then removed so the test can plant its own.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const std::string saved_runtime = runtime ? runtime : "";
    unsetenv("XDG_RUNTIME_DIR");
    const std::string saved_temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.c_str(), 1);
    CloseHandle(CreateMutexW(nullptr, FALSE, u"VantrelFolderProbe"));
    saved_temp.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", saved_temp.c_str(), 1);
    if (runtime) {
        setenv("XDG_RUNTIME_DIR", saved_runtime.c_str(), 1);
    }
    const std::string base = temp + "/vantrel-" + std::to_string(getuid());
    std::string name;
    for (const auto& entry : std::filesystem::directory_iterator(base)) {
        name = entry.path().filename().string();
    }
    std::filesystem::remove_all(base);
    return name;
}

// What a dead instance leaves in the device's folder; the platform removes it from its own folder.
void leave_dead_instance(const std::string& folder) {
    std::filesystem::create_directories(folder);
    chmod(folder.c_str(), 0700);
    // The child exits at once and is reaped, so its pid names no running process.
    const pid_t dead = fork();
    if (dead == 0) {
        _exit(0);
    }
    waitpid(dead, nullptr, 0);
    for (const char* kind : {"/windows-", "/socket-"}) {
        std::ofstream(folder + kind + std::to_string(dead)) << "1 0 - -\n";
    }
}

// Without a runtime folder (sudo, su) the instances share a private folder under the temporary
// folder, whose name anyone may take first. What stands there that is not a private folder of
// this user's is refused: nothing is made or removed through it, and the instances' features
// stand down as when no folder can be had (no named mutex, no other instance, nothing
// published), said once on the standard error. Each in a child process, whose publishing starts
// afresh.
TEST(InstanceFolder, WhatIsPlantedAtItsNameIsRefusedAndNothingIsChangedThrough) {
    // The threadsafe style re-executes the test binary for each EXPECT_EXIT instead of forking the
    // running process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum class Planted { link, device_link, group_access, others_access, other_users };
    const struct Case {
        const char* what;
        Planted planted;
    } cases[] = {
        {"a link to another folder", Planted::link},
        {"the device's folder a link to another", Planted::device_link},
        {"a folder the group may enter", Planted::group_access},
        {"a folder others may enter", Planted::others_access},
        {"a folder of another user's", Planted::other_users},
    };
    bool skipped = false;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without root, chown to another user cannot succeed.
        if (c.planted == Planted::other_users && geteuid() != 0) {
            skipped = true;  // only root makes a folder another user's
            continue;
        }
        fixtures::TempDir temp;
        fixtures::TempDir elsewhere;
        fixtures::TempDir work;
        const std::string base = temp.file("vantrel-" + std::to_string(getuid()));
        const std::string device = device_folder_name(temp.path());
        ASSERT_FALSE(device.empty());
        // The path the error message must name: base, except for device_link, where only the inner
        // link is planted.
        std::string refused = base;
        switch (c.planted) {
            case Planted::link:
                leave_dead_instance(elsewhere.file(device));
                ASSERT_EQ(symlink(elsewhere.path().c_str(), base.c_str()), 0);
                break;
            case Planted::device_link:
                leave_dead_instance(elsewhere.file(device));
                ASSERT_EQ(mkdir(base.c_str(), 0700), 0);
                refused = base + "/" + device;
                ASSERT_EQ(symlink(elsewhere.file(device).c_str(), refused.c_str()), 0);
                break;
            case Planted::group_access:
            case Planted::others_access:
            case Planted::other_users:
                leave_dead_instance(base + "/" + device);
                // 0770 opens it to the group and 0701 to others; 0700 with chown gives another
                // user a private folder.
                ASSERT_EQ(chmod(base.c_str(), c.planted == Planted::group_access    ? 0770
                                              : c.planted == Planted::others_access ? 0701
                                                                                    : 0700),
                          0);
                if (c.planted == Planted::other_users) {
                    ASSERT_EQ(chown(base.c_str(), 65534, 65534), 0);
                }
                break;
        }
        // Snapshots taken before the child runs; the child compares against them, since nothing
        // may change under temp or elsewhere.
        const std::set<std::string> temp_before = tree_of(temp.path());
        const std::set<std::string> elsewhere_before = tree_of(elsewhere.path());
        auto stand_down = [&] {
            unsetenv("XDG_RUNTIME_DIR");
            setenv("TMPDIR", temp.path().c_str(), 1);
            // stderr goes to a file so the refusal messages can be counted, and is put back before
            // the checks so failures print.
            const int saved_errors = dup(2);
            const int errors = open(work.file("errors").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
            dup2(errors, 2);
            // The refused folder leaves no named mutex.
            EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"VantrelPlanted"), nullptr);
            WNDCLASSW wc;
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = u"PlantedTest";
            RegisterClassW(&wc);
            // A window can still be made without the folder; it just is not published.
            HWND window = CreateWindowExW(0, u"PlantedTest", u"Planted", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, nullptr,
                                          nullptr, nullptr, nullptr);
            EXPECT_NE(window, nullptr);
            HWND other = nullptr;
            EnumWindows(
                [](HWND w, LPARAM found) {
                    if (platform::is_remote_window(w)) {
                        *reinterpret_cast<HWND*>(found) = w;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&other));
            EXPECT_EQ(other, nullptr);
            DestroyWindow(window);
            // Asking for initial ownership changes nothing.
            EXPECT_EQ(CreateMutexW(nullptr, TRUE, u"VantrelPlanted"), nullptr);
            dup2(saved_errors, 2);
            EXPECT_EQ(tree_of(temp.path()), temp_before);
            EXPECT_EQ(tree_of(elsewhere.path()), elsewhere_before);
            const std::string said = read_file(work.file("errors"));
            // Said once; what the display says of itself (no display here) is its own business.
            const size_t told = said.find("instance folder");
            EXPECT_NE(told, std::string::npos) << said;
            // Searching again from just past the first find ensures the message appears only once.
            EXPECT_EQ(said.find("instance folder", told + 1), std::string::npos) << said;
            EXPECT_NE(said.find(refused), std::string::npos) << said;
            // Printed after stderr is restored, so the parent sees it.
            std::fprintf(stderr, "stood down\n");
            // The child's EXPECT failures do not reach the parent, so they become the exit code;
            // _Exit skips the child's destructors.
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        };
        // Each case must end with code 0 and print "stood down".
        EXPECT_EXIT(stand_down(), ::testing::ExitedWithCode(0), "stood down");
    }
    if (skipped) {
        GTEST_SKIP() << "a folder of another user's needs root";
    }
}

// Created owned, then taken again, so its count is 2: another thread can neither take nor release
// it, two releases free it, and a third fails.
TEST(Mutex, IsRecursiveForItsOwnerAndOnlyTheOwnerReleasesIt) {
    HANDLE m = CreateMutexW(nullptr, TRUE, nullptr);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
    std::thread other([m] {
        EXPECT_EQ(WaitForSingleObject(m, 20), WAIT_TIMEOUT);
        // Cleared so the next check sees only the error that ReleaseMutex set.
        SetLastError(0);
        EXPECT_FALSE(ReleaseMutex(m));
        EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
    });
    other.join();
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_FALSE(ReleaseMutex(m));
    // Once it is freed, another thread takes it at once.
    std::thread taker([m] {
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_OBJECT_0);
        ReleaseMutex(m);
    });
    taker.join();
    CloseHandle(m);
}

TEST(Mutex, SameNameInOneProcessIsOneMutex) {
    // The first creation of a name leaves ERROR_SUCCESS, the second ERROR_ALREADY_EXISTS.
    HANDLE a = CreateMutexW(nullptr, TRUE, u"VantrelMutexTestSame");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateMutexW(nullptr, FALSE, u"VantrelMutexTestSame");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // b names the mutex this thread took through a, so another thread's wait on b times out.
    std::thread other([b] { EXPECT_EQ(WaitForSingleObject(b, 20), WAIT_TIMEOUT); });
    other.join();
    EXPECT_TRUE(ReleaseMutex(b));  // same object, same owner
    CloseHandle(a);
    CloseHandle(b);
}

}  // namespace
