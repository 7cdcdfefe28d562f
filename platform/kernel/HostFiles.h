#pragma once
// Host files for the platform's own writers (the ringtone, the settings, the registry): a file
// is replaced whole by a new one made beside it and renamed over it, so that whoever looks, and
// a crash at any moment, finds the old file or the new one. The new file goes where the replaced
// one really lies (a symbolic link to it stays a link), is made only where nothing has its name
// (a link planted there is never written through) and takes the replaced file's owner, group
// and permission bits; a file new to its folder takes the folder's owner and group (as root).
// As on the device, only a plain file that may be written is replaced. This module owns every
// file they write: the check that a write stays among the device's files, the partial files,
// the locks that serialise writers, and the clean-up of what dead writers left.
#include <sys/stat.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

private:
    int fd_ = -1;
};

// A plain file's whole content and what the host said of the file it was read from.
struct HostFileContent {
    bool exists = false;  // a missing file reads as empty
    std::string bytes;
    struct stat info {};
};

// Reads the plain file at `path` (its links followed) whole. Nullopt, with errno, when it cannot
// be read: EINVAL for no plain file, opened without waiting (a FIFO there never holds the
// reader).
std::optional<HostFileContent> read_host_file(const std::string& path);

// The file the symbolic links at the end of `path` lead to, in the folder the host really finds
// (that folder's own links followed; the path lexically cleaned when the folder is missing);
// empty when the links loop. A link's text counts from the folder the link really lies in, so a
// ".." in it is the real folder's parent, as the host itself reads it.
std::string final_host_path(const std::string& path);

// What a change does with a symbolic link at the name itself: a write goes where it leads, while
// a removal, a rename or a new folder changes the name, the link itself.
enum class LinkAtName { followed, changed };

// Where a change of the host file `path` lands: the file the links at its end lead to (or, for
// a change of the name, the name itself), in the real folder the links on the way lead to
// (final_host_path), which must lie among the device's files. False, with errno, when the links
// loop (ELOOP) or lead out of the device's files, by a final link or a linked folder alike
// (EACCES).
bool device_write_target(const std::string& path, std::string& file, LinkAtName link = LinkAtName::followed);

// The folder that holds a host file ("/" for a file at the top).
std::string host_folder_of(const std::string& file);
// Makes a change of the entries of the folder that holds `file` durable (a rename, a new name).
void sync_folder_of(const std::string& file);

// Gives the open file `fd`, made new as `file`, the owner and group of the folder that holds
// it when its owner is another and the process may give them (as root): a file root makes in another
// user's folder would shut that user out of every later change.
void give_folders_owner(int fd, const std::string& file);

// Whether the device would replace `file`: true when nothing or a plain file that may be
// written has its name (its own name: a link there is no plain file); false, with errno, for a
// folder (EISDIR), a FIFO, socket, device node or link (EPERM) or a read-only file (EACCES: no
// owner's write bit, which stops root too, or not writable by this process).
bool may_replace(const std::string& file);

// A lock that serialises the writers of all processes, a file beside what they change; the
// kernel lets it go when its holder dies.
class HostFileLock {
public:
    HostFileLock() = default;
    ~HostFileLock() = default;
    HostFileLock(const HostFileLock&) = delete;
    HostFileLock& operator=(const HostFileLock&) = delete;

    // Takes the lock file `path`, made when missing, waiting at most `wait` for another holder
    // (one stopped holds it for ever). What lies at the name is never followed (a link: ELOOP)
    // and must be a plain file (EPERM); only a lock made here takes the folder's owner, so that
    // nothing planted there is handed to anyone. False, with errno: EWOULDBLOCK when another
    // holds it past the wait.
    bool take(const std::string& path, std::chrono::milliseconds wait);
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

    // Makes the partial file for `file`, a path as final_host_path gives it (the caller has
    // followed the links and judged where they lead), after removing the partial files of
    // writers that are gone from beside it. False, with errno, when the file is a folder
    // (EISDIR), not a plain file (EPERM: a link at the name too, which is never followed here)
    // or read-only (EACCES: no owner's write bit, or not writable by this process), or when
    // the partial file cannot be made.
    bool open(const std::string& file);
    // The partial file, open for writing; -1 before a successful open.
    int fd() const { return fd_.get(); }
    // Writes all the bytes at the partial file's position; false, with errno, when it cannot.
    bool write(std::string_view bytes);
    // The file replaced.
    const std::string& file() const { return file_; }
    // Puts the partial file in place once its bytes are on the disk, and the rename on the disk
    // too. False, with errno, when that fails (the partial file is then removed, the file kept).
    bool commit();

private:
    void discard();

    HostDescriptor folder_;  // where the file lies, opened once it was judged
    HostDescriptor fd_;
    std::string file_;
    std::string name_;     // the file's own name in folder_
    std::string partial_;  // the partial file's name in folder_
};

// Removes from `folder` the partial files that writers which are gone left there, of this
// version (whose writer no longer holds its lock) and of earlier ones; when
// `beside_link_targets`, also from the folders, among the device's files, of the files that the
// folder's symbolic links name. The host paths of the files removed.
std::vector<std::string> remove_dead_partial_files(const std::string& folder, bool beside_link_targets);

// Removes the new files that earlier versions' writers made beside `file` (its name, ".tmp." and
// six letters) and left when they died. Each was made only while its writer held the lock that
// guards `file`: the caller holds it, so none is in use.
void remove_old_temporary_files(const std::string& file);

}  // namespace platform

// ---- A private folder of this user's ----------------------------------------------------------

namespace platform {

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
