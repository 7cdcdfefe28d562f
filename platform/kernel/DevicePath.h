#pragma once
// Device paths onto host paths, the one place that knows how the device's file system
// lies on Linux. With VANTREL_ROOT set, '\' is that folder; without it '\' is the host's
// '/' and '\Temp' the host's temporary folder. When the program file lies outside the
// sandbox, its folder appears as '\Program Files\<program title>'.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Where a device path lies on the host: the folder it is served from and the host names below
// that folder, each found as host_path_of finds it.
struct HostLocation {
    enum class Served {
        root,            // the device root's own tree
        program_folder,  // the program's folder, served as '\Program Files\<program title>' from outside the root
        temp_folder,     // the host's temporary folder, '\Temp' without a sandbox
    };
    std::string base;
    std::vector<std::string> names;
    Served from = Served::root;
};

// Device path to host path: '\' and '/' both separate, '.' and '..' are resolved and
// '..' above '\' is refused (ERROR_ACCESS_DENIED); a path without a leading separator
// counts from '\' (the device has no current folder). Each component that exists is
// found case-insensitively when the exact name is missing; missing components are kept
// as written (so new files get the caller's spelling). Names map to host bytes and back
// losslessly (utf16_from_host_name); a component no host name decodes to is refused
// (ERROR_INVALID_NAME). False sets the last error.
bool host_path_of(std::u16string_view device_path, std::string& host_path);
// The same, as the folder it is served from and the names below it.
bool host_location_of(std::u16string_view device_path, HostLocation& location);
// An absolute host path as a location: below the device root when it lies there lexically,
// else below the host's '/'.
HostLocation host_location_of_host_path(std::string_view host_path);
// The host path of a location: its names joined below its folder.
std::string host_path_of(const HostLocation& location);
// The names between the '/' of a host path's text (no empty one).
std::vector<std::string> host_names_of(std::string_view host_path);
// The host folder standing for '\' (the host's '/' without a sandbox).
std::string device_root_host_path();

// Host path (absolute) to device path; false when it lies outside the device's files.
bool device_path_of(std::string_view host_path, std::u16string& device_path);

// The host's own folders behind the device: the program file, the temporary folder.
const std::string& program_host_path();
std::string host_temp_folder();

}  // namespace platform
