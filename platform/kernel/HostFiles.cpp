#include "platform/kernel/HostFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace platform {

namespace {

// As many links as the host itself follows before it gives up.
constexpr int max_links = 40;

}  // namespace

std::string final_host_path(const std::string& path) {
    std::filesystem::path at = path;
    for (int hop = 0; hop <= max_links; ++hop) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error))) {
            return at.lexically_normal().string();
        }
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) {
            return at.lexically_normal().string();
        }
        at = next.is_absolute() ? next : at.parent_path() / next;
    }
    return {};
}

int create_host_file_like(const std::string& path, const std::string& model) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return -1;
    }
    if (!take_mode_of(fd, model)) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        errno = error;
        return -1;
    }
    return fd;
}

bool take_mode_of(int fd, const std::string& model) {
    struct stat info;
    return stat(model.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || fchmod(fd, info.st_mode & 07777) == 0;
}

}  // namespace platform
