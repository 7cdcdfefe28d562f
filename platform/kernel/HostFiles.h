#pragma once
// Host files for the platform's own writers: a file is replaced whole by a new one made beside
// it and renamed over it. The new file goes where the replaced one really lies (a symbolic link
// to it stays a link), is made only where nothing has its name (a link planted there is never
// written through) and takes the replaced file's permission bits.
#include <string>

namespace platform {

// The file the symbolic links at the end of `path` lead to, lexically cleaned: the path itself
// when it is no link or missing; empty when the links loop.
std::string final_host_path(const std::string& path);

// A new file opened for writing (O_CREAT | O_EXCL | O_NOFOLLOW): made only where no entry, not
// even a dangling link, has the name. It takes the permission bits of `model` (followed through
// its links) when that is a file, else a new file's usual ones. The descriptor, or -1 with errno.
int create_host_file_like(const std::string& path, const std::string& model);

// Gives the open file `fd` the permission bits of `model` (followed through its links) when
// that is a file; false, with errno, only when that fails.
bool take_mode_of(int fd, const std::string& model);

}  // namespace platform
