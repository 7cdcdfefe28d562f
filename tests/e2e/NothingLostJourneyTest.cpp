// Vantrel through its real SDL window when things go wrong: killed while it replaces a
// ringtone (the old one stays, whole, and the next start removes what the killed run left),
// and a FIFO named like a clip in the file list (refused at once, the list answers on, and the
// host's request to end the program ends it with its settings written, box and all).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/Journey.h"
#include "tests/fixtures/AudioFixtures.h"

namespace {

namespace fs = std::filesystem;

void wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// Waits until the program's logs hold the line for the nth time.
bool logged(const fixtures::DeviceRoot& root, const std::string& line, size_t times) {
    return e2e::wait_for_log(root, line, 60000, times);
}

constexpr const char* first_frame = "FormMain first frame painted";

TEST(NothingLostJourney, AKillWhileReplacingARingtoneLeavesTheOldOneWhole) {
    if (std::string missing = e2e::missing_tools({"lame", "sox"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    e2e::Journey journey("nothing_lost_kill");
    const fixtures::DeviceRoot& root = journey.root();
    fs::create_directories(root.host("Windows/Rings"));
    // Seconds of writing to be killed in.
    ASSERT_TRUE(e2e::prepare_clip(root, "Quiet.wav", e2e::ten_minute_sweep(1760.0, 0.2)));
    const std::string old_ringtone = root.host("Windows/Rings/Old.mp3");
    ASSERT_TRUE(fixtures::make_mp3(old_ringtone, {.tone = {.seconds = 3.0}, .kbps = 64}));
    const std::vector<uint8_t> old_bytes = fixtures::read_bytes(old_ringtone);

    const e2e::Launch launch = e2e::installed_launch(root);
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(logged(root, first_frame, 1)) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    // Save as "Old", over the ringtone that is there.
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(e2e::save_over(journey, "Old"));

    // Killed once the new ringtone is well under way (wherever it is written).
    ASSERT_TRUE(e2e::kill_while_writing(journey, root.host("Windows/Rings"), "Old.mp3"));
    EXPECT_TRUE(fixtures::read_bytes(old_ringtone) == old_bytes) << "the old ringtone changed";
    // The old ringtone and one partial file beside it.
    const std::vector<std::string> left = e2e::names_in(root.host("Windows/Rings"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[1], "Old.mp3");
    const std::string partial = left[0];
    EXPECT_EQ(partial.rfind(".vantrel-part-", 0), 0u) << partial;

    // The next start removes what the killed run left, and nothing else.
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(logged(root, first_frame, 2)) << journey.program_output();
    EXPECT_EQ(e2e::names_in(root.host("Windows/Rings")), std::vector<std::string>{"Old.mp3"});
    EXPECT_TRUE(fixtures::read_bytes(old_ringtone) == old_bytes) << "the old ringtone changed";
    EXPECT_NE(e2e::program_log(root).find("FileWriterMP3 removed partial file {\\Windows\\Rings\\" + partial + "} result=true"),
              std::string::npos);
    ASSERT_TRUE(journey.signal(SIGTERM));
    EXPECT_EQ(journey.wait_exit(20000), 0) << journey.program_output();
}

TEST(NothingLostJourney, AFifoInTheListIsRefusedAtOnceAndTheProgramEndsOnRequest) {
    if (std::string missing = e2e::missing_tools(); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    e2e::Journey journey("nothing_lost_fifo");
    const fixtures::DeviceRoot& root = journey.root();
    // A FIFO named like a clip, before a clip that plays.
    ASSERT_TRUE(e2e::prepare_clip(root, "Tune.wav", {}));
    ASSERT_EQ(mkfifo(root.host("My Documents/Pipe.mp3").c_str(), 0666), 0);

    ASSERT_TRUE(journey.start(e2e::installed_launch(root)));
    ASSERT_TRUE(logged(root, first_frame, 1)) << journey.program_output();
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.key("Down"));
    EXPECT_TRUE(journey.screen_matches("1-fifo-selected"));
    // A second is all it may take: the first look after it finds the box.
    ASSERT_TRUE(journey.key("Return"));
    wait(1000);
    const bool updating = std::getenv("VANTREL_E2E_UPDATE") != nullptr;
    EXPECT_TRUE(journey.screen_matches("2-cannot-be-played", {.ignore = {}, .channel_tolerance = 32, .allowed_pixels = 16, .timeout_ms = updating ? 20000 : 0}));
    // Its OK, and the list answers the keys again.
    ASSERT_TRUE(journey.key("Return"));
    EXPECT_TRUE(journey.screen_matches("1-fifo-selected"));
    ASSERT_TRUE(journey.key("Down"));
    EXPECT_TRUE(journey.screen_matches("3-tune-selected"));
    ASSERT_TRUE(journey.key("Up"));
    ASSERT_TRUE(journey.key("Return"));
    EXPECT_TRUE(journey.screen_matches("2-cannot-be-played"));

    // The host asks the program to end while the box waits: it ends as its Exit does.
    ASSERT_TRUE(journey.signal(SIGTERM));
    EXPECT_EQ(journey.wait_exit(20000), 0) << journey.program_output();
    const std::string text = e2e::settings_text(root);
    EXPECT_NE(text.find("CurrentFolder \\My Documents\n"), std::string::npos) << text;
    EXPECT_NE(text.find("SelectedPath \\My Documents\\Pipe.mp3\n"), std::string::npos) << text;
}

}  // namespace
