// Vantrel through its real SDL window saving over ringtones the host keeps in other ways: a
// ringtone folder reached through a link whose ringtone is itself a link (the save lands in the
// file the link names, never in the file its text seems to name), a read-only ringtone (refused,
// as the device refuses it, and kept), and a run killed while it replaces a linked ringtone (its
// partial file, beside the file the link names, is gone at the next start).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support/Journey.h"
#include "tests/fixtures/AudioFixtures.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* first_frame = "FormMain first frame painted";

TEST(LinkedRingtonesJourney, SavesLandWhereTheLinksLeadAndNeverOverAReadOnlyRingtone) {
    if (std::string missing = e2e::missing_tools({"lame", "sox"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    e2e::Journey journey("linked_ringtones");
    const fixtures::DeviceRoot& root = journey.root();
    fs::create_directories(root.host("Windows/music"));
    fs::create_directories(root.host("real/a/Rings"));
    fs::create_directories(root.host("real/a/music"));
    // The ringtone folder lies elsewhere through a link, and its "Old" is a link into a folder
    // beside that real folder.
    fs::create_symlink("../real/a/Rings", root.host("Windows/Rings"));
    fs::create_symlink("../music/Old.mp3", root.host("real/a/Rings/Old.mp3"));
    // Seconds of writing to be killed in.
    ASSERT_TRUE(e2e::prepare_clip(root, "Quiet.wav", e2e::ten_minute_sweep(1760.0, 0.2)));
    const std::string named = root.host("real/a/music/Old.mp3");
    ASSERT_TRUE(fixtures::make_mp3(named, {.tone = {.seconds = 3.0}, .kbps = 64}));
    const std::string unrelated = root.host("Windows/music/Old.mp3");
    fixtures::write_file(unrelated, "a file only the link's text seems to name");
    const std::string locked = root.host("real/a/Rings/Locked.mp3");
    ASSERT_TRUE(fixtures::make_mp3(locked, {.tone = {.seconds = 2.0}, .kbps = 64}));
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    const std::vector<uint8_t> locked_bytes = fixtures::read_bytes(locked);

    const e2e::Launch launch = e2e::installed_launch(root);
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(e2e::wait_for_log(root, first_frame, 60000)) << journey.program_output();
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    // Saved as "Old", over the ringtone there: the file the link names becomes the new one.
    const std::vector<uint8_t> old_bytes = fixtures::read_bytes(named);
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(e2e::save_over(journey, "Old"));
    auto replaced = [&] { return fixtures::read_bytes(named) != old_bytes && e2e::names_in(root.host("real/a/music")).size() == 1; };
    ASSERT_TRUE(e2e::wait_until(replaced, 180000)) << e2e::program_log(root);
    EXPECT_TRUE(journey.screen_matches("3-saved", {.ignore = {}, .timeout_ms = 60000}));
    EXPECT_TRUE(fixtures::read_file(unrelated) == "a file only the link's text seems to name") << "the unrelated file changed";
    EXPECT_TRUE(fs::is_symlink(root.host("real/a/Rings/Old.mp3")));
    EXPECT_EQ(e2e::names_in(root.host("real/a/Rings")), (std::vector<std::string>{"Locked.mp3", "Old.mp3"}));

    // Saved as "Locked", a read-only ringtone: asked first, then refused as the device refuses
    // it, and kept.
    ASSERT_TRUE(e2e::save_over(journey, "Locked"));
    EXPECT_TRUE(journey.screen_matches("4-not-made"));
    ASSERT_TRUE(journey.key("Return"));
    EXPECT_TRUE(journey.screen_matches("3-saved"));
    EXPECT_TRUE(fixtures::read_bytes(locked) == locked_bytes) << "the read-only ringtone changed";
    EXPECT_EQ(e2e::names_in(root.host("real/a/Rings")), (std::vector<std::string>{"Locked.mp3", "Old.mp3"}));

    // "Old" again, killed while it is written: its partial file lies beside the file the link
    // names, and the old one stays whole.
    const std::vector<uint8_t> saved_bytes = fixtures::read_bytes(named);
    ASSERT_TRUE(e2e::save_over(journey, "Old"));
    ASSERT_TRUE(e2e::kill_while_writing(journey, root.host("real/a/music"), "Old.mp3"));
    EXPECT_TRUE(fixtures::read_bytes(named) == saved_bytes) << "the ringtone changed";
    const std::vector<std::string> left = e2e::names_in(root.host("real/a/music"));
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0].rfind(".vantrel-part-", 0), 0u) << left[0];

    // The next start clears it there too, and nothing else.
    ASSERT_TRUE(journey.start(launch));
    ASSERT_TRUE(e2e::wait_for_log(root, first_frame, 60000, 2)) << journey.program_output();
    EXPECT_EQ(e2e::names_in(root.host("real/a/music")), std::vector<std::string>{"Old.mp3"});
    EXPECT_TRUE(fixtures::read_bytes(named) == saved_bytes) << "the ringtone changed";
    ASSERT_TRUE(journey.signal(SIGTERM));
    EXPECT_EQ(journey.wait_exit(20000), 0) << journey.program_output();
}

}  // namespace
