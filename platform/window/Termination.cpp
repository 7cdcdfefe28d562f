#include "platform/window/Termination.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/kernel/Signals.h"
#include "platform/window/ThreadQueue.h"

namespace platform {

namespace {

constexpr int termination_signals[] = {SIGTERM, SIGINT, SIGHUP};

// How long a request may wait untaken: far beyond a look at the queue, short enough for a
// logout that waits for the program.
constexpr auto untaken_request_wait = std::chrono::seconds(5);

// Written by the handler (the one thing it may safely do), read by the watcher thread.
int signal_pipe[2] = {-1, -1};

void on_signal(int signal_number) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal_number);
    [[maybe_unused]] ssize_t written = write(signal_pipe[1], &byte, 1);
    errno = saved;
}

// Only those taken over: one the process was started with ignored (nohup), or with another's
// handler, stays so.
void give_back_signals() {
    for (int signal_number : termination_signals) {
        give_back_signal(signal_number);
    }
}

// Whether the thread looked at its queue and took the request (or ended) within the wait.
bool request_taken(ThreadQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + untaken_request_wait;
    while (std::chrono::steady_clock::now() < deadline) {
        {
            std::lock_guard guard(queue.lock);
            if (!queue.quit_pending || queue.closed) {
                return true;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// Hands the first signal to the thread as a quit request; the next one finds the default.
void watch(DWORD thread_id) {
    unsigned char byte = 0;
    ssize_t got = 0;
    do {
        got = read(signal_pipe[0], &byte, 1);
    } while (got < 0 && errno == EINTR);
    if (got != 1) {
        return;
    }
    give_back_signals();
    std::shared_ptr<ThreadQueue> queue = find_queue(thread_id);
    if (!queue) {
        raise(byte);  // no loop left to end: the signal does what it would have done
        return;
    }
    queue->request_quit(0);
    // A thread held in a call that does not come back never takes it: the signal then does
    // what it would have done.
    if (!request_taken(*queue)) {
        raise(byte);
    }
}

}  // namespace

void quit_thread_on_termination_signals(DWORD thread_id) {
    static std::once_flag once;
    std::call_once(once, [thread_id] {
        if (pipe2(signal_pipe, O_CLOEXEC) != 0) {
            return;
        }
        std::thread(watch, thread_id).detach();
        for (int signal_number : termination_signals) {
            catch_signal(signal_number, on_signal);
        }
    });
}

}  // namespace platform
