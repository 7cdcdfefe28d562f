/*
 * Wraps the platform's file-system calls, and most helpers expand their path first. Folder
 * listings read WIN32_FIND_DATAW through Search objects, which close their handle on every exit.
 * find_files collects a folder's subfolders while listing its files, and visits or descends into
 * them only after every file. Shell launches go through shell_open, which hands the started
 * process to a ShellProcess that either passes it to the caller or closes it. Folder creation
 * recurses to the top of the path before creating anything.
 */
#include "base/FileSystem.h"

#include <vector>

#include "base/Log.h"
#include "base/Path.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Time.h"
#include "platform/shell/Shell.h"

namespace skinner {

namespace {

constexpr DWORD directory_attribute = 0x10;

DateTime local_time_of(const FILETIME& utc) {
    FILETIME local;
    if (!FileTimeToLocalFileTime(&utc, &local)) {
        return DateTime();
    }
    return DateTime(local);
}

// A search handle closed on every way out.
class Search {
public:
    // Keeps a reference to the caller's record, so each next() overwrites the same data the caller
    // reads, and that record must outlive the search.
    Search(const std::u16string& pattern, WIN32_FIND_DATAW& data)
        : handle_(FindFirstFileW(expand_path(pattern).c_str(), &data)), data_(data) {}
    ~Search() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            FindClose(handle_);
        }
    }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

    bool found() const { return handle_ != INVALID_HANDLE_VALUE; }
    bool next() { return FindNextFileW(handle_, &data_) != FALSE; }

private:
    HANDLE handle_;
    WIN32_FIND_DATAW& data_;
};

bool is_dot_entry(const WCHAR* name) {
    std::u16string_view n(name);
    return n == u"." || n == u"..";
}

bool shell_open(const std::u16string& file, const std::u16string& parameters, ShellProcess* opener) {
    SHELLEXECUTEINFO info;
    // Asks for the started process's handle, which hProcess then carries for ShellProcess to watch
    // or close.
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = u"open";
    info.lpFile = file.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    BOOL ok = ShellExecuteEx(&info);
    // The handle goes to the caller, or is closed with this one when nobody watches.
    ShellProcess process(info.hProcess);
    if (opener) {
        *opener = std::move(process);
    }
    return ok != FALSE;
}

}  // namespace

FileInfo::FileInfo(const std::u16string& given) : path(given) {
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(expand_path(remove_trailing_separator(given)).c_str(), &data);
    if (search != INVALID_HANDLE_VALUE) {
        attributes = data.dwFileAttributes;
        // Only the low 32 bits are kept: a 5 GiB file reports 1 GiB.
        size = data.nFileSizeLow;
        creation = local_time_of(data.ftCreationTime);
        last_write = local_time_of(data.ftLastWriteTime);
        FindClose(search);
    }
    // Read after the search and any FindClose, so for a missing path it holds the search's failure
    // code.
    last_error = GetLastError();
}

bool delete_file(const std::u16string& path) {
    return DeleteFileW(expand_path(path).c_str()) != FALSE;
}

double disk_free_space(const std::u16string& path) {
    ULARGE_INTEGER free_to_caller{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER total_free{};
    // The path's own volume, not the root's: a folder may be another file system. A path not
    // made yet is asked through the nearest folder above it that exists.
    std::u16string folder = expand_path(path);
    // A one-character path, such as a lone separator, is kept whole so that trimming cannot leave
    // it empty and skip the loop.
    if (folder.size() > 1) folder = remove_trailing_separator(folder);
    for (; !folder.empty(); folder = get_parent_directory(folder)) {
        if (GetDiskFreeSpaceExW(folder.c_str(), &free_to_caller, &total, &total_free)) {
            return static_cast<double>(free_to_caller.QuadPart);
        }
    }
    return 0;
}

double disk_total_space(const std::u16string& path) {
    ULARGE_INTEGER free_to_caller{};
    ULARGE_INTEGER total{};
    ULARGE_INTEGER total_free{};
    // Unlike the free-space query, this does not climb to a parent: a path that does not exist yet
    // gives 0.
    if (!GetDiskFreeSpaceExW(expand_path(path).c_str(), &free_to_caller, &total, &total_free)) {
        return 0;
    }
    return static_cast<double>(total.QuadPart);
}

void make_directories(const std::u16string& path) {
    if (path.empty()) {
        return;
    }
    // Parents come first, so each CreateDirectoryW call finds its parent in place, and an empty
    // parent ends the recursion. A level that already exists just logs false.
    make_directories(get_parent_directory(path));
    std::u16string folder = remove_trailing_separator(path);
    bool made = CreateDirectoryW(folder.c_str(), nullptr) != FALSE;
    Log::instance() << u"CreateDirectoryW {" << folder << u"} result=" << made << u"\n";
}

void create_directories(const std::u16string& path) {
    make_directories(expand_path(path));
}

ShellProcess::~ShellProcess() {
    if (process_) {
        CloseHandle(process_);
    }
}

ShellProcess& ShellProcess::operator=(ShellProcess&& other) noexcept {
    // The check keeps a move into itself from closing the handle it holds.
    if (this != &other) {
        if (process_) {
            CloseHandle(process_);
        }
        process_ = std::exchange(other.process_, nullptr);
    }
    return *this;
}

bool ShellProcess::has_ended(DWORD& status) const {
    // A zero timeout only polls. While the process runs, or when there is no handle, this returns
    // false and leaves status untouched.
    return process_ && WaitForSingleObject(process_, 0) == WAIT_OBJECT_0 && GetExitCodeProcess(process_, &status);
}

bool execute_file(const std::u16string& file, const std::u16string& parameters, ShellProcess* opener) {
    std::u16string expanded = expand_path(file);
    Log::instance() << u"execute_file(" << expanded << u"} {" << parameters << u")\n";
    return shell_open(expanded, parameters, opener);
}

bool open_url(const std::u16string& url, ShellProcess* opener) {
    return shell_open(u"iexplore.exe", url, opener);
}

bool find_files(FileVisitor& visitor, const std::u16string& folder, const std::u16string& file_mask,
                const std::u16string& folder_mask, bool recursive) {
    // With one mask for both passes one search serves them: a folder of thousands is read once.
    const bool one_search = file_mask == folder_mask;
    std::vector<std::u16string> folders;
    // Both searches use this record in turn. The first Search's block ends, closing its handle,
    // before the second search opens.
    WIN32_FIND_DATAW data;
    {
        Search files(folder.empty() ? file_mask : join_path(folder, file_mask), data);
        for (bool more = files.found(); more; more = files.next()) {
            if (!(data.dwFileAttributes & directory_attribute)) {
                // A false from the visitor stops this folder at once, its subfolders included, and
                // the call still returns true.
                if (!visitor.on_file(join_path(folder, data.cFileName))) return true;
            } else if (one_search && !is_dot_entry(data.cFileName)) {
                folders.push_back(join_path(folder, data.cFileName));
            }
        }
    }
    if (!one_search) {
        Search found(folder.empty() ? folder_mask : join_path(folder, folder_mask), data);
        for (bool more = found.found(); more; more = found.next()) {
            if ((data.dwFileAttributes & directory_attribute) && !is_dot_entry(data.cFileName)) {
                folders.push_back(join_path(folder, data.cFileName));
            }
        }
    }
    // The folders after every file, each searched in turn when recursive.
    for (const std::u16string& full : folders) {
        if (!visitor.on_directory(full)) {
            return true;
        }
        if (recursive) {
            // The nested result is ignored: a false from the visitor inside a subfolder ends only
            // that subfolder's listing, and this loop goes on.
            find_files(visitor, full, file_mask, folder_mask, recursive);
        }
    }
    return true;
}

}  // namespace skinner
