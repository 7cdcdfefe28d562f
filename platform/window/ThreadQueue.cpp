/*
 * Keeps one message queue per thread. current_queue creates it on first use and registers it by
 * thread id, so other threads can post to it through find_queue. Posted, input and sent messages
 * go into separate deques under the queue's lock. Every change bumps the generation, notifies
 * waiters and ends a host wait once. A thread_local holder closes the queue when its thread ends:
 * the queue is unregistered, its windows are forgotten, pending messages are dropped and
 * unanswered sent messages get 0.
 */
#include "platform/window/ThreadQueue.h"

#include <atomic>
#include <unordered_map>

#include "platform/threads/Threads.h"
#include "platform/window/WindowTable.h"

namespace platform {

namespace {

struct QueueRegistry {
    std::mutex lock;
    std::unordered_map<DWORD, std::shared_ptr<ThreadQueue>> queues;
};

QueueRegistry& registry() {
    static QueueRegistry* instance = new QueueRegistry;  // outlives threads that end during exit
    return *instance;
}

// Atomic so any thread may set or read the hook.
std::atomic<IdleHook> current_idle_hook{nullptr};

void close_queue(const std::shared_ptr<ThreadQueue>& queue) {
    {
        QueueRegistry& r = registry();
        std::lock_guard guard(r.lock);
        auto it = r.queues.find(queue->thread_id);
        // Erased only if the entry is still this queue, so a newer queue registered under the same
        // thread id stays.
        if (it != r.queues.end() && it->second == queue) {
            r.queues.erase(it);
        }
    }
    forget_thread_windows(queue->thread_id);
    std::deque<std::shared_ptr<SentMessage>> unanswered;
    {
        std::lock_guard guard(queue->lock);
        queue->closed = true;
        // Swapped out under the lock and completed after it is released. complete_sent locks the
        // sender's queue, which may be this same queue.
        unanswered.swap(queue->sent);
        queue->posted.clear();
        queue->input.clear();
        queue->timers.clear();
    }
    // Senders waiting on a thread that is gone get 0 rather than waiting for ever.
    for (auto& sent : unanswered) {
        complete_sent(sent, 0);
    }
}

// Closes the thread's queue when the thread ends.
struct QueueHolder {
    std::shared_ptr<ThreadQueue> queue;
    ~QueueHolder() {
        if (queue) {
            close_queue(queue);
        }
    }
};

// Its destructor runs when the thread ends and closes that thread's queue.
thread_local QueueHolder holder;

}  // namespace

// Returns false once the queue is closed, so posting to an ended thread fails.
bool ThreadQueue::post(const MSG& msg) {
    std::lock_guard guard(lock);
    if (closed) {
        return false;
    }
    posted.push_back(msg);
    changed_locked();
    return true;
}

bool ThreadQueue::post_input(const MSG& msg) {
    std::lock_guard guard(lock);
    if (closed) {
        return false;
    }
    // Pen moves coalesce: a reader that falls behind sees only the latest position.
    if (msg.message == WM_MOUSEMOVE && !input.empty() && input.back().message == WM_MOUSEMOVE &&
        input.back().hwnd == msg.hwnd) {
        input.back() = msg;
    } else {
        input.push_back(msg);
    }
    changed_locked();
    return true;
}

namespace {

bool is_key_message(UINT message) {
    return message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYDOWN || message == WM_SYSKEYUP;
}

bool key_waiting(const std::deque<MSG>& input) {
    for (const MSG& m : input) {
        if (is_key_message(m.message)) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool ThreadQueue::post_key(const MSG& msg, UINT virtual_key, bool down) {
    std::lock_guard guard(lock);
    if (closed) {
        return false;
    }
    // While key messages wait unread, the held state is left alone, and took() updates it as each
    // one is taken. The state then follows what the reader has seen.
    if (!key_waiting(input) && virtual_key < keys_held.size()) {
        keys_held[virtual_key] = down;
    }
    input.push_back(msg);
    changed_locked();
    return true;
}

void ThreadQueue::set_key_held(UINT virtual_key, bool down) {
    std::lock_guard guard(lock);
    if (!key_waiting(input) && virtual_key < keys_held.size()) {
        keys_held[virtual_key] = down;
    }
}

void ThreadQueue::took(const MSG& msg) {
    // Down for WM_KEYDOWN and WM_SYSKEYDOWN, up for the other two key messages. Key codes outside
    // keys_held are ignored.
    if (is_key_message(msg.message) && msg.wParam < keys_held.size()) {
        keys_held[msg.wParam] = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    }
}

bool ThreadQueue::key_held(UINT virtual_key) {
    std::lock_guard guard(lock);
    return virtual_key < keys_held.size() && keys_held[virtual_key];
}

bool ThreadQueue::post_sent(const std::shared_ptr<SentMessage>& message) {
    std::lock_guard guard(lock);
    if (closed) {
        return false;
    }
    sent.push_back(message);
    changed_locked();
    return true;
}

void ThreadQueue::poke() {
    std::lock_guard guard(lock);
    changed_locked();
}

// Callers hold lock. Waiters compare generation to notice any change, even one that leaves the
// deques empty.
void ThreadQueue::changed_locked() {
    ++generation;
    wake.notify_all();
    if (host_waiting) {
        host_waiting = false;  // one wake ends the wait
        host->wake();
    }
}

// Recorded as a flag and a code, not as a posted message.
void ThreadQueue::request_quit(int exit_code) {
    std::lock_guard guard(lock);
    quit_pending = true;
    quit_code = exit_code;
    changed_locked();
}

// The first call on a thread creates and registers the queue. Later calls return the same one.
std::shared_ptr<ThreadQueue> current_queue() {
    if (!holder.queue) {
        auto queue = std::make_shared<ThreadQueue>(GetCurrentThreadId());
        QueueRegistry& r = registry();
        std::lock_guard guard(r.lock);
        // Replaces any entry left under the same thread id.
        r.queues[queue->thread_id] = queue;
        holder.queue = queue;
    }
    return holder.queue;
}

std::shared_ptr<ThreadQueue> find_queue(DWORD thread_id) {
    QueueRegistry& r = registry();
    std::lock_guard guard(r.lock);
    auto it = r.queues.find(thread_id);
    return it == r.queues.end() ? nullptr : it->second;
}

// Takes the sender's lock and wakes the sender, which is waiting on done.
void complete_sent(const std::shared_ptr<SentMessage>& sent, LRESULT result) {
    ThreadQueue& sender = *sent->sender;
    std::lock_guard guard(sender.lock);
    sent->result = result;
    sent->done = true;
    sender.changed_locked();
}

void set_idle_hook(IdleHook hook) {
    current_idle_hook.store(hook);
}

IdleHook idle_hook() {
    return current_idle_hook.load();
}

void ensure_message_queue() {
    current_queue();
}

// The queues are copied under the registry lock and poked after it is released, so no queue lock
// is taken while the registry lock is held.
void wake_all_message_queues() {
    std::vector<std::shared_ptr<ThreadQueue>> all;
    {
        QueueRegistry& r = registry();
        std::lock_guard guard(r.lock);
        for (auto& [id, queue] : r.queues) {
            all.push_back(queue);
        }
    }
    for (auto& queue : all) {
        queue->poke();
    }
}

}  // namespace platform
