#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "platform/threads/Threads.h"
#include "platform/window/Termination.h"
#include "platform/window/Window.h"

namespace {

void others_handler(int) {}

void (*disposition_of(int signal_number))(int) {
    struct sigaction now{};
    sigaction(signal_number, nullptr, &now);
    return now.sa_handler;
}

// A program started with SIGHUP ignored (nohup) and with another's handler on SIGINT: the first
// SIGTERM ends the loop, and only the signal the platform took over is given back to its
// default, which a second SIGTERM then finds. In a child process, which that signal ends.
TEST(Termination, OnlyTheSignalsThePlatformTookOverAreGivenBack) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto first_then_second = [] {
        std::signal(SIGTERM, SIG_DFL);
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGINT, others_handler);
        MSG msg;
        PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);  // the thread's queue, which the signal ends
        platform::quit_thread_on_termination_signals(GetCurrentThreadId());
        kill(getpid(), SIGTERM);
        while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
            DispatchMessageW(&msg);
        }
        const bool kept = disposition_of(SIGHUP) == SIG_IGN && disposition_of(SIGINT) == others_handler &&
                          disposition_of(SIGTERM) == SIG_DFL;
        std::fprintf(stderr, "loop ended, SIGHUP %s\n", disposition_of(SIGHUP) == SIG_IGN ? "ignored" : "not ignored");
        if (!kept) {
            std::_Exit(1);
        }
        kill(getpid(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::seconds(20));
        std::_Exit(2);
    };
    EXPECT_EXIT(first_then_second(), ::testing::KilledBySignal(SIGTERM), "loop ended, SIGHUP ignored");
}

}  // namespace
