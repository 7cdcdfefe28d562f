/*
 * Replaces a signal's disposition only while it is still SIG_DFL. Each replaced number's earlier
 * disposition is kept under one mutex, so give_back_signal restores exactly what catch_signal
 * replaced. catch_file_size_signal applies this to SIGXFSZ.
 */
#include "platform/kernel/Signals.h"

#include <signal.h>

#include <mutex>

namespace platform {

namespace {

// Does nothing: having any handler at all keeps SIGXFSZ from ending the process.
void on_file_size_signal(int) {}

// Constant-initialised: a static initialiser may take a signal over before main.
std::mutex taken_lock;
bool taken[NSIG];                   // taken_lock: installed by catch_signal
struct sigaction taken_from[NSIG];  // taken_lock: the disposition each had before

}  // namespace

bool catch_signal(int signal_number, void (*handler)(int)) {
    if (signal_number <= 0 || signal_number >= NSIG) {
        return false;
    }
    std::lock_guard guard(taken_lock);
    struct sigaction current{};
    // SIG_IGN, an SA_SIGINFO handler or any other handler is left in place.
    if (sigaction(signal_number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL) {
        return false;
    }
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets slow calls the signal interrupts resume instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    if (sigaction(signal_number, &action, nullptr) != 0) {
        return false;
    }
    taken[signal_number] = true;
    taken_from[signal_number] = current;
    return true;
}

void give_back_signal(int signal_number) {
    std::lock_guard guard(taken_lock);
    if (signal_number > 0 && signal_number < NSIG && taken[signal_number] &&
        sigaction(signal_number, &taken_from[signal_number], nullptr) == 0) {
        taken[signal_number] = false;
    }
}

void catch_file_size_signal() {
    catch_signal(SIGXFSZ, on_file_size_signal);
}

}  // namespace platform
