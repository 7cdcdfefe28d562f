/*
 * Tests the shell layer: special folder paths, for a sandboxed profile and for a host one, and
 * ShellExecuteEx handing files and addresses to an xdg-open found on PATH. The fixture points
 * VANTREL_ROOT at a temporary sandbox and reloads the device profile. It then puts a folder
 * holding a recording xdg-open first on PATH, so what each launch was given can be read back from
 * its "calls" file. TearDown puts PATH and the profile back, so tests may change either freely.
 * The execute helper asks for the process handle, which each caller waits on and closes.
 */
#include "platform/shell/Shell.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Unicode.h"
#include "tests/fixtures/TempDir.h"

namespace {

// A sandbox root plus a recording xdg-open first on PATH.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VANTREL_ROOT", root.path().c_str(), 1);
        // The profile is read again after VANTREL_ROOT changes; without this the sandbox root
        // would not take effect.
        platform::reload_device_profile();
        saved_path = std::getenv("PATH") ? std::getenv("PATH") : "";
        std::string opener = bin.file("xdg-open");
        // The script appends each argument on a line of its own, so several launches pile up in
        // order in one file.
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << bin.file("calls") << "'\n";
        // Owner read, write and execute; without the execute bit the PATH lookup could not run the
        // script.
        std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
        // Prepended, so this script is found before any xdg-open the host has.
        setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        unsetenv("VANTREL_ROOT");
        // Reloaded after unsetting, so the next test does not inherit this sandbox.
        platform::reload_device_profile();
    }
    // Yields "" when no launch ever wrote the calls file.
    std::string calls() {
        std::ifstream in(bin.file("calls"));
        std::stringstream out;
        out << in.rdbuf();
        return out.str();
    }
    BOOL execute(const char16_t* file, const char16_t* parameters, HANDLE* process) {
        SHELLEXECUTEINFO info;
        // Without this flag no process handle would come back in hProcess.
        info.fMask = SEE_MASK_NOCLOSEPROCESS;
        info.lpVerb = u"open";
        info.lpFile = file;
        info.lpParameters = parameters;
        info.nShow = SW_SHOWNORMAL;
        BOOL ok = ShellExecuteEx(&info);
        *process = info.hProcess;
        return ok;
    }
    fixtures::TempDir root;
    fixtures::TempDir bin;
    std::string saved_path;
};

// In the sandbox each folder is a device path below the root; an unknown CSIDL such as 99 fails
// and leaves the buffer empty.
TEST_F(ShellFixture, SpecialFoldersOfTheSandbox) {
    struct Case {
        int csidl;
        const char16_t* path;
    } cases[] = {
        {CSIDL_PERSONAL, u"\\My Documents"},
        {CSIDL_WINDOWS, u"\\Windows"},
        {CSIDL_STARTUP, u"\\Windows\\StartUp"},
        {CSIDL_PROGRAMS, u"\\Windows\\Start Menu\\Programs"},
        {CSIDL_STARTMENU, u"\\Windows\\Start Menu"},
        {CSIDL_PROGRAM_FILES, u"\\Program Files"},
    };
    for (const Case& c : cases) {
        WCHAR buffer[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buffer, c.csidl, FALSE)) << c.csidl;
        EXPECT_EQ(std::u16string(buffer), c.path) << c.csidl;
    }
    WCHAR buffer[MAX_PATH] = {};
    EXPECT_FALSE(SHGetSpecialFolderPath(nullptr, buffer, 99, FALSE));
    EXPECT_EQ(buffer[0], 0);
}

// Without VANTREL_ROOT the host profile is used: Windows and Program Files live under
// XDG_DATA_HOME/vantrel, and documents come from XDG_DOCUMENTS_DIR.
TEST_F(ShellFixture, SpecialFoldersOfTheHost) {
    unsetenv("VANTREL_ROOT");
    platform::reload_device_profile();
    fixtures::TempDir data;
    setenv("XDG_DATA_HOME", data.path().c_str(), 1);
    setenv("XDG_DOCUMENTS_DIR", root.path().c_str(), 1);
    // The answers are device paths that lead back to the host folders.
    struct Case {
        int csidl;
        std::string host;
    } cases[] = {
        {CSIDL_WINDOWS, data.path() + "/vantrel/Windows"},
        {CSIDL_PROGRAM_FILES, data.path() + "/vantrel/Program Files"},
        {CSIDL_PERSONAL, root.path()},
    };
    for (const Case& c : cases) {
        WCHAR buffer[MAX_PATH] = {};
        ASSERT_TRUE(SHGetSpecialFolderPath(nullptr, buffer, c.csidl, FALSE));
        // A leading backslash shows a device path, not a host path.
        EXPECT_EQ(buffer[0], u'\\');
        std::string host;
        ASSERT_TRUE(platform::host_path_of(buffer, host));
        EXPECT_EQ(host, c.host);
    }
    // TearDown does not restore these, so this test clears them itself.
    unsetenv("XDG_DATA_HOME");
    unsetenv("XDG_DOCUMENTS_DIR");
}

TEST_F(ShellFixture, OpensFilesAndAddressesAndReapsTheOpener) {
    std::filesystem::create_directories(root.file("Docs"));
    std::ofstream(root.file("Docs/Help.htm")) << "<p>";
    HANDLE process = nullptr;
    // Names differ in case from Docs/Help.htm on disk; the opener must still get the host path
    // written on disk.
    ASSERT_TRUE(execute(u"\\docs\\HELP.HTM", nullptr, &process));
    ASSERT_NE(process, nullptr);
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(process));
    // A browser name with an address passes the address on to the opener unchanged.
    ASSERT_TRUE(execute(u"iexplore.exe", u"http://example.invalid/a?b=c", &process));
    EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
    CloseHandle(process);
    EXPECT_EQ(calls(), root.file("Docs/Help.htm") + "\nhttp://example.invalid/a?b=c\n");
    // No child is left behind, reaped or zombie.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
}

// An opener that starts but cannot open what it was given says so by its exit status, as
// xdg-open's "no method available" does; until it ends the status is STILL_ACTIVE.
TEST_F(ShellFixture, TheOpenersExitStatusIsKeptOnceItHasEnded) {
    const std::string gate = bin.file("gate");
    ASSERT_EQ(mkfifo(gate.c_str(), 0600), 0);
    // Rewrites the recording opener; the file keeps the mode it was given in SetUp.
    std::ofstream(bin.file("xdg-open")) << "#!/bin/sh\nread status < '" << gate << "'\n"
                                        << "[ \"$status\" = kill ] && kill -9 $$\nexit $status\n";
    struct Case {
        const char* told;  // what the opener reads before it ends
        DWORD status;
    };
    // "kill" makes the shell SIGKILL itself; its status is reported as 128 plus the signal number,
    // 9, giving 137.
    const Case cases[] = {{"0", 0}, {"3", 3}, {"kill", 128 + 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.told);
        HANDLE process = nullptr;
        ASSERT_TRUE(execute(u"iexplore.exe", u"http://example.invalid/", &process));
        DWORD status = 0;
        EXPECT_TRUE(GetExitCodeProcess(process, &status));
        // The opener is still blocked on the FIFO here, so it cannot have ended.
        EXPECT_EQ(status, STILL_ACTIVE);
        std::ofstream(gate) << c.told << "\n";
        EXPECT_EQ(WaitForSingleObject(process, 10000), WAIT_OBJECT_0);
        EXPECT_TRUE(GetExitCodeProcess(process, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_TRUE(CloseHandle(process));
        // After CloseHandle the handle is no longer valid for any query.
        EXPECT_FALSE(GetExitCodeProcess(process, &status));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
}

// An empty calls file shows that neither refusal ever started the opener.
TEST_F(ShellFixture, RefusesMissingFilesAndUnknownVerbs) {
    HANDLE process = nullptr;
    EXPECT_FALSE(execute(u"\\missing.htm", nullptr, &process));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(process, nullptr);
    SHELLEXECUTEINFO info;
    info.lpVerb = u"print";
    info.lpFile = u"iexplore.exe";
    info.lpParameters = u"http://x";
    EXPECT_FALSE(ShellExecuteEx(&info));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(calls(), "");
}

// PATH is set to an empty folder; TearDown restores it.
TEST_F(ShellFixture, WithoutAnOpenerOnThePathNothingIsAssociated) {
    std::ofstream(root.file("Help.htm")) << "<p>";
    fixtures::TempDir empty;
    setenv("PATH", empty.path().c_str(), 1);
    HANDLE process = nullptr;
    EXPECT_FALSE(execute(u"\\Help.htm", nullptr, &process));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    EXPECT_EQ(process, nullptr);
    EXPECT_FALSE(execute(u"iexplore.exe", u"http://example.invalid/", &process));
    EXPECT_EQ(GetLastError(), ERROR_NO_ASSOCIATION);
    EXPECT_EQ(process, nullptr);
}

}  // namespace
