/*
 * Maps device paths onto host paths and back. A device path is split into components with '.' and
 * '..' resolved, then checked against mounts(); the first mount whose components lead the path
 * gives the host base, else the sandbox root does. Each remaining component is looked up on the
 * host, exactly and then ignoring case, until one is missing; that one and all after it are kept
 * as written. device_path_of runs the other way: it cleans the host path and tests it below each
 * mount, then below the root.
 */
#include "platform/kernel/DevicePath.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Unicode.h"

namespace platform {

namespace {

using Components = std::vector<std::u16string>;

bool is_separator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Splits and resolves '.' and '..'; false when '..' climbs above the root.
bool split_device_path(std::u16string_view path, Components& out) {
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && is_separator(path[i])) {
            ++i;
        }
        size_t start = i;
        while (i < path.size() && !is_separator(path[i])) {
            ++i;
        }
        std::u16string_view part = path.substr(start, i - start);
        // Empty parts come from leading or doubled separators, so "a" and "\\a" split alike; a
        // path without a leading separator counts from '\'.
        if (part.empty() || part == u".") {
            continue;
        }
        if (part == u"..") {
            // A '..' with nothing left to pop would climb above the base, so the whole path is
            // refused.
            if (out.empty()) {
                return false;
            }
            out.pop_back();
            continue;
        }
        out.emplace_back(part);
    }
    return true;
}

std::string join_host(const std::string& folder, const std::string& name) {
    // Without this, a folder of "/" would give "//name".
    if (!folder.empty() && folder.back() == '/') {
        return folder + name;
    }
    return folder + "/" + name;
}

// Lexical clean-up of an absolute host path: no '.', '..' or doubled '/'.
std::string clean_host_path(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t i = 0;
    while (i < path.size()) {
        while (i < path.size() && path[i] == '/') {
            ++i;
        }
        size_t start = i;
        while (i < path.size() && path[i] != '/') {
            ++i;
        }
        std::string_view part = path.substr(start, i - start);
        if (part.empty() || part == ".") {
            continue;
        }
        if (part == "..") {
            // Unlike split_device_path, a '..' above the host's '/' is dropped, since '/' has no
            // parent.
            if (!parts.empty()) {
                parts.pop_back();
            }
            continue;
        }
        parts.push_back(part);
    }
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    // When every part cancels out, the result is "/" rather than an empty string.
    return out.empty() ? "/" : out;
}

// The rest of `path` below `folder`, when it lies there ("" for the folder itself).
bool below(const std::string& path, const std::string& folder, std::string& rest) {
    // Every cleaned absolute path lies below "/"; substr(1) drops the leading slash, so "/a/b"
    // gives "a/b".
    if (folder == "/") {
        rest = path.substr(1);
        return true;
    }
    if (path == folder) {
        rest.clear();
        return true;
    }
    // The '/' check keeps "/data2" from counting as below "/data".
    if (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 && path[folder.size()] == '/') {
        rest = path.substr(folder.size() + 1);
        return true;
    }
    return false;
}

std::string sandbox_root() {
    const std::string& root = device_profile().root;
    return root.empty() ? std::string("/") : clean_host_path(root);
}

std::string program_folder() {
    const std::string& exe = program_host_path();
    size_t slash = exe.rfind('/');
    // A slash at index 0, as in "/prog", or no slash at all gives "/", so the folder is never
    // empty.
    return slash == 0 || slash == std::string::npos ? std::string("/") : exe.substr(0, slash);
}

std::u16string program_title() {
    const std::string& exe = program_host_path();
    // With no slash, rfind gives npos and npos + 1 wraps to 0, taking the whole string;
    // "/opt/app/Editor.bin" gives "Editor".
    std::string name = exe.substr(exe.rfind('/') + 1);
    size_t dot = name.rfind('.');
    // The dot > 0 test keeps a name such as ".app" whole instead of emptying it.
    if (dot != std::string::npos && dot > 0) {
        name.resize(dot);
    }
    return utf16_from_host_name(name);
}

// A device folder served from a host folder other than the root's own tree.
struct Mount {
    Components device;
    std::string host;
    HostLocation::Served served;
};

std::vector<Mount> mounts() {
    std::vector<Mount> list;
    // With no root, only '\Temp' is mounted.
    if (device_profile().root.empty()) {
        list.push_back({{u"Temp"}, clean_host_path(host_temp_folder()), HostLocation::Served::temp_folder});
        return list;
    }
    std::string rest;
    std::string folder = program_folder();
    // A program folder inside the root is already reachable through the root's own tree, so it is
    // mounted only from outside.
    if (!below(folder, sandbox_root(), rest)) {
        list.push_back({{u"Program Files", program_title()}, folder, HostLocation::Served::program_folder});
    }
    return list;
}

bool starts_with_components(const Components& path, const Components& prefix) {
    if (path.size() < prefix.size()) {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i) {
        // Mount names match regardless of case, so "\temp\x" lands in the '\Temp' mount.
        if (!equal_ignoring_case(path[i], prefix[i])) {
            return false;
        }
    }
    return true;
}

// The entry of `folder` whose name equals `name` regardless of case; empty when none. Each
// entry's own text is compared, so names that differ in a byte never meet.
std::string find_ignoring_case(const std::string& folder, const std::u16string& name) {
    DIR* dir = opendir(folder.c_str());
    if (!dir) {
        return {};
    }
    std::string found;
    // The first entry in readdir order wins when several names differ only in case; a folder that
    // cannot be opened reads as no match.
    while (dirent* entry = readdir(dir)) {
        if (equal_ignoring_case(utf16_from_host_name(entry->d_name), name)) {
            found = entry->d_name;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

const std::string& program_host_path() {
    static const std::string path = [] {
        std::string buffer(4096, '\0');
        // readlink writes no terminator; a result filling the whole buffer may be cut short, so it
        // falls back to "/" along with a failure.
        ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n <= 0 || static_cast<size_t>(n) >= buffer.size()) {
            return std::string("/");
        }
        buffer.resize(static_cast<size_t>(n));
        return clean_host_path(buffer);
    }();
    return path;
}

std::string host_temp_folder() {
    const char* tmp = std::getenv("TMPDIR");
    // TMPDIR is taken only when it is absolute; a relative or empty value gives "/tmp".
    return tmp && *tmp == '/' ? std::string(tmp) : std::string("/tmp");
}

bool host_location_of(std::u16string_view device_path, HostLocation& location) {
    if (device_path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return false;
    }
    for (char16_t c : device_path) {
        // A NUL, '*' or '?' anywhere is refused before any splitting.
        if (c == 0 || c == u'*' || c == u'?') {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
    }
    Components parts;
    if (!split_device_path(device_path, parts)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    HostLocation found;
    found.base = sandbox_root();
    size_t first = 0;
    // Only the first matching mount is used. With the Temp mount, "\Temp\a.txt" gives base = the
    // temporary folder, first = 1 and names = ["a.txt"]; with no match, from stays Served::root.
    for (const Mount& mount : mounts()) {
        if (starts_with_components(parts, mount.device)) {
            found.base = mount.host;
            found.from = mount.served;
            first = mount.device.size();
            break;
        }
    }
    std::string current = found.base;
    bool exists = true;
    for (size_t i = first; i < parts.size(); ++i) {
        std::string name;
        if (!host_name_from_utf16(parts[i], name)) {
            SetLastError(ERROR_INVALID_NAME);
            return false;
        }
        struct stat info;
        // lstat does not follow a link, so a link at the name counts as present. Once a component
        // is missing, exists stays false and nothing below it is looked up again.
        if (exists && lstat(join_host(current, name).c_str(), &info) != 0) {
            std::string real = find_ignoring_case(current, parts[i]);
            if (real.empty()) {
                exists = false;
            } else {
                name = std::move(real);
            }
        }
        current = join_host(current, name);
        found.names.push_back(std::move(name));
    }
    location = std::move(found);
    return true;
}

bool host_path_of(std::u16string_view device_path, std::string& host_path) {
    HostLocation location;
    if (!host_location_of(device_path, location)) {
        return false;
    }
    host_path = host_path_of(location);
    return true;
}

std::string host_path_of(const HostLocation& location) {
    std::string path = location.base;
    for (const std::string& name : location.names) {
        path = join_host(path, name);
    }
    return path;
}

std::vector<std::string> host_names_of(std::string_view host_path) {
    std::vector<std::string> names;
    size_t start = 0;
    // The loop runs one step past the end, so the last name is taken; slash > start skips empty
    // pieces, so "a//b/" gives ["a", "b"].
    while (start <= host_path.size()) {
        const size_t slash = std::min(host_path.find('/', start), host_path.size());
        if (slash > start) {
            names.emplace_back(host_path.substr(start, slash - start));
        }
        start = slash + 1;
    }
    return names;
}

HostLocation host_location_of_host_path(std::string_view host_path) {
    const std::string path = clean_host_path(host_path);
    HostLocation location;
    std::string rest;
    std::string root = sandbox_root();
    if (below(path, root, rest)) {
        location.base = std::move(root);
    } else {
        location.base = std::string(1, '/');
        rest = path.substr(1);
    }
    location.names = host_names_of(rest);
    return location;
}

std::string device_root_host_path() {
    return sandbox_root();
}

bool device_path_of(std::string_view host_path, std::u16string& device_path) {
    // Only absolute host paths map; a relative one is refused.
    if (host_path.empty() || host_path[0] != '/') {
        return false;
    }
    std::string path = clean_host_path(host_path);
    std::u16string prefix;
    std::string rest;
    bool found = false;
    // Mounts come before the root test: with no sandbox the root is "/", which holds every path,
    // so without this order "/tmp/x" would map to "\tmp\x" rather than "\Temp\x".
    for (const Mount& mount : mounts()) {
        if (below(path, mount.host, rest)) {
            for (const std::u16string& part : mount.device) {
                prefix += u'\\';
                prefix += part;
            }
            found = true;
            break;
        }
    }
    if (!found && !below(path, sandbox_root(), rest)) {
        return false;
    }
    std::u16string out = prefix;
    // The mount's own folder gives just its prefix, such as "\Temp"; the root itself, with no
    // prefix and no rest, gives "\".
    if (!rest.empty() || out.empty()) {
        out += u'\\';
    }
    // Host names are decoded to UTF-16 and each '/' becomes '\'.
    for (char16_t c : utf16_from_host_name(rest)) {
        out += c == u'/' ? u'\\' : c;
    }
    device_path = std::move(out);
    return true;
}

}  // namespace platform
