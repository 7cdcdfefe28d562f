#include "platform/registry/Registry.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/HostFiles.h"
#include "platform/registry/RegistryText.h"
#include "platform/text/Text.h"

namespace platform {

namespace {

using namespace registry_text;

std::string config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        return std::string(home) + "/.config";
    }
    if (const passwd* entry = getpwuid(getuid())) {
        return std::string(entry->pw_dir) + "/.config";
    }
    return "/tmp";
}

// What tells one content of the store's file from another without reading it: which file it
// is, its size and its times to the nanosecond. Writers give each new file a later modification
// time than the one it replaces, so an inode used again never passes for the old content.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileIdentity of(const struct stat& info) {
        return FileIdentity{true, info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const FileIdentity& other) const {
        auto same = [](const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; };
        return exists == other.exists && device == other.device && inode == other.inode && size == other.size &&
               same(modified, other.modified) && same(changed, other.changed);
    }
};

// The identity of the file at `path` (followed through its links); nullopt, with errno, when it
// cannot be told (a missing file is one that does not exist).
std::optional<FileIdentity> identity_of(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return errno == ENOENT ? std::optional<FileIdentity>(FileIdentity{}) : std::nullopt;
    }
    return FileIdentity::of(info);
}

// A modification time later than `after`, and now where the clock allows.
timespec later_than(const timespec& after) {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec > after.tv_sec || (now.tv_sec == after.tv_sec && now.tv_nsec > after.tv_nsec)) {
        return now;
    }
    timespec next = after;
    if (++next.tv_nsec == 1000000000) {
        next.tv_nsec = 0;
        ++next.tv_sec;
    }
    return next;
}

// A crash at any point leaves either the old file or the new one, never a mix: the platform's
// one path for a file replaced whole (a file of its own beside it, renamed over it, keeping the
// owner and mode; a file the device would not replace is refused). `file` is the store's
// target, its links followed. Its modification time is later than `modified_after`.
bool replace_file(const HostTarget& file, const std::string& bytes, const timespec& modified_after) {
    HostFileReplacement replacement;
    const timespec times[2] = {{0, UTIME_OMIT}, later_than(modified_after)};
    return replacement.open(file.duplicate()) && replacement.write(bytes) && futimens(replacement.fd(), times) == 0 &&
           replacement.commit();
}

// How long a writer waits for another's lock: far beyond any write, short enough to go on.
constexpr std::chrono::milliseconds lock_wait{3000};

struct OpenKey {
    std::u16string path;
    REGSAM access;
};

class RegistryStore {
public:
    // Opens (creating when missing) root\sub_key.
    LONG create_key(HKEY parent, LPCWSTR sub_key, REGSAM access, PHKEY result, LPDWORD disposition) {
        std::lock_guard guard(lock_);
        std::optional<std::u16string> base = path_of(parent);
        if (!base) {
            return ERROR_INVALID_HANDLE;
        }
        std::u16string sub = sub_key != nullptr ? std::u16string(sub_key) : std::u16string();
        if (!sub.empty() && sub.back() == u'\\') {
            sub.pop_back();
        }
        std::u16string full = sub.empty() ? *base : *base + u'\\' + sub;
        auto parts = split_key_path(full);
        if (!parts) {
            return ERROR_BAD_PATHNAME;
        }
        refresh();
        bool created = false;
        if (doc_.find(*parts) == nullptr) {
            LONG error = change(*parts, [&](PendingChange& pending) {
                created = pending.made_key();  // else another process made it meanwhile
                return created;
            });
            if (error != ERROR_SUCCESS) {
                return error;
            }
        }
        std::u16string stored_path;
        doc_.find(*parts, &stored_path);
        uintptr_t value = next_handle_;
        next_handle_ += 4;
        handles_[value] = OpenKey{std::move(stored_path), access};
        *result = reinterpret_cast<HKEY>(value);
        if (disposition != nullptr) {
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        }
        return ERROR_SUCCESS;
    }

    LONG query(HKEY handle, LPCWSTR name, LPDWORD type, LPBYTE data, LPDWORD size) {
        std::lock_guard guard(lock_);
        auto open_key = handles_.find(reinterpret_cast<uintptr_t>(handle));
        if (open_key == handles_.end()) {
            return ERROR_INVALID_HANDLE;
        }
        if ((open_key->second.access & KEY_QUERY_VALUE) == 0) {
            return ERROR_ACCESS_DENIED;
        }
        if (data != nullptr && size == nullptr) {
            return ERROR_INVALID_PARAMETER;
        }
        refresh();
        const Value* value = find_value(open_key->second.path, name);
        if (value == nullptr) {
            return ERROR_FILE_NOT_FOUND;
        }
        if (type != nullptr) {
            *type = value->type;
        }
        DWORD needed = static_cast<DWORD>(value->data.size());
        if (data != nullptr && *size < needed) {
            *size = needed;
            return ERROR_MORE_DATA;
        }
        if (data != nullptr) {
            copy_bytes(data, value->data.data(), needed);
        }
        if (size != nullptr) {
            *size = needed;
        }
        return ERROR_SUCCESS;
    }

    LONG set(HKEY handle, LPCWSTR name, DWORD type, const BYTE* data, DWORD size) {
        std::lock_guard guard(lock_);
        std::optional<std::u16string> path = writable_path(handle);
        if (!path) {
            return last_access_error_;
        }
        if ((type == REG_DWORD && size != 4) || (type == REG_SZ && size % 2 != 0) ||
            (size != 0 && data == nullptr)) {
            return ERROR_INVALID_PARAMETER;
        }
        if (type != REG_DWORD && type != REG_SZ) {
            std::fprintf(stderr, "RegSetValueExW: value type %u is not supported\n", type);
            return ERROR_INVALID_PARAMETER;
        }
        auto parts = split_key_path(*path);
        const std::u16string value_name = name != nullptr ? name : u"";
        return change(*parts, [&](PendingChange& pending) {
            Value& value = pending.key().values[fold(value_name)];
            if (value.name != value_name || value.type != type || value.data.size() != size ||
                (size != 0 && std::memcmp(value.data.data(), data, size) != 0)) {
                value.name = value_name;
                value.type = type;
                value.data.assign(data, data + size);
                value.changed = true;
            }
            return true;
        });
    }

    LONG remove(HKEY handle, LPCWSTR name) {
        std::lock_guard guard(lock_);
        std::optional<std::u16string> path = writable_path(handle);
        if (!path) {
            return last_access_error_;
        }
        bool found = false;
        auto parts = split_key_path(*path);
        LONG error = change(*parts, [&](PendingChange& pending) {
            found = pending.key().values.erase(fold(name != nullptr ? name : u"")) > 0;
            return found;  // a key made for nothing goes again
        });
        if (error != ERROR_SUCCESS) {
            return error;
        }
        return found ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND;
    }

    LONG close(HKEY handle) {
        std::lock_guard guard(lock_);
        if (root_index(handle) >= 0) {
            return ERROR_SUCCESS;
        }
        return handles_.erase(reinterpret_cast<uintptr_t>(handle)) > 0 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
    }

    int problems() {
        std::lock_guard guard(lock_);
        refresh();
        return doc_.problems;
    }

private:
    static int root_index(HKEY key) {
        uintptr_t value = reinterpret_cast<uintptr_t>(key);
        return value >= 0x80000000u && value <= 0x80000003u ? static_cast<int>(value - 0x80000000u) : -1;
    }

    std::optional<std::u16string> path_of(HKEY key) const {
        int root = root_index(key);
        if (root >= 0) {
            return std::u16string(root_names[root]);
        }
        auto open_key = handles_.find(reinterpret_cast<uintptr_t>(key));
        if (open_key == handles_.end()) {
            return std::nullopt;
        }
        return open_key->second.path;
    }

    std::optional<std::u16string> writable_path(HKEY handle) {
        auto open_key = handles_.find(reinterpret_cast<uintptr_t>(handle));
        if (open_key == handles_.end()) {
            last_access_error_ = ERROR_INVALID_HANDLE;
            return std::nullopt;
        }
        if ((open_key->second.access & KEY_SET_VALUE) == 0) {
            last_access_error_ = ERROR_ACCESS_DENIED;
            return std::nullopt;
        }
        return open_key->second.path;
    }

    const Value* find_value(const std::u16string& path, LPCWSTR name) const {
        auto parts = split_key_path(path);
        const Key* key = parts ? doc_.find(*parts) : nullptr;
        if (key == nullptr) {
            return nullptr;
        }
        auto value = key->values.find(fold(name != nullptr ? name : u""));
        return value == key->values.end() ? nullptr : &value->second;
    }

    // Reads the file again when it is another than the one last read (another process wrote
    // it, or a test moved the device root). False when it cannot be read: what is in memory may
    // then be old, and nothing may be written from it.
    bool refresh() {
        std::string path = registry_file_path();
        if (path == path_ && loaded_) {
            std::optional<FileIdentity> now = identity_of(path);
            if (now && *now == *loaded_) {
                return true;
            }
        }
        std::optional<HostFileContent> read = read_host_file(path);
        if (!read) {
            const int error = errno;
            if (!read_failure_told_) {
                std::fprintf(stderr, "registry: cannot read %s: %s; no change is written until it can be read\n",
                             path.c_str(), error == EFBIG ? "it is larger than the registry may be" : std::strerror(error));
                read_failure_told_ = true;
            }
            if (path != path_) {
                doc_ = Document();  // another store's keys are none of this one's
                path_ = path;
            }
            loaded_.reset();
            read_error_ = error == EACCES || error == EPERM ? ERROR_ACCESS_DENIED : ERROR_READ_FAULT;
            return false;
        }
        read_failure_told_ = false;
        doc_ = parse(std::move(read->bytes), path, true);
        path_ = path;
        loaded_ = read->exists ? FileIdentity::of(read->info) : FileIdentity{};
        return true;
    }

    // Applies a change to the newest content under the cross-process lock and writes it
    // out; memory keeps the change only when the file took it. A file that cannot be read is
    // never written over: its content would be lost.
    template <class Apply>
    LONG change(const std::vector<std::u16string>& parts, Apply apply) {
        std::string path = registry_file_path();
        // Every writer locks beside the file itself, whether it reaches it through a link or not.
        const HostLocation where = host_location_of_host_path(path);
        HostLocation folder = where;
        folder.names.pop_back();
        HostTarget file;
        if (!make_change_folders(folder) || !find_change_target(where, LinkAtName::followed, file)) {
            const int error = errno;
            tell_failure("cannot write " + path + ": " +
                         (error == EACCES ? "it leads out of the device's files" : std::strerror(error)));
            return error == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED;
        }
        // Once a holder has kept it past the wait, the lock is only tried until it is taken again:
        // a stopped holder costs one wait, not one per call.
        const std::string lock_path = path + ".lock";
        HostTarget lock_at = file.duplicate();
        lock_at.name += ".lock";
        HostFileLock file_lock;
        if (!file_lock.take(lock_at, lock_path != stalled_lock_ ? lock_wait : std::chrono::milliseconds(0))) {
            if (errno == EWOULDBLOCK) {
                stalled_lock_ = lock_path;
                return ERROR_SHARING_VIOLATION;
            }
            const int error = errno;
            tell_failure("cannot lock " + lock_path + ": " +
                         (error == ELOOP || error == EPERM ? "it is no plain file" : std::strerror(error)));
            return error == EROFS ? ERROR_WRITE_PROTECT : ERROR_ACCESS_DENIED;
        }
        stalled_lock_.clear();
        if (!refresh()) {
            return read_error_;
        }
        if (path != cleaned_) {
            remove_old_temporary_files(file);  // under the lock they were made under
            cleaned_ = path;
        }
        PendingChange pending(doc_, parts);
        if (!apply(pending)) {
            return ERROR_SUCCESS;
        }
        Rendering rendering = render(doc_);
        if (!replace_file(file, rendering.text, loaded_->modified)) {
            const int error = errno;
            tell_failure("cannot write " + path + ": " + std::strerror(error));
            return ERROR_WRITE_FAULT;
        }
        pending.keep();
        commit(doc_, std::move(rendering));
        told_failure_.clear();
        // Under the lock no other writer has replaced it since.
        loaded_ = identity_of(path);
        return ERROR_SUCCESS;
    }

    // A change that fails the same way at every call (a start makes hundreds) is told once.
    void tell_failure(const std::string& failure) {
        if (failure != told_failure_) {
            std::fprintf(stderr, "registry: %s\n", failure.c_str());
            told_failure_ = failure;
        }
    }

    std::mutex lock_;
    std::string path_;                      // of the store doc_ holds
    std::optional<FileIdentity> loaded_;    // of the file doc_ holds; none: it must be read
    Document doc_;
    std::string cleaned_;  // the store whose dead writers' temporary files are gone
    bool read_failure_told_ = false;
    std::string told_failure_;  // the last failure of a change told, until one succeeds
    std::string stalled_lock_;  // a lock another held past the wait, and holds still
    LONG read_error_ = ERROR_SUCCESS;
    std::map<uintptr_t, OpenKey> handles_;
    uintptr_t next_handle_ = 0x10000;
    LONG last_access_error_ = ERROR_SUCCESS;
};

RegistryStore& store() {
    static RegistryStore* instance = new RegistryStore;  // lives until exit: threads may use it late
    return *instance;
}

}  // namespace

std::string registry_file_path() {
    const std::string& root = device_profile().root;
    if (!root.empty()) {
        return root + "/Windows/registry";
    }
    return config_home() + "/vantrel/registry";
}

int registry_load_problems() {
    return store().problems();
}

}  // namespace platform

LONG RegCreateKeyExW(HKEY key, LPCWSTR sub_key, DWORD reserved, LPWSTR class_name, DWORD options, REGSAM access,
                     LPVOID security, PHKEY result, LPDWORD disposition) {
    if (reserved != 0 || (class_name != nullptr && class_name[0] != 0) || options != REG_OPTION_NON_VOLATILE ||
        security != nullptr || result == nullptr) {
        std::fprintf(stderr, "RegCreateKeyExW: classes, options and security attributes are not supported\n");
        return ERROR_INVALID_PARAMETER;
    }
    return platform::store().create_key(key, sub_key, access, result, disposition);
}

LONG RegQueryValueExW(HKEY key, LPCWSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD size) {
    if (reserved != nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    return platform::store().query(key, name, type, data, size);
}

LONG RegSetValueExW(HKEY key, LPCWSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size) {
    if (reserved != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return platform::store().set(key, name, type, data, size);
}

LONG RegDeleteValueW(HKEY key, LPCWSTR name) {
    return platform::store().remove(key, name);
}

LONG RegCloseKey(HKEY key) {
    return platform::store().close(key);
}
