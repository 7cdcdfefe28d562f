#include "platform/kernel/Signals.h"

#include <signal.h>

namespace platform {

namespace {

void on_file_size_signal(int) {}

}  // namespace

bool catch_signal(int signal_number, void (*handler)(int)) {
    struct sigaction current{};
    if (sigaction(signal_number, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
        current.sa_handler != SIG_DFL) {
        return false;
    }
    struct sigaction action{};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return sigaction(signal_number, &action, nullptr) == 0;
}

void catch_file_size_signal() {
    catch_signal(SIGXFSZ, on_file_size_signal);
}

}  // namespace platform
