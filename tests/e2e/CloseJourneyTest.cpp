// The desktop window's close button (the window manager's close request) ends either program
// from any screen as its Exit does: from the name dialog, during the conversion (which stops and
// leaves no file) and from About, each time with its settings written and exit status 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/e2e/support/Journey.h"
#include "tests/fixtures/AudioFixtures.h"

namespace {

namespace fs = std::filesystem;

// Seconds on an idle machine; a loaded one or a sanitizer build takes many times longer.
constexpr int start_timeout_ms = 60000;

struct Program {
    e2e::Program program;
    const char* journey;
    std::vector<const char*> to_about;  // the menu's keys that open About
};

class CloseJourney : public ::testing::TestWithParam<Program> {
protected:
    void SetUp() override {
        if (std::string missing = e2e::missing_tools(); !missing.empty()) {
            GTEST_SKIP() << "missing: " << missing;
        }
    }
};

TEST_P(CloseJourney, TheCloseButtonEndsTheProgramFromTheNameDialogTheConversionAndAbout) {
    const Program& p = GetParam();
    e2e::Journey journey(p.journey);
    const fixtures::DeviceRoot& root = journey.root();
    fs::create_directories(root.host("Windows/Rings"));
    ASSERT_TRUE(e2e::prepare_clip(root, "Long.wav", e2e::ten_minute_sweep(880.0, 0.5)));
    const e2e::Launch launch = e2e::installed_launch(root, p.program);
    const std::string settings = root.host("Program Files/Vantrel/Settings.ini");

    // Each run starts afresh on the device's root, with a log of its own (the older build's
    // has the same name every run), and ends by the close button alone.
    auto start = [&]() -> ::testing::AssertionResult {
        fs::remove(settings);
        for (const std::string& log : e2e::names_in(root.host("Temp"))) fs::remove(root.host("Temp/" + log));
        if (auto started = journey.start(launch); !started) return started;
        if (!e2e::wait_for_log(root, "FormMain first frame painted", start_timeout_ms)) {
            return ::testing::AssertionFailure() << "no first frame:\n" << journey.program_output();
        }
        return ::testing::AssertionSuccess();
    };
    auto closes = [&]() -> ::testing::AssertionResult {
        if (!journey.close_window()) return ::testing::AssertionFailure() << "the close request was not sent";
        const int status = journey.wait_exit(start_timeout_ms);
        if (status != 0) return ::testing::AssertionFailure() << "exit status " << status << ":\n" << journey.program_output();
        const std::string text = e2e::settings_text(root);
        if (text.find("CurrentFolder \\My Documents\n") == std::string::npos) {
            return ::testing::AssertionFailure() << "the settings do not keep My Documents:\n" << text;
        }
        return ::testing::AssertionSuccess();
    };

    // The name dialog: the program ends with it, nothing saved.
    ASSERT_TRUE(start());
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(journey.key("Return"));
    EXPECT_TRUE(journey.screen_matches("1-name-dialog", e2e::caret_blinks));
    EXPECT_TRUE(closes());
    EXPECT_EQ(e2e::names_in(root.host("Windows/Rings")), std::vector<std::string>{});

    // The conversion under way: it stops, and neither the ringtone nor a part of it is left.
    ASSERT_TRUE(start());
    ASSERT_TRUE(e2e::mark_most_of_the_first_clip(journey));
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(journey.key("Return"));
    EXPECT_TRUE(journey.screen_matches("1-name-dialog", e2e::caret_blinks));
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(e2e::wait_for_log(root, "FormMain::make_ringtone span", start_timeout_ms));
    EXPECT_TRUE(closes());
    EXPECT_TRUE(e2e::wait_for_log(root, "FormConverting cancelled {\\Windows\\Rings\\Long_001.mp3}\n", 1000))
        << e2e::program_log(root);
    EXPECT_EQ(e2e::names_in(root.host("Windows/Rings")), std::vector<std::string>{});

    // About, opened in My Documents.
    ASSERT_TRUE(start());
    ASSERT_TRUE(journey.key("Return"));
    for (const char* key : p.to_about) ASSERT_TRUE(journey.key(key));
    EXPECT_TRUE(journey.screen_matches("2-about"));
    EXPECT_TRUE(closes());
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, CloseJourney,
                         ::testing::Values(Program{e2e::Program::vantrel, "close_vantrel", {"F2", "Up", "Up", "Return"}},
                                           Program{e2e::Program::legacy, "close_legacy", {"F2", "Down", "Down", "Return"}}),
                         [](const ::testing::TestParamInfo<Program>& info) {
                             return info.param.program == e2e::Program::vantrel ? std::string("Vantrel")
                                                                                : std::string("Legacy");
                         });

}  // namespace
