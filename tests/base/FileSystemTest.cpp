/*
 * Tests the file system layer against a DeviceRoot, a host directory standing in for the device:
 * FileInfo of files, folders and missing paths, free and total space, deletion, directory creation
 * and its log lines, recursive searches through a FileVisitor, and opening files and URLs.
 * LoggedRoot switches the log on through the registry before each test and reads back the newest
 * log file. Opener builds on it and puts a recording xdg-open script first on PATH, so a test can
 * see what was passed to it.
 */
#include "base/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <set>
#include <vector>

#include <sys/statvfs.h>
#include <unistd.h>

#include "base/Log.h"
#include "base/Registry.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Unicode.h"
#include "tests/fixtures/DeviceRoot.h"

namespace skinner {
namespace {

using fixtures::DeviceRoot;

// Registry key whose Log value switches the log; Log::instance reads it again on each call.
const std::u16string zeph = u"HKEY_CURRENT_USER\\Software\\ZEPH";

// The log switched on in this root for one test; text() is what the current file holds.
class LoggedRoot : public ::testing::Test {
protected:
    void SetUp() override {
        // The log file goes into \Temp, and a LogFile whose folder is missing writes nothing, so
        // the folder is made first.
        std::filesystem::create_directories(root.host("Temp"));
        // Switching off and then on again starts a fresh log file, even when an earlier test left
        // the log on, so text() holds only this test's lines.
        registry_write_dword(zeph, u"Log", 0);
        Log::instance();
        registry_write_dword(zeph, u"Log", 1);
        Log::instance();
    }
    void TearDown() override {
        // Switched off again so that later tests start from a NullLog.
        registry_write_dword(zeph, u"Log", 0);
        Log::instance();
    }
    std::u16string text() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.host("Temp"))) {
            names.push_back(entry.path().string());
        }
        // The names end in a time stamp, so after sorting the last name is the newest file.
        std::sort(names.begin(), names.end());
        std::string bytes = names.empty() ? "" : fixtures::read_file(names.back());
        std::u16string out;
        // Skips the two-byte byte order mark and joins each following pair of bytes as one
        // little-endian UTF-16 unit; an odd trailing byte is dropped.
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
            out += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
        }
        return out;
    }
    DeviceRoot root;
};

int64_t local_now_as_datetime() {
    time_t now = std::time(nullptr);
    struct tm parts;
    localtime_r(&now, &parts);
    // Local time counted in units of 100 ns (10^7 per second) from a fixed epoch, the scale in
    // which FileInfo's times are compared; 600000000 units below are 60 seconds.
    return (static_cast<int64_t>(now) + parts.tm_gmtoff + 11644473600LL) * 10000000LL;
}

TEST(FileSystem, FileInfoOfFilesFoldersAndMissingPaths) {
    DeviceRoot root;
    fixtures::write_file(root.host("My Documents/Song.mp3"), "12345");
    // Lookup ignores case and expands %my_documents%: song.MP3 finds Song.mp3, and path keeps the
    // text as given.
    FileInfo file(u"%my_documents%/song.MP3");
    EXPECT_EQ(file.path, u"%my_documents%/song.MP3");
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.attributes & 0x10, 0u);
    EXPECT_EQ(file.size, 5u);
    EXPECT_LT(std::llabs(file.last_write.value() - local_now_as_datetime()), 600000000LL);  // within a minute
    EXPECT_NE(file.creation.value(), 0);

    // Backslashes, lower case and a trailing separator still name the same folder, whose
    // attributes have bit 0x10 set.
    FileInfo folder(u"\\my documents\\");
    EXPECT_TRUE(folder.exists());
    EXPECT_NE(folder.attributes & 0x10, 0u);

    FileInfo missing(u"\\My Documents\\none.mp3");
    EXPECT_FALSE(missing.exists());
    // A missing path reports all attribute bits set, zero size and time, and the not-found error.
    EXPECT_EQ(missing.attributes, 0xFFFFFFFFu);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.last_write.value(), 0);
    EXPECT_EQ(missing.last_error, ERROR_FILE_NOT_FOUND);
}

// The ringtone folder may be another file system than the device's root (a card, a small
// partition): its own free space is what a file saved there may take.
TEST(FileSystem, FreeSpaceIsThatOfTheFileSystemHoldingTheFolder) {
    DeviceRoot root;
    std::error_code error;
    fixtures::TempDir other_file_system("/dev/shm");
    // An empty path means the temporary folder could not be made there.
    if (other_file_system.path().empty()) GTEST_SKIP() << "no /dev/shm";
    struct statvfs here{}, there{};
    ASSERT_EQ(statvfs(root.path().c_str(), &here), 0);
    ASSERT_EQ(statvfs(other_file_system.path().c_str(), &there), 0);
    // Equal file system ids mean both lie on one file system, and the test could not tell which
    // one was measured.
    if (here.f_fsid == there.f_fsid) GTEST_SKIP() << "/dev/shm is the root's file system";
    std::filesystem::create_directories(root.host("Windows"));
    // The link makes Windows\Rings lead onto the other file system while Windows itself stays on
    // the root's.
    std::filesystem::create_directory_symlink(other_file_system.path(), root.host("Windows/Rings"));
    // Free space as blocks available to ordinary users times the fragment size, the same way for
    // both file systems.
    const double expected = static_cast<double>(there.f_bavail) * there.f_frsize;
    const double root_free = static_cast<double>(here.f_bavail) * here.f_frsize;
    // Others write meanwhile: a few megabytes either way.
    const double slack = 8e6;
    // Too close to tell which of the two was measured.
    if (std::abs(expected - root_free) <= 4 * slack) GTEST_SKIP() << "/dev/shm and the root have nearly the same free space";
    // Every spelling of the folder must report the other file system: with slack 8e6, cases closer
    // than 32 MB were skipped above.
    EXPECT_NEAR(disk_free_space(u"%windows%/Rings"), expected, slack);
    EXPECT_NEAR(disk_free_space(u"\\Windows\\Rings\\"), expected, slack);
    // A file not made yet: the folder it goes into.
    EXPECT_NEAR(disk_free_space(u"%windows%/Rings/new.mp3"), expected, slack);
    EXPECT_NEAR(disk_free_space(u"%windows%"), root_free, slack);
    EXPECT_NEAR(disk_free_space(u"\\"), root_free, slack);
}

TEST(FileSystem, DeleteAndDiskSpace) {
    DeviceRoot root;
    fixtures::write_file(root.host("Windows/Rings/a.mp3"), "x");
    EXPECT_TRUE(delete_file(u"%windows%/rings/A.mp3"));
    // A second delete of the same file fails, since nothing is left at that name.
    EXPECT_FALSE(delete_file(u"%windows%/rings/A.mp3"));
    EXPECT_FALSE(std::filesystem::exists(root.host("Windows/Rings/a.mp3")));
    double free_space = disk_free_space(u"%windows%/Rings/new.mp3");  // the root of a missing file still has space
    double total = disk_total_space(u"%windows%");
    EXPECT_GT(free_space, 0);
    EXPECT_GE(total, free_space);
    // Paths that do not exist report zero, and so does a path with no root at all.
    EXPECT_EQ(disk_total_space(u"\\Missing"), 0);
    EXPECT_EQ(disk_free_space(u"no-root"), 0);
}

TEST_F(LoggedRoot, MakeDirectoriesTriesAndLogsEveryLevel) {
    // Every level is tried from the root down: the root, written as {}, already exists and logs
    // result=false, while \A and \A\B are made.
    make_directories(u"\\A\\B");
    EXPECT_TRUE(std::filesystem::is_directory(root.host("A/B")));
    EXPECT_EQ(text(),
              u"CreateDirectoryW {} result=false\n"
              u"CreateDirectoryW {\\A} result=true\n"
              u"CreateDirectoryW {\\A\\B} result=true\n");
    // Forward slashes, % names and a trailing slash are accepted and logged in backslash form.
    create_directories(u"%my_documents%/x/");
    EXPECT_TRUE(std::filesystem::is_directory(root.host("My Documents/x")));
    EXPECT_NE(text().find(u"CreateDirectoryW {\\My Documents\\x} result=true\n"), std::u16string::npos);
    // An empty path is only called, with no check: it must return without ending the test.
    make_directories(u"");
}

class RecordingVisitor : public FileVisitor {
public:
    // Returning false stops the search; with stop_after_files at 0 the count is never 0 after a
    // push, so by default it never stops.
    bool on_file(const std::u16string& path) override {
        files.push_back(platform::utf8_from_utf16(path));
        return files.size() != stop_after_files;
    }
    bool on_directory(const std::u16string& path) override {
        folders.push_back(platform::utf8_from_utf16(path));
        // stop_at_folder defaults to byte 1, which no folder name in these tests contains.
        return folders.back().find(stop_at_folder) == std::string::npos;
    }
    std::vector<std::string> files;
    std::vector<std::string> folders;
    size_t stop_after_files = 0;
    std::string stop_at_folder = "\x01";
};

std::multiset<std::string> as_set(const std::vector<std::string>& v) {
    // A multiset compares what was visited regardless of the order in which the search returns it.
    return {v.begin(), v.end()};
}

TEST(FileSystem, FindFilesVisitsFilesThenFoldersRecursively) {
    DeviceRoot root;
    for (const char* name : {"Music/a.mp3", "Music/b.MP3", "Music/c.wav", "Music/Rock/d.mp3", "Music/Rock/Old/e.mp3",
                             "Music/Jazz/f.mp3"}) {
        fixtures::write_file(root.host(name), "x");
    }
    RecordingVisitor all;
    // *.mp3 matches b.MP3 as well, and the results join the root without doubling its trailing
    // backslash.
    EXPECT_TRUE(find_files(all, u"\\Music\\", u"*.mp3", u"*", true));
    EXPECT_EQ(as_set(all.files), (std::multiset<std::string>{"\\Music\\a.mp3", "\\Music\\b.MP3", "\\Music\\Rock\\d.mp3",
                                                              "\\Music\\Rock\\Old\\e.mp3", "\\Music\\Jazz\\f.mp3"}));
    EXPECT_EQ(as_set(all.folders), (std::multiset<std::string>{"\\Music\\Rock", "\\Music\\Rock\\Old", "\\Music\\Jazz"}));

    RecordingVisitor flat;
    // Not recursive: only the top folder is listed, the folder mask R* reports Rock alone, and
    // paths keep the root as typed.
    find_files(flat, u"/music", u"*.wav", u"R*", false);
    EXPECT_EQ(flat.files, std::vector<std::string>{"/music\\c.wav"});
    EXPECT_EQ(flat.folders, std::vector<std::string>{"/music\\Rock"});

    // One mask for files and folders alike.
    RecordingVisitor both;
    EXPECT_TRUE(find_files(both, u"\\Music", u"*", u"*", true));
    EXPECT_EQ(as_set(both.files), (std::multiset<std::string>{"\\Music\\a.mp3", "\\Music\\b.MP3", "\\Music\\c.wav",
                                                               "\\Music\\Rock\\d.mp3", "\\Music\\Rock\\Old\\e.mp3",
                                                               "\\Music\\Jazz\\f.mp3"}));
    EXPECT_EQ(as_set(both.folders), (std::multiset<std::string>{"\\Music\\Rock", "\\Music\\Rock\\Old", "\\Music\\Jazz"}));

    RecordingVisitor stops;
    stops.stop_after_files = 2;
    // Stopping after two files still returns true; no folder is reported, as files are visited
    // before folders and stopping ends the whole search.
    EXPECT_TRUE(find_files(stops, u"\\Music", u"*", u"*", true));
    EXPECT_EQ(stops.files.size(), 2u);
    EXPECT_TRUE(stops.folders.empty());

    // A false from a folder inside ends that folder's own listing only.
    fixtures::write_file(root.host("Tree/One/Sub1/x"), "");
    fixtures::write_file(root.host("Tree/One/Sub2/x"), "");
    fixtures::write_file(root.host("Tree/Two/x"), "");
    RecordingVisitor nested;
    nested.stop_at_folder = "Sub";
    // The file mask none matches nothing, so only folders are reported and the stop applies to
    // them.
    find_files(nested, u"\\Tree", u"none", u"*", true);
    EXPECT_EQ(nested.folders.size(), 3u);  // One, one of its Subs, and Two whatever the order
    EXPECT_EQ(std::count_if(nested.folders.begin(), nested.folders.end(),
                            [](const std::string& f) { return f.find("Sub") != std::string::npos; }),
              1);

    RecordingVisitor none;
    // A missing root returns true without any call to the visitor.
    EXPECT_TRUE(find_files(none, u"\\Missing", u"*", u"*", true));
    EXPECT_TRUE(none.files.empty() && none.folders.empty());
}

// A recording opener first on PATH.
class Opener : public LoggedRoot {
protected:
    void SetUp() override {
        LoggedRoot::SetUp();
        // Saved so TearDown can restore PATH for later tests.
        saved_path = std::getenv("PATH");
        std::string program = bin.file("xdg-open");
        // The script appends each argument it gets as one line to the calls file inside the same
        // temporary folder.
        fixtures::write_file(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" + bin.file("calls") + "'\n");
        // The owner needs execute permission for the script to be found and run on PATH.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        setenv("PATH", (bin.path() + ":" + saved_path).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", saved_path.c_str(), 1);
        LoggedRoot::TearDown();
    }
    std::string calls() {
        // Waits up to 500 times 10 ms, 5 seconds, since the opener may write after the call has
        // returned.
        for (int i = 0; i < 500 && fixtures::read_file(bin.file("calls")).empty(); ++i) {
            usleep(10000);
        }
        return fixtures::read_file(bin.file("calls"));
    }
    fixtures::TempDir bin;
    std::string saved_path;
};

TEST_F(Opener, ExecuteFileLogsAndOpensTheExpandedFile) {
    fixtures::write_file(root.host("My Documents/help.htm"), "<p>");
    EXPECT_TRUE(execute_file(u"%my_documents%/Help.htm", u""));
    // The opener gets the host path with the file's real case, help.htm, though Help.htm was asked
    // for.
    EXPECT_EQ(calls(), root.host("My Documents/help.htm") + "\n");
    EXPECT_EQ(text(), u"execute_file(\\My Documents\\Help.htm} {)\n");
    // A file that does not exist is not opened.
    EXPECT_FALSE(execute_file(u"%my_documents%/missing.htm", u""));
}

TEST_F(Opener, OpenUrlGoesToTheBrowser) {
    // The URL is passed to the opener unchanged.
    EXPECT_TRUE(open_url(u"http://example.invalid/page"));
    EXPECT_EQ(calls(), "http://example.invalid/page\n");
}

}  // namespace
}  // namespace skinner
