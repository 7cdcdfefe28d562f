/*
 * Implements Win32-style mutexes that the thread holding them may take again. Within the process,
 * every handle of one name shares a single MutexCore, found through a map of weak pointers. Across
 * processes, a named mutex takes an exclusive non-blocking flock on a lock file in the instance
 * folder. CreateMutexW wraps the core in a MutexObject and registers it as a handle. Waits on the
 * handle go to the core's wait, and ReleaseMutex goes to its release. An unnamed mutex has no file
 * and is never shared.
 */
#include "platform/window/Mutex.h"

#include <sys/file.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/kernel/Core.h"
#include "platform/threads/Threads.h"
#include "platform/window/Remote.h"

namespace {

// One per name in this process; every handle of that name shares it.
class MutexCore {
public:
    // Closing the file releases its lock with it.
    explicit MutexCore(platform::HostDescriptor file) : file_(std::move(file)) {}

    // Tries once; true when the calling thread owns the mutex afterwards.
    bool try_acquire_locked(DWORD me) {
        // Taking it again on the owning thread only raises the count, so each acquisition needs
        // its own release.
        if (owner_ == me) {
            ++count_;
            return true;
        }
        // A thread here holds it and so does the flock. A second flock through the same descriptor
        // would succeed, so the owner is checked first.
        if (owner_ != 0) {
            return false;
        }
        // LOCK_NB fails at once instead of blocking while lock_ is held. A core without a file is
        // decided by owner_ alone.
        if (file_.is_open() && flock(file_.get(), LOCK_EX | LOCK_NB) != 0) {
            return false;  // another process holds it
        }
        owner_ = me;
        count_ = 1;
        return true;
    }

    // Returns WAIT_OBJECT_0 or WAIT_TIMEOUT. For example, wait(0) sets the deadline to now, fails
    // its first try, clamps the step to the deadline, wakes at once and makes one last try.
    DWORD wait(DWORD milliseconds) {
        DWORD me = GetCurrentThreadId();
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        std::unique_lock guard(lock_);
        for (;;) {
            if (try_acquire_locked(me)) {
                return WAIT_OBJECT_0;
            }
            // A holder in another process cannot wake us: look again every few milliseconds.
            auto step = std::chrono::steady_clock::now() + std::chrono::milliseconds(owner_ ? 50 : 10);
            if (milliseconds != INFINITE && step > deadline) {
                step = deadline;
            }
            // wait_until drops lock_ while sleeping, so release() on another thread can take it
            // and notify.
            released_.wait_until(guard, step);
            // One more try after the deadline, so a release that lands just then still counts.
            if (milliseconds != INFINITE && std::chrono::steady_clock::now() >= deadline) {
                return try_acquire_locked(me) ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            }
        }
    }

    bool release() {
        std::lock_guard guard(lock_);
        if (owner_ != GetCurrentThreadId()) {
            return false;
        }
        // The file lock is dropped only when the count reaches zero: two acquisitions need two
        // releases.
        if (--count_ == 0) {
            owner_ = 0;
            if (file_.is_open()) {
                flock(file_.get(), LOCK_UN);
            }
            released_.notify_all();
        }
        return true;
    }

    // Briefly takes and drops the file lock to learn whether another process holds it. It is false
    // when a thread here owns the mutex or there is no file.
    bool held_elsewhere() {
        std::lock_guard guard(lock_);
        if (owner_ != 0 || !file_.is_open()) {
            return false;
        }
        if (flock(file_.get(), LOCK_EX | LOCK_NB) != 0) {
            return true;
        }
        flock(file_.get(), LOCK_UN);
        return false;
    }

private:
    std::mutex lock_;
    std::condition_variable released_;
    platform::HostDescriptor file_;
    // 0 means nobody here owns it. Otherwise it holds the owner's thread id.
    DWORD owner_ = 0;  // lock_
    int count_ = 0;    // lock_
};

class MutexObject : public platform::KernelObject {
public:
    explicit MutexObject(std::shared_ptr<MutexCore> core) : core(std::move(core)) {}
    DWORD wait(DWORD milliseconds) override { return core->wait(milliseconds); }
    std::shared_ptr<MutexCore> core;
};

std::mutex names_lock;
// Never deleted, so the map outlives exit-time destructors. An entry expires once every core of
// that name is gone, and the next creation makes a fresh one.
std::map<std::u16string, std::weak_ptr<MutexCore>>& names() {
    static auto* instance = new std::map<std::u16string, std::weak_ptr<MutexCore>>;
    return *instance;
}

// The lock file of the name, made in the open instance folder; not open when there is none.
platform::HostDescriptor lock_file_for(const std::u16string& name) {
    const platform::PrivateFolder folder = platform::instance_folder();
    if (!folder.is_open()) {
        return {};
    }
    // Four hex digits per UTF-16 unit, so u"Ab" gives "00410062". The file name then holds only
    // hex digits, whatever the mutex name contains.
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (char16_t c : name) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            hex.push_back(digits[(c >> shift) & 0xF]);
        }
    }
    return folder.open_lock("mutex-" + hex);
}

}  // namespace

HANDLE CreateMutexW(SECURITY_ATTRIBUTES* attributes, BOOL initial_owner, LPCWSTR name) {
    if (attributes) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return nullptr;
    }
    std::shared_ptr<MutexCore> core;
    bool existed = false;
    // A null or empty name gives a private core that no other call can find.
    if (!name || !*name) {
        core = std::make_shared<MutexCore>(platform::HostDescriptor());
    } else {
        std::u16string key = name;
        if (key.size() > MAX_PATH) {
            SetLastError(ERROR_INVALID_NAME);
            return nullptr;
        }
        // Held across lookup and creation, so two threads creating one name get the same core.
        std::lock_guard guard(names_lock);
        // operator[] inserts an empty weak pointer when the name is new; lock() gives null for new
        // or expired entries.
        core = names()[key].lock();
        existed = core != nullptr;
        if (!core) {
            platform::HostDescriptor file = lock_file_for(key);
            if (!file.is_open()) {
                SetLastError(ERROR_ACCESS_DENIED);
                return nullptr;
            }
            core = std::make_shared<MutexCore>(std::move(file));
            names()[key] = core;
            // A core new to this process still reports ERROR_ALREADY_EXISTS when another process
            // holds the lock at this moment.
            existed = core->held_elsewhere();
        }
    }
    // Initial ownership is a single attempt with no waiting.
    if (initial_owner && !existed) {
        core->wait(0);
    }
    HANDLE handle = platform::insert_handle(std::make_shared<MutexObject>(core));
    // The last error is set on success too, so the caller can tell whether the mutex already
    // existed.
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = platform::find_handle_as<MutexObject>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!object->core->release()) {
        SetLastError(ERROR_NOT_OWNER);
        return FALSE;
    }
    return TRUE;
}
