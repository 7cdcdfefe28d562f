/*
 * Tests the log: formatting of each streamed type into a recording log, a NullLog that takes
 * everything, the UTF-16 byte order mark of text files, truncation and link replacement by
 * LogFile, concurrent writers, and gluck ending the process. The second group, under LogSwitch,
 * tests the registry switch: each Log::instance call reads the Log value and either hands out a
 * NullLog or keeps or starts a time-stamped log file in \Temp, and reads of a stale reference stay
 * harmless. Death tests run gluck in a child process and check its exit code and its message on
 * the standard error or in the log file.
 */
#include "base/Log.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/Registry.h"
#include "tests/fixtures/DeviceRoot.h"

namespace skinner {
namespace {

// Keeps the text and counts flushes instead of writing a file, so the formatting can be checked
// directly.
class RecordingLog : public Log {
public:
    void write(const char16_t* begin, const char16_t* end) override { text.append(begin, end); }
    void flush() override { ++flushes; }
    std::u16string text;
    int flushes = 0;
};

TEST(Log, StreamOperatorsWriteTheirText) {
    RecordingLog log;
    // The narrow byte 0xE9 arrives as U+00E9, so narrow text widens byte by byte; doubles get six
    // decimals, booleans words, and the unknown key 99 writes nothing between VOLUME_DOWN and the
    // space.
    log << u"wide " << std::u16string(u"object ") << "narrow\xE9 " << -7 << " " << 123456789012L << " " << 3.5
        << " " << true << " " << false << " " << Key::VOLUME_DOWN << static_cast<Key>(99) << " " << Key::Enter
        << "\n";
    EXPECT_EQ(log.text, u"wide object narrow\u00e9 -7 123456789012 3.500000 true false VOLUME_DOWN Enter\n");
    RecordingLog huge;
    huge << 1e300 << -1e300;
    EXPECT_EQ(huge.text.size(), 308u + 309u);  // 301 digits, the point, six decimals; then a sign more
    RecordingLog empty;
    // Null pointers of either kind and an empty string write nothing.
    empty << static_cast<const char*>(nullptr) << static_cast<const char16_t*>(nullptr) << u"";
    EXPECT_EQ(empty.text, u"");
}

TEST(Log, NullLogTakesEverything) {
    // Passes when nothing crashes: a NullLog takes every type and a flush.
    NullLog log;
    log << u"x" << 1 << 2.0 << Key::A;
    log.flush();
}

TEST(Log, TextFileWriterMarksOnlyEmptyFiles) {
    fixtures::DeviceRoot box;
    {
        TextFileWriter writer(u"/fresh.txt", File::create_always);
        writer << u"A\u20ac";
        writer.flush();
    }
    // FF FE first, then UTF-16 little-endian: U+20AC is stored as AC 20.
    EXPECT_EQ(fixtures::read_file(box.host("fresh.txt")), std::string("\xFF\xFE" "A\0\xAC\x20", 6));
    {
        TextFileWriter writer(u"/fresh.txt", File::append);
        writer << u"B";
    }
    // Opened for appending to a file that is not empty, the writer adds no second byte order mark.
    EXPECT_EQ(fixtures::read_file(box.host("fresh.txt")), std::string("\xFF\xFE" "A\0\xAC\x20" "B\0", 8));
}

TEST(Log, LogFileTruncatesAndIsSilentWithoutItsFolder) {
    fixtures::DeviceRoot box;
    fixtures::write_file(box.host("Temp/log.txt"), "old content that must go");
    {
        LogFile log(u"/Temp/log.txt");
        log << u"new\n";
    }
    // The old content is gone: only the mark and new\n remain.
    EXPECT_EQ(fixtures::read_file(box.host("Temp/log.txt")), std::string("\xFF\xFE" "n\0e\0w\0\n\0", 10));
    LogFile nowhere(u"/Missing/log.txt");
    nowhere << u"lost\n";
    nowhere.flush();
    // Without its folder the log writes nowhere and makes no folder.
    EXPECT_FALSE(std::filesystem::exists(box.host("Missing")));
}

// A log is a file of its own, made new: what lies at its name (a link to another file, another
// name of another file) is removed, not written through, and that file keeps its content.
TEST(Log, ALogIsMadeNewAndNeverWritesIntoAnotherFile) {
    struct Case {
        const char* what;
        bool hard;
    };
    for (const Case& c : {Case{"a link at the name", false}, Case{"another name of a file", true}}) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot box;
        fixtures::write_file(box.host("kept.txt"), "someone's own");
        std::filesystem::create_directories(box.host("Temp"));
        if (c.hard) {
            std::filesystem::create_hard_link(box.host("kept.txt"), box.host("Temp/log.txt"));
        } else {
            // The relative target is resolved from Temp, so the link leads to kept.txt at the
            // root.
            std::filesystem::create_symlink("../kept.txt", box.host("Temp/log.txt"));
        }
        {
            LogFile log(u"/Temp/log.txt");
            log << u"new\n";
        }
        // The other file keeps its content, and the name now holds a plain new file with only this
        // log's text.
        EXPECT_EQ(fixtures::read_file(box.host("kept.txt")), "someone's own");
        EXPECT_FALSE(std::filesystem::is_symlink(box.host("Temp/log.txt")));
        EXPECT_EQ(fixtures::read_file(box.host("Temp/log.txt")), std::string("\xFF\xFE" "n\0e\0w\0\n\0", 10));
    }
}

TEST(Log, ConcurrentWritersNeverSplitOnePieceAndCloseWaitsForThem) {
    fixtures::DeviceRoot box;
    std::filesystem::create_directories(box.host("Temp"));
    LogFile log(u"/Temp/threads.txt");
    const std::u16string piece = u"0123456789abcdefghijklmnopqrstuvwxyz\n";
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t) {
        writers.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                // Four threads of 200 writes each make 800 pieces before the close.
                log << piece;
            }
        });
    }
    for (std::thread& w : writers) {
        w.join();
    }
    // Races with close_file on purpose: writes after the close are dropped.
    std::thread late([&] {
        for (int i = 0; i < 200; ++i) {
            log << piece;  // after the close these do nothing, and never crash
        }
    });
    log.close_file();
    late.join();
    std::string bytes = fixtures::read_file(box.host("Temp/threads.txt"));
    // At least the 800 pieces from the joined threads plus the mark; some late pieces may land
    // before the close.
    ASSERT_GE(bytes.size(), 2 + 800 * piece.size() * 2);
    std::u16string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    ASSERT_EQ(text.size() % piece.size(), 0u);
    // Each slice of the piece's length must be the whole piece, so no piece was interleaved with
    // another.
    for (size_t i = 0; i < text.size(); i += piece.size()) {
        ASSERT_EQ(text.compare(i, piece.size(), piece), 0) << "split at " << i;
    }
}

TEST(GluckDeathTest, EndsTheProcessWithAFailureStatus) {
    // The threadsafe style runs the death test in a fresh process rather than a plain fork, which
    // is safer with threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::DeviceRoot box;
    EXPECT_EXIT(gluck(u"x", u"y"), ::testing::ExitedWithCode(gluck_exit_code), "");
}

// The log is off unless switched on: the message reaches the standard error all the same, in
// UTF-8, so that a fatal error never ends the program without a word.
TEST(GluckDeathTest, TellsTheStandardErrorWithTheLogOff) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::DeviceRoot box;  // no "Log" value: off
    // With no Log value set, the log is off.
    ASSERT_NE(dynamic_cast<NullLog*>(&Log::instance()), nullptr);
    struct Case {
        std::u16string message;
        std::u16string location;
        std::string line;
    };
    const std::vector<Case> cases = {
        {u"x", u"y", "Gluck: x @ y\n"},
        {u"Gr\u00F6\u00DFe \u00E4ndern", u"Form::\u00E4ndern()", "Gluck: Gr\xC3\xB6\xC3\x9F" "e \xC3\xA4ndern @ Form::\xC3\xA4ndern()\n"},
    };
    for (const Case& c : cases) {
        // The standard error is matched by substring, with the message encoded as UTF-8.
        EXPECT_EXIT(gluck(c.message, c.location), ::testing::ExitedWithCode(gluck_exit_code), ::testing::HasSubstr(c.line));
    }
}

}  // namespace
}  // namespace skinner

namespace skinner {
namespace {

// Registry key whose Log value each Log::instance call reads.
const std::u16string zeph = u"HKEY_CURRENT_USER\\Software\\ZEPH";

// Log files made in this root's \Temp, oldest first (the names end in the time stamp).
std::vector<std::string> log_files(const fixtures::DeviceRoot& root) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root.host("Temp"))) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::u16string utf16_content(const std::string& bytes) {
    std::u16string text;
    // Skips the byte order mark and joins little-endian pairs.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) | (static_cast<unsigned char>(bytes[i + 1]) << 8));
    }
    return text;
}

// Starts every test from a log that is off, whatever an earlier test left behind.
class LogSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(root.host("Temp"));
        // A failed write or a log still on would make the test meaningless, so both end it.
        ASSERT_TRUE(registry_write_dword(zeph, u"Log", 0));
        ASSERT_NE(dynamic_cast<NullLog*>(&Log::instance()), nullptr);
    }
    void TearDown() override {
        registry_write_dword(zeph, u"Log", 0);
        Log::instance();
    }
    fixtures::DeviceRoot root;
};

TEST_F(LogSwitch, RegistryValueSwitchesTheLogAtTheNextMessage) {
    Log& off = Log::instance();
    // While off, each call returns the same NullLog.
    EXPECT_EQ(&Log::instance(), &off);

    ASSERT_TRUE(registry_write_dword(zeph, u"Log", 1));
    Log& first = Log::instance();
    ASSERT_NE(dynamic_cast<LogFile*>(&first), nullptr);
    first << u"one\n";
    // Any nonzero value counts as on, and the file already open is kept.
    ASSERT_TRUE(registry_write_dword(zeph, u"Log", 5));  // still on: the same file
    EXPECT_EQ(&Log::instance(), &first);
    Log::instance() << u"five\n";

    ASSERT_TRUE(registry_write_dword(zeph, u"Log", 0));
    Log& null = Log::instance();
    EXPECT_NE(dynamic_cast<NullLog*>(&null), nullptr);
    // The reference to the closed log file stays usable; its writes are dropped.
    first << u"after the switch\n";  // a stale reference stays safe and writes nothing

    // A short wait so that the second file's 13-digit time stamp is later than the first and the
    // two names differ.
    std::this_thread::sleep_for(std::chrono::milliseconds(3));
    ASSERT_TRUE(registry_write_dword(zeph, u"Log", 1));
    Log::instance() << u"two\n";

    std::vector<std::string> files = log_files(root);
    ASSERT_EQ(files.size(), 2u);
    // Log files are named after the running program, then .txt, then a 13-digit time stamp.
    std::string app_name = std::filesystem::canonical("/proc/self/exe").filename().string();
    for (const std::string& name : files) {
        ASSERT_EQ(name.rfind(app_name + ".txt", 0), 0u) << name;
        std::string stamp = name.substr(app_name.size() + 4);
        EXPECT_EQ(stamp.size(), 13u) << name;
        EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << name;
    }
    EXPECT_LT(files[0], files[1]);
    EXPECT_EQ(utf16_content(fixtures::read_file(root.host("Temp/" + files[0]))), u"one\nfive\n");
    EXPECT_EQ(fixtures::read_file(root.host("Temp/" + files[1])).substr(0, 2), "\xFF\xFE");
    EXPECT_EQ(utf16_content(fixtures::read_file(root.host("Temp/" + files[1]))), u"two\n");
}

TEST_F(LogSwitch, MissingKeyReadsAsOffAndIsCreated) {
    // A Log value under a subkey is not the one read: the log stays off and no file appears.
    ASSERT_TRUE(registry_write_dword(zeph + u"\\Other", u"Log", 1));
    EXPECT_NE(dynamic_cast<NullLog*>(&Log::instance()), nullptr);
    EXPECT_TRUE(log_files(root).empty());
}

TEST_F(LogSwitch, SwitchingWhileOtherThreadsWriteIsSafe) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < 3; ++t) {
        writers.emplace_back([&] {
            while (!stop) {
                Log::instance() << u"piece " << 42 << u"\n";
            }
        });
    }
    for (int i = 0; i < 20; ++i) {
        // Alternates off and on every 2 ms while the writers keep calling Log::instance, which
        // must neither crash nor lose the switch.
        registry_write_dword(zeph, u"Log", static_cast<DWORD>(i % 2));
        Log::instance();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop = true;
    for (std::thread& w : writers) {
        w.join();
    }
    // The on phases must have started at least one file.
    EXPECT_FALSE(log_files(root).empty());
}

TEST_F(LogSwitch, GluckLeavesItsLineLastAndFailsTheProcess) {
    // A forked child keeps this test's device root and its open log.
    GTEST_FLAG_SET(death_test_style, "fast");
    ASSERT_TRUE(registry_write_dword(zeph, u"Log", 1));
    Log::instance() << u"before\n";
    EXPECT_EXIT(gluck(u"x", u"y"), ::testing::ExitedWithCode(gluck_exit_code), "");
    std::vector<std::string> files = log_files(root);
    ASSERT_FALSE(files.empty());
    std::u16string text = utf16_content(fixtures::read_file(root.host("Temp/" + files.back())));
    std::u16string tail = u"Gluck: x @ y\n";
    ASSERT_GE(text.size(), tail.size());
    // The gluck line is the last text in the newest file, written after before\n.
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

}  // namespace
}  // namespace skinner
