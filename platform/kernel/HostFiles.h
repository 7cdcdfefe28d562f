#pragma once
// Host files for the platform's writers: every change the platform makes to the device's files
// on the host (a file opened for writing or made, removed, moved, a new folder, a file replaced
// whole, a lock, the clean-up of what dead writers left) is made here.
//
// Where a change lands is found by walking the device path one name at a time from the open
// folder it is served from (the device root's, opened once), each symbolic link's text read and
// walked in turn as the host reads it, never by a path's text: no length or ".." of a path, and
// no folder swapped for a link meanwhile, leads it elsewhere. Whether the folder reached lies
// among the device's files is judged on that open folder, and the change is then made relative to
// it, with no link followed at the final name where a name is made or written.
//
// A file is replaced whole by a new one made beside it and renamed over it, so that whoever
// looks, and a crash at any moment, finds the old file or the new one. The new file goes where
// the replaced one really lies (a symbolic link to it stays a link), is made only where nothing
// has its name (a link planted there is never written through) and takes the replaced file's
// owner, group and permission bits. A file or folder new to its folder takes the folder's owner
// and group (as root): what root makes in another user's tree stays that user's. As on the
// device, only a plain file that may be written is replaced.
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/kernel/DevicePath.h"

namespace platform {

// One open host file descriptor, closed when this goes: every descriptor of these files has
// one owner.
class HostDescriptor {
public:
    HostDescriptor() = default;
    explicit HostDescriptor(int fd) : fd_(fd) {}
    ~HostDescriptor() { reset(); }
    HostDescriptor(HostDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    HostDescriptor& operator=(HostDescriptor&& other) noexcept;
    HostDescriptor(const HostDescriptor&) = delete;
    HostDescriptor& operator=(const HostDescriptor&) = delete;

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    // Closes the one held (errno kept) and holds `fd` instead.
    void reset(int fd = -1);
    // Another descriptor of the same open file (closed, with errno, when none can be had).
    HostDescriptor duplicate() const;
    // Hands the descriptor to another owner (a DIR stream); -1 when none is held.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_ = -1;
};

// A plain file's whole content and what the host said of the file it was read from.
struct HostFileContent {
    bool exists = false;  // a missing file reads as empty
    std::string bytes;
    struct stat info {};
};

// The largest file read whole: far beyond any store the platform keeps, far below what a
// device's memory holds.
constexpr off_t max_whole_file_bytes = 64 * 1024 * 1024;

// Reads the plain file at `path` (its links followed) whole. Nullopt, with errno, when it cannot
// be read: EINVAL for no plain file, opened without waiting (a FIFO there never holds the
// reader); EFBIG for one larger than max_whole_file_bytes, which is never read into memory.
std::optional<HostFileContent> read_host_file(const std::string& path);

// What a change does with a symbolic link at the name itself: a write goes where it leads, while
// a removal, a rename or a new folder changes the name, the link itself.
enum class LinkAtName { followed, changed };

// A name where a change is made: the open folder it lies in, judged to lie among the device's
// files, and the name in it.
struct HostTarget {
    HostDescriptor folder;
    std::string name;  // empty: the folder itself (a path that names a folder)

    // What lies at the name, its own link not followed; false, with errno, when nothing does.
    bool stat(struct stat& info) const;
    // The same name, in another descriptor of the same folder.
    HostTarget duplicate() const;
};

// Where a change of `where` lands: the file the links at its end lead to (or, for a change of the
// name, the name itself), in the folder the walk reaches, which must lie among the device's files:
// below the device root, or, for a path served from the program's own folder, that folder's
// settings file itself. False, with errno: ELOOP when the links loop or are more than the host
// follows, EACCES when they lead out of the device's files (a final link or a linked folder
// alike), ENOENT or ENOTDIR when a folder on the way is missing.
bool find_change_target(const HostLocation& where, LinkAtName link, HostTarget& target);

// The folder `where` names, every link on the way and at its end followed, judged as
// find_change_target judges; false, with errno, as it fails.
bool find_change_folder(const HostLocation& where, HostDescriptor& folder);

// Makes the folders `where` names that are missing, each one judged and made in the folder it
// belongs in, with the owner and group of that folder (as root). False, with errno, as
// find_change_target fails or when a folder cannot be made.
bool make_change_folders(const HostLocation& where);

// Opens the plain file at the target with `flags` (O_WRONLY or O_RDWR), never through a link at
// its name and without waiting (a FIFO there never holds the opener), made when missing and
// `create`, new only when `exclusive` (EEXIST when a name is there). `made` tells whether it was
// made here; a file made takes the folder's owner and group. Closed, with errno, when it cannot
// be: ELOOP for a link at the name, EPERM for no plain file.
HostDescriptor open_file_at(const HostTarget& target, int flags, bool create, bool exclusive, bool& made);
// Removes the name (a link there is removed itself); false, with errno, when it cannot.
bool remove_file_at(const HostTarget& target);
// Makes a folder at the name, with the owner and group of the folder it is made in (as root);
// false, with errno, when it cannot.
bool make_folder_at(const HostTarget& target);
// Renames `from` to `to` in one step; without `replace` an existing `to` fails with EEXIST.
bool move_file(const HostTarget& from, const HostTarget& to, bool replace);
// Makes a change of the target folder's entries durable (a rename, a new name).
void sync_folder(const HostTarget& target);

// Whether the device would replace what lies at the target: true when nothing or a plain file
// that may be written has its name (its own name: a link there is no plain file); false, with
// errno, for a folder (EISDIR), a FIFO, socket, device node or link (EPERM) or a read-only file
// (EACCES: no owner's write bit, which stops root too, or not writable by this process; EROFS:
// on a read-only file system).
bool may_replace(const HostTarget& target);

// A lock that serialises the writers of all processes, a file beside what they change; the
// kernel lets it go when its holder dies.
class HostFileLock {
public:
    HostFileLock() = default;
    ~HostFileLock() = default;
    HostFileLock(const HostFileLock&) = delete;
    HostFileLock& operator=(const HostFileLock&) = delete;

    // Takes the lock file at `lock`, made when missing, waiting at most `wait` for another holder
    // (one stopped holds it for ever). Opened for writing, as a lock over a network file system
    // needs; what lies at the name is never followed (a link: ELOOP) and must be a plain file
    // (EPERM); only a lock made here takes the folder's owner, so that nothing planted there is
    // handed to anyone. False, with errno: EWOULDBLOCK when another holds it past the wait.
    bool take(const HostTarget& lock, std::chrono::milliseconds wait);
    bool held() const { return fd_.is_open(); }

private:
    HostDescriptor fd_;
};

// One file replaced whole. Its partial file lies beside the file it replaces under a short name
// of its own, locked while its writer lives; one not committed is removed when this goes.
class HostFileReplacement {
public:
    HostFileReplacement() = default;
    ~HostFileReplacement();
    HostFileReplacement(const HostFileReplacement&) = delete;
    HostFileReplacement& operator=(const HostFileReplacement&) = delete;

    // Makes the partial file for the file at `target` (as find_change_target gives it, the
    // links followed), after removing the partial files of writers that are gone from beside it.
    // False, with errno, when the file is a folder (EISDIR), not a plain file (EPERM: a link at
    // the name too, which is never followed here) or read-only (EACCES, EROFS), or when the
    // partial file cannot be made.
    bool open(HostTarget target);
    // The partial file, open for writing; -1 before a successful open and after commit.
    int fd() const { return fd_.get(); }
    // Writes all the bytes at the partial file's position; false, with errno, when it cannot.
    bool write(std::string_view bytes);
    // Puts the partial file in place once its bytes are on the disk, and the rename on the disk
    // too. False, with errno, when that fails (the partial file is then removed, the file kept).
    bool commit();

private:
    void discard();

    HostTarget target_;  // the file replaced, in the folder judged
    HostDescriptor fd_;
    std::string partial_;  // the partial file's name in the target's folder
};

// Removes the partial files that writers which are gone left in the folder `where` names (when
// it lies among the device's files), of this version (whose writer no longer holds its lock) and
// of earlier ones; when `beside_link_targets`, also from the folders of the files that the
// folder's symbolic links name, where those lie among the device's files. The host paths of the
// files removed.
std::vector<std::string> remove_dead_partial_files(const HostLocation& where, bool beside_link_targets);

// Removes the new files that earlier versions' writers made beside the file at `target` (its
// name, ".tmp." and six letters) and left when they died. Each was made only while its writer
// held the lock that guards the file: the caller holds it, so none is in use.
void remove_old_temporary_files(const HostTarget& target);

// A folder that this user alone may enter (the instances' runtime folder), held open: judged
// once on its descriptor, and every file made, replaced, locked or removed in it made relative
// to that descriptor, so that what anyone plants at the folder's name (a link, a folder of
// another's) is never written through.
class PrivateFolder {
public:
    PrivateFolder() = default;
    PrivateFolder(PrivateFolder&&) = default;
    PrivateFolder& operator=(PrivateFolder&&) = default;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    // Opens the folder `name` in the folder open as `parent` (whose host path is `parent_path`),
    // made private (0700) when missing. What stands at the name must be a folder of this user's
    // (the process's effective user) that neither group nor others may enter; a link there is
    // never followed. False, with errno, when it cannot be had; refused() tells whether something
    // stood there that is not such a folder.
    bool open(int parent, const std::string& parent_path, const std::string& name);
    // The same, in the folder found at `parent_path` (its links followed: the user's own setting).
    bool open(const std::string& parent_path, const std::string& name);
    // The folder `name` in this one, as open() judges it.
    bool open_folder(const std::string& name, PrivateFolder& folder) const;

    bool is_open() const { return fd_.is_open(); }
    bool refused() const { return refused_; }
    int fd() const { return fd_.get(); }
    // The host path it was judged at.
    const std::string& path() const { return path_; }

    // The path through which a socket named `name` in it is bound or reached: through the open
    // folder (/proc/self/fd), or where /proc is missing the path it was judged at.
    std::string socket_path(const std::string& name) const;
    // Replaces the file `name` whole: the bytes go to "<name>.new", made new, which is then
    // renamed over it. False, with errno, when that fails (nothing is left behind).
    bool write_file(const std::string& name, std::string_view bytes) const;
    // A plain file's bytes, at most `max_bytes`; nullopt, with errno, when it cannot be read
    // (EINVAL for no plain file: a link there is never followed).
    std::optional<std::string> read_file(const std::string& name, size_t max_bytes) const;
    // The lock file `name`, made when missing, open for reading and writing; what lies at the
    // name must be a plain file (EPERM), a link is never followed (ELOOP).
    HostDescriptor open_lock(const std::string& name) const;
    // Removes the name (a link there itself, never what it leads to).
    bool remove(const std::string& name) const;
    // The names of its entries.
    std::vector<std::string> names() const;

private:
    HostDescriptor fd_;
    std::string path_;
    bool refused_ = false;
};

}  // namespace platform
