#include "platform/kernel/HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string_view>
#include <thread>

#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Signals.h"

namespace platform {

namespace {

// As many links as the host itself follows before it gives up.
constexpr int max_links = 40;

// A partial file's name: this and a few random letters, whatever the replaced file's name.
constexpr std::string_view partial_prefix = ".vantrel-part-";
constexpr size_t partial_letters = 6;
// Earlier versions named it after the file it replaced: that name and this.
constexpr std::string_view old_partial_suffix = ".vantrel-part";

bool is_partial_name(std::string_view name) {
    return name.starts_with(partial_prefix) ||
           (name.size() > old_partial_suffix.size() && name.ends_with(old_partial_suffix));
}

std::string random_letters(size_t count) {
    static constexpr char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 engine{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof letters - 2);
    std::string out;
    for (size_t i = 0; i < count; ++i) out += letters[pick(engine)];
    return out;
}

// may_replace, with what lies at the name in the folder; `existed` tells whether anything does.
bool replaceable(int folder, const char* name, struct stat& info, bool& existed) {
    existed = fstatat(folder, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
    if (!existed) {
        return errno == ENOENT;
    }
    if (S_ISDIR(info.st_mode)) {
        errno = EISDIR;
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EPERM;
        return false;
    }
    if (!(info.st_mode & S_IWUSR) || faccessat(folder, name, W_OK, AT_EACCESS) != 0) {
        errno = EACCES;
        return false;
    }
    return true;
}

// The mode of a file made new: 0666 less the process's umask, read where reading it changes
// nothing for other threads; private where the system does not tell.
mode_t new_file_mode() {
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr) {
        return 0600;
    }
    char line[256];
    unsigned int mask = 0077;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        if (std::sscanf(line, "Umask: %o", &mask) == 1) {
            break;
        }
    }
    std::fclose(status);
    return static_cast<mode_t>(0666 & ~mask);
}

// Removes one partial file when no living writer holds its lock; a name made anew meanwhile is
// left alone.
bool remove_if_dead(int folder, const char* name) {
    const HostDescriptor fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held;
    struct stat named;
    const bool dead = fd.is_open() && fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
                      flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      named.st_ino == held.st_ino && named.st_dev == held.st_dev;
    return dead && unlinkat(folder, name, 0) == 0;
}

// Calls `visit(folder's descriptor, entry)` for every entry of the folder open as `fd`, which
// it takes over.
template <class Visit>
void for_each_entry(int fd, Visit visit) {
    if (fd < 0) {
        return;
    }
    DIR* entries = fdopendir(fd);
    if (entries == nullptr) {
        close(fd);
        return;
    }
    rewinddir(entries);  // a duplicate shares its offset with the descriptor it copies
    while (const dirent* entry = readdir(entries)) {
        visit(fd, *entry);
    }
    closedir(entries);  // closes the descriptor too
}

template <class Visit>
void for_each_entry(const std::string& folder, Visit visit) {
    for_each_entry(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), visit);
}

// Removes the partial files that writers which are gone left in the folder open as `folder`; the
// host paths of those removed, below `prefix`.
void remove_dead_partial_files_in(int folder, const std::string& prefix, std::vector<std::string>& removed) {
    for_each_entry(fcntl(folder, F_DUPFD_CLOEXEC, 0), [&](int fd, const dirent& entry) {
        if (is_partial_name(entry.d_name) && remove_if_dead(fd, entry.d_name)) {
            removed.push_back(prefix + "/" + entry.d_name);
        }
    });
}

// Opens a folder found by a path with no link on the way (as final_host_path gives it): one put
// in the place of a folder since it was judged is never followed.
HostDescriptor open_folder_without_links(const std::string& folder) {
    open_how how{};
    how.flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, folder.c_str(), &how, sizeof how);
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) {
        return HostDescriptor(static_cast<int>(fd));
    }
    return HostDescriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// Gives the open file `fd` the owner and group of the folder `folder` when its owner is another
// and the process may give them (as root).
void give_owner_of(int fd, const struct stat& folder) {
    struct stat made;
    if (fstat(fd, &made) == 0 && made.st_uid != folder.st_uid) {
        (void)!fchown(fd, folder.st_uid, folder.st_gid);
    }
}

// Whether a host path lies among the device's files; a path found on the disk may name the
// root's folder as the host finds it, through the links on the way to it.
bool in_device_files(const std::string& host) {
    std::u16string device;
    if (device_path_of(host, device)) {
        return true;
    }
    std::string root;
    if (!host_path_of(u"\\", root)) {
        return false;
    }
    std::error_code error;
    const std::string real_root = std::filesystem::canonical(root, error).string();
    return !error && host.size() > real_root.size() && host.compare(0, real_root.size(), real_root) == 0 &&
           (host[real_root.size()] == '/' || real_root == "/");
}

// The name `at` in the folder as the host finds it, its own links followed: that is where a
// change lands, and no ".." of a link's text is left to read. Lexically cleaned when the folder
// is missing.
std::string in_real_folder(const std::filesystem::path& at) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(at.parent_path(), error);
    return error ? at.string() : (folder / at.filename()).lexically_normal().string();
}

}  // namespace

HostDescriptor& HostDescriptor::operator=(HostDescriptor&& other) noexcept {
    if (this != &other) {
        reset(other.fd_);
        other.fd_ = -1;
    }
    return *this;
}

void HostDescriptor::reset(int fd) {
    if (fd_ >= 0) {
        const int error = errno;
        close(fd_);
        errno = error;
    }
    fd_ = fd;
}

std::optional<HostFileContent> read_host_file(const std::string& path) {
    const HostDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!fd.is_open()) {
        return errno == ENOENT ? std::optional(HostFileContent{}) : std::nullopt;
    }
    HostFileContent content;
    if (fstat(fd.get(), &content.info) != 0 || !S_ISREG(content.info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    content.exists = true;
    content.bytes.reserve(static_cast<size_t>(content.info.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = read(fd.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? std::optional(std::move(content)) : std::nullopt;
        }
        content.bytes.append(chunk, static_cast<size_t>(n));
    }
}

std::string host_folder_of(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : file.substr(0, slash);
}

void sync_folder_of(const std::string& file) {
    const HostDescriptor folder(::open(host_folder_of(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder.is_open()) {
        fsync(folder.get());
    }
}

void give_folders_owner(int fd, const std::string& file) {
    struct stat folder;
    if (stat(host_folder_of(file).c_str(), &folder) == 0) {
        give_owner_of(fd, folder);
    }
}

std::string final_host_path(const std::string& path) {
    std::filesystem::path at = std::filesystem::path(path).lexically_normal();
    for (int hop = 0; hop <= max_links; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return in_real_folder(at);
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return at.lexically_normal().string();
        }
        if (next.is_absolute()) {
            at = next;
            continue;
        }
        const std::filesystem::path folder = std::filesystem::canonical(at.parent_path(), error);
        if (error) {
            return {};
        }
        at = folder / next;
    }
    return {};
}

bool device_write_target(const std::string& path, std::string& file, LinkAtName link) {
    file = link == LinkAtName::followed ? final_host_path(path)
                                        : in_real_folder(std::filesystem::path(path).lexically_normal());
    if (file.empty()) {
        errno = ELOOP;
        return false;
    }
    if (!in_device_files(file)) {
        errno = EACCES;
        return false;
    }
    return true;
}

bool may_replace(const std::string& file) {
    struct stat info;
    bool existed = false;
    return replaceable(AT_FDCWD, file.c_str(), info, existed);
}

bool HostFileLock::take(const std::string& path, std::chrono::milliseconds wait) {
    fd_.reset();
    // Made here, or opened as it is: a name taken or cleared in between is tried again. Read
    // access is all a lock needs, and opens no device for writing.
    bool made = false;
    int fd = -1;
    for (int attempt = 0; attempt < 3 && fd < 0; ++attempt) {
        fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        made = fd >= 0;
        if (fd < 0 && errno == EEXIST) {
            fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        }
        if (fd < 0 && errno != ENOENT) {
            return false;
        }
    }
    HostDescriptor lock(fd);
    struct stat info;
    if (!lock.is_open() || fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        errno = lock.is_open() ? EPERM : errno;
        return false;
    }
    if (made) {
        give_folders_owner(lock.get(), path);  // a lock made by root alone would shut the folder's owner out
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    auto pause = std::chrono::milliseconds(1);
    while (flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) {
            continue;
        }
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    fd_ = std::move(lock);
    return true;
}

HostFileReplacement::~HostFileReplacement() {
    discard();
}

void HostFileReplacement::discard() {
    if (!fd_.is_open()) {
        return;
    }
    const int error = errno;
    // The name goes first: no cleaner finds it unlocked.
    if (!partial_.empty()) {
        unlinkat(folder_.get(), partial_.c_str(), 0);
    }
    fd_.reset();
    partial_.clear();
    errno = error;
}

bool HostFileReplacement::open(const std::string& file) {
    catch_file_size_signal();
    discard();
    file_ = file;
    name_ = file.substr(file.rfind('/') + 1);
    // Every step after this one is taken in the folder judged, whatever takes its name later.
    folder_ = open_folder_without_links(host_folder_of(file_));
    struct stat folder;
    if (!folder_.is_open() || fstat(folder_.get(), &folder) != 0) {
        return false;
    }
    struct stat replaced;
    bool existed = false;
    if (!replaceable(folder_.get(), name_.c_str(), replaced, existed)) {
        return false;
    }
    std::vector<std::string> removed;
    remove_dead_partial_files_in(folder_.get(), std::string(), removed);
    // Another name is tried only while the one drawn is taken, or was cleared before its lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string partial = std::string(partial_prefix) + random_letters(partial_letters);
        // Made private: it takes the mode of the file it becomes only once it is that file's
        // owner's, and never more (a private file's content is readable by no one between).
        HostDescriptor fd(openat(folder_.get(), partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                 existed ? replaced.st_mode & 0600 : 0600));
        if (!fd.is_open() && errno == EEXIST) {
            continue;
        }
        if (!fd.is_open()) {
            return false;
        }
        // Locked for as long as it is written; a cleaner that took the name before the lock
        // was taken has removed it, and another is drawn.
        struct stat held;
        struct stat named;
        while (flock(fd.get(), LOCK_EX) != 0 && errno == EINTR) {
        }
        if (fstat(fd.get(), &held) != 0 || fstatat(folder_.get(), partial.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            held.st_ino != named.st_ino || held.st_dev != named.st_dev) {
            continue;
        }
        fd_ = std::move(fd);
        partial_ = partial;
        // The owner where the process may give it (as root); the mode after it, which a
        // change of owner may clear. A new file has the mode the process makes files with.
        if (!existed) {
            give_owner_of(fd_.get(), folder);
        } else if (fchown(fd_.get(), replaced.st_uid, replaced.st_gid) != 0) {
            (void)!fchown(fd_.get(), static_cast<uid_t>(-1), replaced.st_gid);
        }
        if (fchmod(fd_.get(), existed ? replaced.st_mode & 07777 : new_file_mode()) != 0) {
            discard();
            return false;
        }
        return true;
    }
    errno = EEXIST;
    return false;
}

bool HostFileReplacement::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            errno = n == 0 ? EIO : errno;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

bool HostFileReplacement::commit() {
    if (!fd_.is_open()) {
        errno = EBADF;
        return false;
    }
    struct stat replaced;
    bool existed = false;
    // Checked again: something else may have taken the name since the partial file was made.
    if (fsync(fd_.get()) != 0 || !replaceable(folder_.get(), name_.c_str(), replaced, existed) ||
        renameat(folder_.get(), partial_.c_str(), folder_.get(), name_.c_str()) != 0) {
        discard();
        return false;
    }
    partial_.clear();
    fd_.reset();
    fsync(folder_.get());
    return true;
}

std::vector<std::string> remove_dead_partial_files(const std::string& folder, bool beside_link_targets) {
    std::vector<std::string> removed;
    const HostDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.is_open()) {
        return removed;
    }
    const std::string prefix = folder == "/" ? "" : folder;
    remove_dead_partial_files_in(fd.get(), prefix, removed);
    if (!beside_link_targets) {
        return removed;
    }
    std::set<std::string> target_folders;
    for_each_entry(fcntl(fd.get(), F_DUPFD_CLOEXEC, 0), [&](int at, const dirent& entry) {
        struct stat info;
        const bool link = entry.d_type == DT_LNK ||
                          (entry.d_type == DT_UNKNOWN && fstatat(at, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(info.st_mode));
        std::string target;
        // Only where the device's files lie: what a link names elsewhere is no one's here.
        if (link && device_write_target(prefix + "/" + entry.d_name, target)) {
            target_folders.insert(host_folder_of(target));
        }
    });
    target_folders.erase(folder);
    for (const std::string& other : target_folders) {
        for (std::string& path : remove_dead_partial_files(other, false)) {
            removed.push_back(std::move(path));
        }
    }
    return removed;
}

void remove_old_temporary_files(const std::string& file) {
    const std::string prefix = file.substr(file.rfind('/') + 1) + ".tmp.";
    for_each_entry(host_folder_of(file), [&](int fd, const dirent& entry) {
        const std::string_view name = entry.d_name;
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
            unlinkat(fd, entry.d_name, 0);
        }
    });
}

}  // namespace platform

// ---- A private folder of this user's ----------------------------------------------------------

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace platform {

namespace {

// Every writer of host files links this module: the signal of the file-size limit is caught as
// the process starts, before anything is written, wherever the host left it at its default.
[[maybe_unused]] const bool file_size_signal_caught = (catch_file_size_signal(), true);

}  // namespace

bool PrivateFolder::open(int parent, const std::string& parent_path, const std::string& name) {
    fd_.reset();
    refused_ = false;
    path_ = (parent_path.ends_with('/') ? parent_path : parent_path + "/") + name;
    if (mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
        return false;
    }
    HostDescriptor fd(openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.is_open()) {
        // A link, no folder, or a folder closed to this user stands there.
        refused_ = errno == ELOOP || errno == ENOTDIR || errno == EACCES;
        return false;
    }
    struct stat info;
    if (fstat(fd.get(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid() || (info.st_mode & 077) != 0) {
        refused_ = true;
        errno = EACCES;
        return false;
    }
    fd_ = std::move(fd);
    return true;
}

bool PrivateFolder::open(const std::string& parent_path, const std::string& name) {
    const HostDescriptor parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.is_open()) {
        fd_.reset();
        refused_ = false;
        return false;
    }
    return open(parent.get(), parent_path, name);
}

bool PrivateFolder::open_folder(const std::string& name, PrivateFolder& folder) const {
    return folder.open(fd_.get(), path_, name);
}

std::string PrivateFolder::socket_path(const std::string& name) const {
    const std::string through = "/proc/self/fd/" + std::to_string(fd_.get());
    struct stat shown;
    struct stat held;
    // Only where /proc shows this very folder.
    if (stat(through.c_str(), &shown) == 0 && fstat(fd_.get(), &held) == 0 && shown.st_ino == held.st_ino &&
        shown.st_dev == held.st_dev) {
        return through + "/" + name;
    }
    return path_ + "/" + name;
}

bool PrivateFolder::write_file(const std::string& name, std::string_view bytes) const {
    const std::string partial = name + ".new";
    HostDescriptor fd;
    for (int attempt = 0; attempt < 2 && !fd.is_open(); ++attempt) {
        fd.reset(openat(fd_.get(), partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!fd.is_open() && (errno != EEXIST || unlinkat(fd_.get(), partial.c_str(), 0) != 0)) {
            return false;  // one left by a writer of this name that died is removed once
        }
    }
    if (!fd.is_open()) {
        return false;
    }
    bool written = true;
    while (written && !bytes.empty()) {
        const ssize_t n = ::write(fd.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) {
            continue;
        }
        written = n > 0;
        errno = n == 0 ? EIO : errno;
        bytes.remove_prefix(written ? static_cast<size_t>(n) : 0);
    }
    fd.reset();
    if (written && renameat(fd_.get(), partial.c_str(), fd_.get(), name.c_str()) == 0) {
        return true;
    }
    const int error = errno;
    unlinkat(fd_.get(), partial.c_str(), 0);
    errno = error;
    return false;
}

std::optional<std::string> PrivateFolder::read_file(const std::string& name, size_t max_bytes) const {
    const HostDescriptor fd(openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info;
    if (!fd.is_open() || fstat(fd.get(), &info) != 0) {
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = EINVAL;
        return std::nullopt;
    }
    std::string bytes;
    char chunk[4096];
    while (bytes.size() < max_bytes) {
        const ssize_t n = ::read(fd.get(), chunk, std::min(sizeof chunk, max_bytes - bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0 ? std::optional(std::move(bytes)) : std::nullopt;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return bytes;
}

HostDescriptor PrivateFolder::open_lock(const std::string& name) const {
    // Made here, or opened as it is: a name taken or cleared in between is tried again.
    HostDescriptor lock;
    for (int attempt = 0; attempt < 3 && !lock.is_open(); ++attempt) {
        lock.reset(openat(fd_.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!lock.is_open() && errno == EEXIST) {
            lock.reset(openat(fd_.get(), name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        }
        if (!lock.is_open() && errno != ENOENT) {
            return lock;
        }
    }
    struct stat info;
    if (lock.is_open() && (fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode))) {
        lock.reset();
        errno = EPERM;
    }
    return lock;
}

bool PrivateFolder::remove(const std::string& name) const {
    return unlinkat(fd_.get(), name.c_str(), 0) == 0;
}

std::vector<std::string> PrivateFolder::names() const {
    std::vector<std::string> out;
    const int fd = fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0);
    DIR* entries = fd < 0 ? nullptr : fdopendir(fd);
    if (entries == nullptr) {
        if (fd >= 0) {
            close(fd);
        }
        return out;
    }
    rewinddir(entries);  // a duplicate shares its offset with the descriptor it copies
    while (const dirent* entry = readdir(entries)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") {
            out.emplace_back(name);
        }
    }
    closedir(entries);
    return out;
}

}  // namespace platform
