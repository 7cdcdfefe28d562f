#include "platform/kernel/HostFiles.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <deque>
#include <mutex>
#include <random>
#include <string_view>
#include <thread>
#include <utility>

#include "platform/kernel/Signals.h"

namespace platform {

namespace {

// As many links as the host itself follows before it gives up.
constexpr int max_links = 40;
// Folders above a folder looked at when judging where it lies: far more than any tree has, a
// bound on one made only to be deep.
constexpr int max_levels = 1 << 16;

// The one file of the program's own folder the device may change while that folder lies outside
// the root.
constexpr const char* program_settings_file = "Settings.ini";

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

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

HostDescriptor duplicate_of(int fd) {
    return HostDescriptor(fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

// A folder by its host path, its links followed: where a walk starts.
HostDescriptor open_folder_at_path(const std::string& path) {
    return HostDescriptor(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The folder standing for '\', opened once: a link or another folder put at its path later
// changes nothing of where the device's files lie. Opened again only for another root, or once
// the folder held is gone.
HostDescriptor device_root_folder() {
    static std::mutex lock;
    static std::string opened_path;
    static HostDescriptor* opened = new HostDescriptor;  // used until exit
    std::lock_guard guard(lock);
    const std::string path = device_root_host_path();
    struct stat info;
    if (path != opened_path || !opened->is_open() || fstat(opened->get(), &info) != 0 || info.st_nlink == 0) {
        *opened = open_folder_at_path(path);
        opened_path = opened->is_open() ? path : std::string();
    }
    return opened->duplicate();
}

// Whether the open folder `folder` is the one `top` describes or lies below it, judged by the
// folders the host finds above it, not by any path's text.
bool lies_below(int folder, const struct stat& top) {
    HostDescriptor at = duplicate_of(folder);
    for (int level = 0; at.is_open() && level < max_levels; ++level) {
        struct stat here;
        if (fstat(at.get(), &here) != 0) {
            return false;
        }
        if (same_file(here, top)) {
            return true;
        }
        HostDescriptor up(openat(at.get(), "..", O_PATH | O_DIRECTORY | O_CLOEXEC));
        struct stat above;
        if (!up.is_open() || fstat(up.get(), &above) != 0 || same_file(above, here)) {
            return false;  // the host's own top reached
        }
        at = std::move(up);
    }
    return false;
}

// The program's own folder: a file of it is the device's to change only for the settings.
bool is_program_settings_file(const HostLocation& where, int folder, const std::string& name) {
    if (where.from != HostLocation::Served::program_folder || strcasecmp(name.c_str(), program_settings_file) != 0) {
        return false;
    }
    const HostDescriptor program = open_folder_at_path(where.base);
    struct stat expected;
    struct stat reached;
    return program.is_open() && fstat(program.get(), &expected) == 0 && fstat(folder, &reached) == 0 &&
           same_file(expected, reached);
}

// Whether a change at `name` in the open folder `folder`, reached from `where`, lies among the
// device's files; false, with errno EACCES, when not.
bool among_device_files(const HostLocation& where, int folder, const std::string& name) {
    if (device_root_host_path() == "/") {
        return true;  // the device is the whole host
    }
    const HostDescriptor root = device_root_folder();
    struct stat top;
    if ((root.is_open() && fstat(root.get(), &top) == 0 && lies_below(folder, top)) ||
        is_program_settings_file(where, folder, name)) {
        return true;
    }
    errno = EACCES;
    return false;
}

// The text of the link `name` in `folder`, whole; false, with errno, when it is none (EINVAL) or
// cannot be read.
bool read_link(int folder, const std::string& name, std::string& text) {
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
        if (n < 0) {
            return false;
        }
        if (static_cast<size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<size_t>(n));
            text = std::move(buffer);
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Puts the names of a path's text before those still to walk.
void push_names(std::deque<std::string>& todo, std::string_view text) {
    const std::vector<std::string> names = host_names_of(text);
    todo.insert(todo.begin(), names.begin(), names.end());
}

// One walk of names from an open folder, as the host walks a path, one name and one link at a
// time: a link's text counts from the folder the link lies in (from the host's '/' when it is
// absolute), and ".." is the real folder's parent.
class Walk {
public:
    Walk(HostDescriptor start, std::deque<std::string> names) : at_(std::move(start)), todo_(std::move(names)) {}

    // Walks every name; the folder reached and the last name (empty when the path names a folder,
    // every name then walked as one). A link at the last name is followed when `link` says so.
    bool run(LinkAtName link, bool to_folder, HostTarget& reached) {
        if (!at_.is_open()) {
            return false;
        }
        while (!todo_.empty()) {
            std::string name = std::move(todo_.front());
            todo_.pop_front();
            if (name == ".") {
                continue;
            }
            if (todo_.empty() && !to_folder && name != "..") {
                if (link == LinkAtName::followed) {
                    if (follow(name)) {
                        continue;
                    }
                    if (errno != EINVAL && errno != ENOENT) {
                        return false;  // ELOOP, or a link unreadable
                    }
                }
                reached.folder = std::move(at_);
                reached.name = std::move(name);
                return true;
            }
            HostDescriptor next(openat(at_.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (next.is_open()) {
                at_ = std::move(next);
                continue;
            }
            if (errno != ENOTDIR && errno != ELOOP) {
                return false;
            }
            if (!follow(name)) {
                errno = errno == EINVAL ? ENOTDIR : errno;  // a file on the way
                return false;
            }
        }
        reached.folder = std::move(at_);
        reached.name.clear();
        return true;
    }

private:
    // When `name` is a link, puts its text's names in its place; false, with errno, when it is
    // none (EINVAL), missing (ENOENT), or one link too many (ELOOP).
    bool follow(const std::string& name) {
        std::string text;
        if (!read_link(at_.get(), name, text)) {
            return false;
        }
        if (++links_ > max_links || text.empty()) {
            errno = text.empty() ? ENOENT : ELOOP;
            return false;
        }
        if (text.front() == '/') {
            at_ = open_folder_at_path("/");
        }
        push_names(todo_, text);
        return true;
    }

    HostDescriptor at_;
    std::deque<std::string> todo_;
    int links_ = 0;
};

// Where the walk of `where` starts.
HostDescriptor start_of(const HostLocation& where) {
    return where.from == HostLocation::Served::root && where.base == device_root_host_path() ? device_root_folder()
                                                                                              : open_folder_at_path(where.base);
}

// A folder reached by a walk, opened so that its entries may be read and its changes synced
// where the process may read it; the walk's own descriptor where not.
HostDescriptor readable(HostDescriptor folder) {
    HostDescriptor open(openat(folder.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return open.is_open() ? std::move(open) : std::move(folder);
}

bool find_target(const HostLocation& where, LinkAtName link, bool to_folder, HostTarget& target) {
    HostTarget reached;
    Walk walk(start_of(where), std::deque<std::string>(where.names.begin(), where.names.end()));
    if (!walk.run(link, to_folder, reached) || !among_device_files(where, reached.folder.get(), reached.name)) {
        return false;
    }
    reached.folder = readable(std::move(reached.folder));
    target = std::move(reached);
    return true;
}

// Gives the open file `fd` the owner and group of the folder `folder` when its owner is another
// and the process may give them (as root).
void give_owner_of(int fd, int folder) {
    struct stat made;
    struct stat holder;
    if (fstat(fd, &made) == 0 && fstat(folder, &holder) == 0 && made.st_uid != holder.st_uid) {
        (void)!fchown(fd, holder.st_uid, holder.st_gid);
    }
}

// may_replace, with what lies at the name; `existed` tells whether anything does.
bool replaceable(const HostTarget& target, struct stat& info, bool& existed) {
    if (target.name.empty()) {
        existed = true;
        errno = EISDIR;
        return false;
    }
    existed = target.stat(info);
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
    if (!(info.st_mode & S_IWUSR)) {
        errno = EACCES;
        return false;
    }
    if (faccessat(target.folder.get(), target.name.c_str(), W_OK, AT_EACCESS) != 0) {
        errno = errno == EROFS ? EROFS : EACCES;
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

// Writes all the bytes at the file's position; false, with errno, when it cannot.
bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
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

// Appends what `fd` holds from its position, up to its end or `limit` bytes in all; false, with
// errno, when a read fails.
bool read_up_to(int fd, size_t limit, std::string& bytes) {
    char chunk[65536];
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd, chunk, std::min(sizeof chunk, limit - bytes.size()));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return n == 0;
        }
        bytes.append(chunk, static_cast<size_t>(n));
    }
    return true;
}

// Removes one partial file when no living writer holds its lock; a name made anew meanwhile is
// left alone.
bool remove_if_dead(int folder, const char* name) {
    const HostDescriptor fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat held;
    struct stat named;
    const bool dead = fd.is_open() && fstat(fd.get(), &held) == 0 && S_ISREG(held.st_mode) &&
                      flock(fd.get(), LOCK_EX | LOCK_NB) == 0 && fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                      same_file(named, held);
    return dead && unlinkat(folder, name, 0) == 0;
}

// Calls `visit(folder's descriptor, entry)` for every entry of the open folder `folder`.
template <class Visit>
void for_each_entry(int folder, Visit visit) {
    HostDescriptor fd = duplicate_of(folder);
    DIR* entries = fd.is_open() ? fdopendir(fd.get()) : nullptr;
    if (entries == nullptr) {
        return;
    }
    fd.release();        // closedir closes it
    rewinddir(entries);  // a duplicate shares its offset with the descriptor it copies
    while (const dirent* entry = readdir(entries)) {
        visit(dirfd(entries), *entry);
    }
    closedir(entries);
}

// The host path of an open folder, as the host tells it; empty where it cannot.
std::string host_path_of_folder(int folder) {
    std::string text;
    if (!read_link(AT_FDCWD, "/proc/self/fd/" + std::to_string(folder), text) || text.empty() || text.front() != '/') {
        return {};
    }
    return text;
}

// Removes the partial files that writers which are gone left in the open folder `folder`; the
// host paths of those removed (their names alone where the folder's path cannot be told).
void remove_dead_partial_files_in(int folder, std::vector<std::string>& removed) {
    std::optional<std::string> prefix;  // asked of the host only once a file is removed
    for_each_entry(folder, [&](int fd, const dirent& entry) {
        if (is_partial_name(entry.d_name) && remove_if_dead(fd, entry.d_name)) {
            if (!prefix) {
                const std::string path = host_path_of_folder(folder);
                prefix = path.empty() ? std::string() : path == "/" ? std::string("/") : path + "/";
            }
            removed.push_back(*prefix + entry.d_name);
        }
    });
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

HostDescriptor HostDescriptor::duplicate() const {
    return duplicate_of(fd_);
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
    if (content.info.st_size > max_whole_file_bytes) {
        errno = EFBIG;
        return std::nullopt;
    }
    content.exists = true;
    content.bytes.reserve(static_cast<size_t>(content.info.st_size));
    if (!read_up_to(fd.get(), static_cast<size_t>(max_whole_file_bytes) + 1, content.bytes)) {
        return std::nullopt;
    }
    // A file that grows while it is read stops at the bound too.
    if (content.bytes.size() > static_cast<size_t>(max_whole_file_bytes)) {
        errno = EFBIG;
        return std::nullopt;
    }
    return content;
}

bool HostTarget::stat(struct stat& info) const {
    return fstatat(folder.get(), name.empty() ? "." : name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

HostTarget HostTarget::duplicate() const {
    return HostTarget{folder.duplicate(), name};
}

bool find_change_target(const HostLocation& where, LinkAtName link, HostTarget& target) {
    return find_target(where, link, false, target);
}

bool find_change_folder(const HostLocation& where, HostDescriptor& folder) {
    HostTarget target;
    if (!find_target(where, LinkAtName::followed, true, target)) {
        return false;
    }
    folder = std::move(target.folder);
    return true;
}

bool make_change_folders(const HostLocation& where) {
    HostDescriptor there;
    if (find_change_folder(where, there)) {
        return true;  // the usual case: one walk
    }
    HostLocation upto = where;
    upto.names.clear();
    for (const std::string& name : where.names) {
        upto.names.push_back(name);
        HostTarget target;
        struct stat info;
        if (!find_change_target(upto, LinkAtName::followed, target)) {
            return false;
        }
        if (target.name.empty() || (target.stat(info) && S_ISDIR(info.st_mode))) {
            continue;
        }
        if (!make_folder_at(target) && errno != EEXIST) {
            return false;
        }
    }
    return true;
}

HostDescriptor open_file_at(const HostTarget& target, int flags, bool create, bool exclusive, bool& made) {
    made = false;
    if (target.name.empty()) {
        errno = EISDIR;
        return HostDescriptor();
    }
    catch_file_size_signal();
    // What is no plain file at the name is never opened: a device node may act on an open.
    struct stat before;
    if (target.stat(before) && !S_ISREG(before.st_mode)) {
        errno = S_ISLNK(before.st_mode) ? ELOOP : EPERM;
        return HostDescriptor();
    }
    const int open_flags = flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    // Opened without making first, so that the made file alone takes the folder's owner; a
    // name taken or cleared in between is tried again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        HostDescriptor fd;
        if (!exclusive) {
            fd.reset(openat(target.folder.get(), target.name.c_str(), open_flags));
            if (!fd.is_open() && (errno != ENOENT || !create)) {
                return HostDescriptor();
            }
        }
        if (!fd.is_open()) {
            fd.reset(openat(target.folder.get(), target.name.c_str(), open_flags | O_CREAT | O_EXCL, 0666));
            if (!fd.is_open() && (errno != EEXIST || exclusive)) {
                return HostDescriptor();
            }
            made = fd.is_open();
        }
        if (!fd.is_open()) {
            continue;
        }
        struct stat info;
        if (fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
            errno = EPERM;
            return HostDescriptor();
        }
        if (made) {
            give_owner_of(fd.get(), target.folder.get());
        }
        fcntl(fd.get(), F_SETFL, fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
        return fd;
    }
    return HostDescriptor();
}

bool remove_file_at(const HostTarget& target) {
    if (target.name.empty()) {
        errno = EISDIR;
        return false;
    }
    return unlinkat(target.folder.get(), target.name.c_str(), 0) == 0;
}

bool make_folder_at(const HostTarget& target) {
    if (target.name.empty()) {
        errno = EEXIST;
        return false;
    }
    if (mkdirat(target.folder.get(), target.name.c_str(), 0777) != 0) {
        return false;
    }
    const HostDescriptor made(openat(target.folder.get(), target.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (made.is_open()) {
        give_owner_of(made.get(), target.folder.get());
    }
    return true;
}

bool move_file(const HostTarget& from, const HostTarget& to, bool replace) {
    if (from.name.empty() || to.name.empty()) {
        errno = EISDIR;
        return false;
    }
    return renameat2(from.folder.get(), from.name.c_str(), to.folder.get(), to.name.c_str(),
                     replace ? 0 : RENAME_NOREPLACE) == 0;
}

void sync_folder(const HostTarget& target) {
    fsync(target.folder.get());
}

bool may_replace(const HostTarget& target) {
    struct stat info;
    bool existed = false;
    return replaceable(target, info, existed);
}

bool HostFileLock::take(const HostTarget& lock_at, std::chrono::milliseconds wait) {
    fd_.reset();
    bool made = false;
    HostDescriptor lock = open_file_at(lock_at, O_RDWR, true, false, made);
    if (!lock.is_open()) {
        return false;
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
        unlinkat(target_.folder.get(), partial_.c_str(), 0);
    }
    fd_.reset();
    partial_.clear();
    errno = error;
}

bool HostFileReplacement::open(HostTarget target) {
    catch_file_size_signal();
    discard();
    // Every step after this one is taken in the folder judged, whatever takes its name later.
    target_ = std::move(target);
    struct stat replaced;
    bool existed = false;
    if (!target_.folder.is_open() || !replaceable(target_, replaced, existed)) {
        return false;
    }
    const int folder = target_.folder.get();
    std::vector<std::string> removed;
    remove_dead_partial_files_in(folder, removed);
    // Another name is tried only while the one drawn is taken, or was cleared before its lock.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string partial = std::string(partial_prefix) + random_letters(partial_letters);
        // Made private: it takes the mode of the file it becomes only once it is that file's
        // owner's, and never more (a private file's content is readable by no one between).
        HostDescriptor fd(openat(folder, partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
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
        if (fstat(fd.get(), &held) != 0 || fstatat(folder, partial.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !same_file(held, named)) {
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
    return write_all(fd_.get(), bytes);
}

bool HostFileReplacement::commit() {
    if (!fd_.is_open()) {
        errno = EBADF;
        return false;
    }
    struct stat replaced;
    bool existed = false;
    const int folder = target_.folder.get();
    // Checked again: something else may have taken the name since the partial file was made.
    if (fsync(fd_.get()) != 0 || !replaceable(target_, replaced, existed) ||
        renameat(folder, partial_.c_str(), folder, target_.name.c_str()) != 0) {
        discard();
        return false;
    }
    partial_.clear();
    fd_.reset();
    fsync(folder);
    return true;
}

std::vector<std::string> remove_dead_partial_files(const HostLocation& where, bool beside_link_targets) {
    std::vector<std::string> removed;
    HostDescriptor folder;
    if (!find_change_folder(where, folder)) {
        return removed;
    }
    remove_dead_partial_files_in(folder.get(), removed);
    if (!beside_link_targets) {
        return removed;
    }
    // The folders, among the device's files, of the files the folder's links name: a killed
    // writer's partial file lies beside the file it replaced.
    std::vector<HostDescriptor> targets;
    std::vector<struct stat> seen(1);
    if (fstat(folder.get(), &seen[0]) != 0) {
        return removed;
    }
    for_each_entry(folder.get(), [&](int at, const dirent& entry) {
        struct stat info;
        const bool link = entry.d_type == DT_LNK ||
                          (entry.d_type == DT_UNKNOWN && fstatat(at, entry.d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISLNK(info.st_mode));
        if (!link) {
            return;
        }
        HostTarget reached;
        Walk walk(duplicate_of(at), std::deque<std::string>{entry.d_name});
        if (!walk.run(LinkAtName::followed, false, reached) ||
            !among_device_files(where, reached.folder.get(), reached.name)) {
            return;
        }
        HostDescriptor other = readable(std::move(reached.folder));
        struct stat identity;
        if (fstat(other.get(), &identity) != 0 ||
            std::any_of(seen.begin(), seen.end(), [&](const struct stat& s) { return same_file(s, identity); })) {
            return;
        }
        seen.push_back(identity);
        targets.push_back(std::move(other));
    });
    for (const HostDescriptor& other : targets) {
        remove_dead_partial_files_in(other.get(), removed);
    }
    return removed;
}

void remove_old_temporary_files(const HostTarget& target) {
    const std::string prefix = target.name + ".tmp.";
    for_each_entry(target.folder.get(), [&](int fd, const dirent& entry) {
        const std::string_view name = entry.d_name;
        if (name.size() == prefix.size() + 6 && name.starts_with(prefix)) {
            unlinkat(fd, entry.d_name, 0);
        }
    });
}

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
    const bool written = write_all(fd.get(), bytes);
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
    if (!read_up_to(fd.get(), max_bytes, bytes)) {
        return std::nullopt;
    }
    return bytes;
}

HostDescriptor PrivateFolder::open_lock(const std::string& name) const {
    bool made = false;
    return open_file_at(HostTarget{fd_.duplicate(), name}, O_RDWR, true, false, made);
}

bool PrivateFolder::remove(const std::string& name) const {
    return unlinkat(fd_.get(), name.c_str(), 0) == 0;
}

std::vector<std::string> PrivateFolder::names() const {
    std::vector<std::string> out;
    for_each_entry(fd_.get(), [&](int, const dirent& entry) {
        const std::string_view name = entry.d_name;
        if (name != "." && name != "..") {
            out.emplace_back(name);
        }
    });
    return out;
}

}  // namespace platform
