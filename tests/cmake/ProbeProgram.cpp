// A test program broken on purpose, for the check of how ctest judges test programs: each
// case picks a few of these with --gtest_filter (they run in the order written here).
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Probe, Passes) { SUCCEED(); }

TEST(Probe, Fails) { ADD_FAILURE() << "a deliberate failure"; }

TEST(Probe, EndsTheProcessWithZero) { std::exit(0); }

TEST(Probe, Aborts) { std::abort(); }

// The status is forced to 0 after every test has run and the program has returned.
TEST(Probe, FailsAndTheProgramEndsWithZero) {
    ADD_FAILURE() << "a deliberate failure";
    std::atexit([] { std::_Exit(0); });
}

TEST(Probe, SeesTheEnvironmentItWasGiven) {
    const char* value = std::getenv("VANTREL_PROBE");
    EXPECT_STREQ(value ? value : "", "given");
}

TEST(Probe, NeverRunsByItself) { SUCCEED(); }

}  // namespace
