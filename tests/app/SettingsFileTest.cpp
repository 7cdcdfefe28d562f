/*
 * Tests SettingsFile against a fresh DeviceRoot, where each test goes through the device path
 * `path` and checks the bytes at the matching host file. Most tests let a SettingsFile go out of
 * scope before they look at the host file or open a second SettingsFile. The tests cover values
 * kept across runs, the UTF-16LE file layout, defaults for missing keys, values that are refused,
 * eight-bit files, reporting of failed writes, odd-length UTF-16 files, and whole-file replacement
 * when a process is killed mid-save.
 */
#include "app/SettingsFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "base/Log.h"
#include "platform/kernel/Files.h"
#include "tests/fixtures/LoggedRun.h"

#include "tests/fixtures/DeviceRoot.h"
#include "tests/fixtures/KilledChild.h"

namespace app {
namespace {

// UTF-16LE bytes of the text, after the byte-order mark.
std::string utf16_file(const std::u16string& text) {
    // The mark FF FE opens the file, so u"A\n" becomes FF FE 41 00 0A 00.
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) {
        // The low byte goes first, so U+00E9 gives E9 then 00.
        bytes += static_cast<char>(c & 0xFF);
        bytes += static_cast<char>(c >> 8);
    }
    return bytes;
}

class SettingsFileTest : public ::testing::Test {
protected:
    std::string host_file() const { return root.host("Settings.ini"); }

    fixtures::DeviceRoot root;
    const std::u16string path = u"\\Settings.ini";
};

// "a = b.wav" checks that an equals sign and blanks inside a value survive the round trip;
// "Language" was never written, so its default comes back.
TEST_F(SettingsFileTest, ValuesComeBackInTheNextRun) {
    {
        SettingsFile settings(path);
        settings.write(settings_key_current_folder, u"\\My Documents\\Clips of mine");
        settings.write(settings_key_selected_path, u"\\My Documents\\Clips of mine\\a = b.wav");
    }
    SettingsFile settings(path);
    EXPECT_EQ(settings.read(settings_key_current_folder, u""), u"\\My Documents\\Clips of mine");
    EXPECT_EQ(settings.read(settings_key_selected_path, u""), u"\\My Documents\\Clips of mine\\a = b.wav");
    EXPECT_EQ(settings.read(u"Language", u"English"), u"English");
}

// Only LF ends a line here, with no CR, and the key and value are split by one space.
TEST_F(SettingsFileTest, FileIsUtf16WithItsMarkOneLinePerKeyInWriteOrder) {
    {
        SettingsFile settings(path);
        settings.write(settings_key_current_folder, u"\\Folder \u00e9");
        settings.write(settings_key_selected_path, u"\\Folder \u00e9\\x.mp3");
    }
    EXPECT_EQ(fixtures::read_file(host_file()),
              utf16_file(u"CurrentFolder \\Folder \u00e9\nSelectedPath \\Folder \u00e9\\x.mp3\n"));
}

TEST_F(SettingsFileTest, MissingFileReadsAsDefaults) {
    SettingsFile settings(path);
    EXPECT_EQ(settings.read(settings_key_current_folder, u""), u"");
    EXPECT_EQ(settings.read(settings_key_selected_path, u"\\fallback"), u"\\fallback");
}

// Each round restores the old file; if it comes back byte for byte, neither refused value replaced
// the stored entry or rewrote the file.
TEST_F(SettingsFileTest, ValuesThatAreNotStoredLeaveTheOldFileAlone) {
    // Empty or a lone space means "nothing"; a line break would split the entry.
    const std::u16string unstored[] = {u"", u" ", u"\\A\nB", u"\\A\rB", u"\\A\r\n", u"\n"};
    const std::string old_file = utf16_file(u"CurrentFolder \\Old\n");
    for (const std::u16string& value : unstored) {
        fixtures::write_file(host_file(), old_file);
        {
            SettingsFile settings(path);
            settings.write(settings_key_current_folder, value);
            settings.write(settings_key_selected_path, value);
        }
        EXPECT_EQ(fixtures::read_file(host_file()), old_file) << testing::PrintToString(value);
    }
}

// A value with a line break is dropped whole, not cut at the break, so no second key can be
// slipped into the file.
TEST_F(SettingsFileTest, OnlyTheStorableValueIsWritten) {
    {
        SettingsFile settings(path);
        settings.write(settings_key_current_folder, u"\\Evil\r\nSelectedPath \\Injected");
        settings.write(settings_key_selected_path, u"\\Good.wav");
    }
    EXPECT_EQ(fixtures::read_file(host_file()), utf16_file(u"SelectedPath \\Good.wav\n"));
}

TEST_F(SettingsFileTest, ReadAfterWriteFindsWhatWasWritten) {
    SettingsFile settings(path);
    settings.write(settings_key_current_folder, u"\\Music");
    EXPECT_EQ(settings.read(settings_key_current_folder, u""), u"\\Music");
}

// Raw bytes with no byte-order mark, CRLF line ends, an '=' separator and a run of blanks must all
// still parse.
TEST_F(SettingsFileTest, ReadsEqualsSignsBlanksAndEightBitText) {
    fixtures::write_file(host_file(), "CurrentFolder=\\Music\r\nSelectedPath   \\Music\\a b.wav\r\nLanguage English\r\n");
    SettingsFile settings(path);
    EXPECT_EQ(settings.read(settings_key_current_folder, u""), u"\\Music");
    EXPECT_EQ(settings.read(settings_key_selected_path, u""), u"\\Music\\a b.wav");
    EXPECT_EQ(settings.read(u"Language", u""), u"English");
}

// Settings that cannot be kept are said once in the log and once on the standard error,
// whether the file could not be made or its writing fell short.
TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsSaidOnceInTheLogAndOnStandardError) {
    fixtures::enable_log(root);
    // This puts a line in the log while there is still room to write it.
    skinner::Log::instance() << "the log's file is open before the disk fills\n";
    struct Case {
        const char* what;
        std::u16string path;
        // -1 is the same value each round restores after its case, so the folder case has no
        // write-room limit.
        int64_t write_room;
    };
    const Case cases[] = {
        {"no such folder", u"\\No such folder\\Settings.ini", -1},
        {"a full disk", u"\\Settings.ini", 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only log text added during this case is counted.
        const size_t logged_before = fixtures::read_logs(root).size();
        ::testing::internal::CaptureStderr();
        {
            SettingsFile settings(c.path);
            // The limit is set after construction, so only the writes and the flush run under it.
            platform::set_write_room(c.write_room);
            settings.write(settings_key_current_folder, u"\\Music");
            settings.write(settings_key_selected_path, u"\\Music\\a.wav");
            settings.flush();
        }
        platform::set_write_room(-1);
        const std::string said = ::testing::internal::GetCapturedStderr();
        const std::string logged = fixtures::read_logs(root).substr(logged_before);
        // Two writes, a flush and the end of scope must still produce exactly one line on each
        // channel.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find("Settings.ini"), std::string::npos) << said;
        EXPECT_NE(said.find("could not be written"), std::string::npos) << said;
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), 1) << logged;
        EXPECT_NE(logged.find("ERROR: SettingsFile could not write {"), std::string::npos) << logged;
    }
    // A failed write must leave nothing at the path under the missing folder.
    EXPECT_EQ(fixtures::read_file(root.host("No such folder/Settings.ini")), "");
}

// A UTF-16 file one byte short (or with a stray byte at its end) is still UTF-16: every whole
// character before the cut byte is read, so no setting is lost.
TEST_F(SettingsFileTest, AUtf16FileOfOddLengthKeepsItsSettings) {
    const std::string whole = utf16_file(u"CurrentFolder \\Music\nSelectedPath \\Music\\a.wav\n");
    // The full file has an even byte count; cutting its last byte or adding "x" makes both
    // variants odd.
    for (const std::string& bytes : {whole.substr(0, whole.size() - 1), whole + "x"}) {
        SCOPED_TRACE(bytes.size());
        fixtures::write_file(host_file(), bytes);
        SettingsFile settings(path);
        EXPECT_EQ(settings.read(settings_key_current_folder, u""), u"\\Music");
        EXPECT_EQ(settings.read(settings_key_selected_path, u""), u"\\Music\\a.wav");
    }
}

// The file is replaced whole or not at all: a process killed at any moment of its saves (in a
// child that saves over and over, killed after a varying delay, many times) leaves the old
// settings or the new ones, never an empty or a cut file; the next save clears what the killed
// ones left beside it.
TEST_F(SettingsFileTest, AKillDuringTheSaveLeavesTheOldOrTheNewFile) {
    auto save = [&](const std::u16string& folder) {
        SettingsFile settings(path);
        settings.write(settings_key_current_folder, folder);
        settings.write(settings_key_selected_path, folder + u"\\tune.wav");
    };
    // With two lines of about 3000 characters each, the file is about 12 KB, so a save takes long
    // enough to be killed partway.
    const std::u16string old_folder = u"\\Old " + std::u16string(3000, u'o');
    const std::u16string new_folder = u"\\New " + std::u16string(3000, u'n');
    save(new_folder);
    const std::string new_file = fixtures::read_file(host_file());
    save(old_folder);
    const std::string old_file = fixtures::read_file(host_file());
    int empty = 0;
    int cut = 0;
    int replaced = 0;
    const int runs = 150;
    for (int run = 0; run < runs; ++run) {
        fixtures::write_file(host_file(), old_file);
        auto save_on = [&](const std::function<void()>& began) {
            began();
            for (;;) save(new_folder);
        };
        // The delay cycles through 0, 400, … 3600, so the kills land at many points in the save
        // loop.
        ASSERT_TRUE(fixtures::kill_once_begun(save_on, static_cast<unsigned>((run % 10) * 400)));
        const std::string left = fixtures::read_file(host_file());
        empty += left.empty();
        // Anything left that is neither empty, the old file nor the new one counts as cut.
        cut += !left.empty() && left != old_file && left != new_file;
        replaced += left == new_file;
    }
    EXPECT_EQ(empty, 0) << "of " << runs << " kills";
    EXPECT_EQ(cut, 0) << "of " << runs << " kills";
    // How many kills came after a whole save depends on timing, so it is printed rather than
    // checked.
    std::printf("%d of %d kills came after a whole save\n", replaced, runs);
    // One more save must remove any ".vantrel-part" files that the killed saves left in the root.
    save(new_folder);
    for (const auto& entry : std::filesystem::directory_iterator(root.path())) {
        EXPECT_EQ(entry.path().filename().string().find(".vantrel-part"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace app
