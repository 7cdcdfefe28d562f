#pragma once
// Runs work in a child process, so that a read or seek that never ends fails its case (the alarm
// ends the child) instead of hanging or ending the test program; a check that fails in the child
// fails it too.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

namespace fixtures {

template <class Work>
void within_seconds(int seconds, Work work) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            alarm(static_cast<unsigned>(seconds));
            work();
            std::_Exit(testing::Test::HasFailure() ? 1 : 0);
        },
        testing::ExitedWithCode(0), "")
        << "a check failed, or no end after " << seconds << " s";
}

}  // namespace fixtures
