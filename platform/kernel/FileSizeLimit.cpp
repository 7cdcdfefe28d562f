/*
 * Installs a do-nothing SIGXFSZ handler, but only while the signal keeps its default disposition,
 * so a write past the limit fails instead of ending the process.
 */
#include "platform/kernel/FileSizeLimit.h"

#include <signal.h>

namespace platform {

namespace {

void on_file_size_signal(int) {}

}  // namespace

void catch_file_size_signal() {
    struct sigaction current{};
    if (sigaction(SIGXFSZ, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) {
        return;
    }
    struct sigaction action{};
    action.sa_handler = on_file_size_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace platform
