/*
 * Implements File over one platform handle. The constructor maps an open mode to access and
 * creation flags, opens the expanded path with read sharing and a random-access hint, and in
 * append mode moves to the end. Every stream call first checks the handle and returns 0 or false
 * when the file is closed or the platform call fails, so callers never see error codes.
 * replacing() and commit() leave the creation and final placement of the handle to platform
 * helpers.
 */
#include "base/File.h"

#include "base/Path.h"
#include "platform/kernel/Files.h"

namespace skinner {

namespace {

constexpr DWORD open_flags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS;

}  // namespace

File::File(const std::u16string& path, int open_mode) {
    DWORD access = GENERIC_READ | GENERIC_WRITE;
    // Any mode not matched below, read_write included, keeps read and write access with
    // OPEN_ALWAYS.
    DWORD creation = OPEN_ALWAYS;
    if (open_mode == read_existing) {
        access = GENERIC_READ;
        creation = OPEN_EXISTING;
    } else if (open_mode == create_always) {
        access = GENERIC_WRITE;
        creation = CREATE_ALWAYS;
    } else if (open_mode == append) {
        access = GENERIC_WRITE;
    } else if (open_mode == create_new) {
        access = GENERIC_WRITE;
        creation = CREATE_NEW;
    }
    std::u16string expanded = expand_path(path);
    handle_ = CreateFileW(expanded.c_str(), access, FILE_SHARE_READ, nullptr, creation, open_flags, nullptr);
    if (open_mode == append && handle_ != INVALID_HANDLE_VALUE) {
        // The error is cleared first so that GetLastError afterwards reflects only this move. If
        // the move fails, the file is closed rather than left writing at offset 0.
        SetLastError(ERROR_SUCCESS);
        SetFilePointer(handle_, 0, nullptr, FILE_END);
        if (GetLastError() != ERROR_SUCCESS) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
}

std::unique_ptr<File> File::replacing(const std::u16string& path) {
    return std::unique_ptr<File>(new File(platform::create_replacement(expand_path(path).c_str())));
}

File::~File() {
    if (handle_ != INVALID_HANDLE_VALUE) {
        CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
    }
}

uint32_t File::read(void* buffer, uint32_t n) {
    if (n == 0 || !is_open()) {
        return 0;
    }
    DWORD done = 0;
    return ReadFile(handle_, buffer, n, &done, nullptr) ? done : 0;
}

uint32_t File::write(const void* data, uint32_t n) {
    if (n == 0 || !is_open()) {
        return 0;
    }
    DWORD done = 0;
    return WriteFile(handle_, data, n, &done, nullptr) ? done : 0;
}

uint32_t File::skip(int32_t n) {
    if (n == 0 || !is_open()) {
        return 0;
    }
    DWORD before = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    if (before == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    DWORD after = SetFilePointer(handle_, n, nullptr, FILE_CURRENT);
    if (after == INVALID_SET_FILE_POINTER) {
        return 0;
    }
    // This is an unsigned difference: from position 100, n = 5 gives 5, while n = -30 gives 70 -
    // 100, which wraps to 4294967266.
    return after - before;
}

bool File::is_open() const {
    return handle_ != INVALID_HANDLE_VALUE;
}

uint32_t File::size() const {
    if (!is_open()) {
        return 0;
    }
    DWORD size = GetFileSize(handle_, nullptr);
    // INVALID_FILE_SIZE reads as empty. The high part is never asked for, so only the low 32 bits
    // come back.
    return size == INVALID_FILE_SIZE ? 0 : size;
}

bool File::seek(uint32_t position) {
    if (!is_open()) {
        return false;
    }
    return SetFilePointer(handle_, static_cast<LONG>(position), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER;
}

uint32_t File::position() const {
    if (!is_open()) {
        return 0;
    }
    DWORD position = SetFilePointer(handle_, 0, nullptr, FILE_CURRENT);
    return position == INVALID_SET_FILE_POINTER ? 0 : position;
}

bool File::flush() {
    return is_open() && FlushFileBuffers(handle_);
}

bool File::commit() {
    return is_open() && platform::commit_replacement(handle_);
}

}  // namespace skinner
