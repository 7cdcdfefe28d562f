#include "platform/kernel/Signals.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tests/fixtures/TempDir.h"

namespace {

// A process that has only started (nothing of the platform has written yet) goes on past the
// host's file-size limit (ulimit -f), a plain write there failing as on a full disk. In a child
// process, started afresh with the host's default for the signal the limit sends.
TEST(KernelSignals, TheFileSizeSignalIsCaughtFromTheProcesssStart) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::TempDir temp;
    auto write_past_the_limit = [&] {
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) {
            std::_Exit(3);
        }
        const int fd = open(temp.file("past.bin").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        const std::string bytes(3000, 'x');
        const ssize_t first = write(fd, bytes.data(), bytes.size());
        const ssize_t second = write(fd, bytes.data(), bytes.size());
        const bool full = first == 1000 && second < 0 && errno == EFBIG;
        close(fd);
        std::fprintf(stderr, "went on\n");
        std::_Exit(full ? 0 : 1);
    };
    EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "went on");
}

}  // namespace
