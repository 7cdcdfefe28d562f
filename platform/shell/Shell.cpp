/*
 * Maps special-folder numbers to device paths and opens files or web addresses with xdg-open.
 * SHGetSpecialFolderPath uses the sandbox's fixed device folders when the device profile has a
 * root, and otherwise uses host XDG folders converted back to device paths. ShellExecuteEx checks
 * the request and turns the file into a host path, or for the browser takes the address from the
 * parameters. It then spawns xdg-open and returns a ProcessObject. A detached thread reaps the
 * child and stores its exit code in that object, where handle waits and GetExitCodeProcess read it
 * under its lock.
 */
#include "platform/shell/Shell.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/Unicode.h"

extern char** environ;

namespace {

// Sets the thread's last error and returns false, so each failure path is a single return; false
// converts to FALSE for the BOOL callers.
bool fail(DWORD error) {
    SetLastError(error);
    return false;
}

std::string home_folder() {
    const char* home = std::getenv("HOME");
    // Only an absolute HOME counts; an unset, empty or relative value falls back to the root
    // folder.
    return home && *home == '/' ? std::string(home) : std::string("/");
}

std::string data_home() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Same rule as the home folder: a relative XDG_DATA_HOME is ignored, so with HOME=/home/u the
    // result is /home/u/.local/share.
    return data && *data == '/' ? std::string(data) : home_folder() + "/.local/share";
}

// XDG_DOCUMENTS_DIR from the environment or from the user-dirs file, else the home folder.
std::string documents_folder() {
    if (const char* documents = std::getenv("XDG_DOCUMENTS_DIR"); documents && *documents == '/') {
        return documents;
    }
    const char* config = std::getenv("XDG_CONFIG_HOME");
    std::string dirs = (config && *config == '/' ? std::string(config) : home_folder() + "/.config") + "/user-dirs.dirs";
    std::ifstream in(dirs);
    std::string line;
    const std::string key = "XDG_DOCUMENTS_DIR=\"";
    while (std::getline(in, line)) {
        // Only lines of the exact form XDG_DOCUMENTS_DIR="..." are used. The prefix test also
        // rejects an empty line before back() is reached.
        if (line.compare(0, key.size(), key) != 0 || line.back() != '"') {
            continue;
        }
        // Strips the key and the closing quote: XDG_DOCUMENTS_DIR="$HOME/Docs" gives $HOME/Docs.
        std::string value = line.substr(key.size(), line.size() - key.size() - 1);
        if (value.compare(0, 5, "$HOME") == 0) {
            // With HOME=/home/u, $HOME/Docs becomes /home/u/Docs. Any other leading variable stays
            // literal and then fails the absolute-path test below.
            value = home_folder() + value.substr(5);
        }
        struct stat info;
        // An entry is taken only if it names an existing directory; otherwise later lines are
        // tried, and finally the home folder.
        if (!value.empty() && value[0] == '/' && stat(value.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return value;
        }
    }
    return home_folder();
}

// Device paths used in the sandbox. An unknown CSIDL gives nullptr, which the caller turns into
// ERROR_INVALID_PARAMETER.
const char16_t* sandbox_folder(int csidl) {
    switch (csidl) {
    case CSIDL_PERSONAL:
        return u"\\My Documents";
    case CSIDL_WINDOWS:
        return u"\\Windows";
    case CSIDL_STARTUP:
        return u"\\Windows\\StartUp";
    case CSIDL_PROGRAMS:
        return u"\\Windows\\Start Menu\\Programs";
    case CSIDL_STARTMENU:
        return u"\\Windows\\Start Menu";
    case CSIDL_PROGRAM_FILES:
        return u"\\Program Files";
    default:
        return nullptr;
    }
}

// Host counterparts of the sandbox folders, all but documents under the data home's vantrel
// folder; an empty string marks an unsupported CSIDL.
std::string host_folder(int csidl) {
    switch (csidl) {
    case CSIDL_PERSONAL:
        return documents_folder();
    case CSIDL_WINDOWS:
        return data_home() + "/vantrel/Windows";
    case CSIDL_STARTUP:
        return data_home() + "/vantrel/Startup";
    case CSIDL_PROGRAMS:
        return data_home() + "/vantrel/Programs";
    case CSIDL_STARTMENU:
        return data_home() + "/vantrel/Start Menu";
    case CSIDL_PROGRAM_FILES:
        return data_home() + "/vantrel/Program Files";
    default:
        return {};
    }
}

// The opener child: reaped by its own thread as soon as it ends, so no zombie is left
// whether or not anyone keeps the handle.
class ProcessObject : public platform::KernelObject {
public:
    // The predicate form rechecks done, so a spurious wakeup does not end the wait early. A child
    // that ended before the wait began returns WAIT_OBJECT_0 at once.
    DWORD wait(DWORD milliseconds) override {
        std::unique_lock guard(lock);
        auto ended = [this] { return done; };
        if (milliseconds == INFINITE) {
            changed.wait(guard, ended);
        } else if (!changed.wait_for(guard, std::chrono::milliseconds(milliseconds), ended)) {
            return WAIT_TIMEOUT;
        }
        return WAIT_OBJECT_0;
    }

    // Called by the reaping thread; notify_all wakes every thread waiting on the handle.
    void mark_ended(DWORD code) {
        std::lock_guard guard(lock);
        done = true;
        exit_code = code;
        changed.notify_all();
    }

    DWORD exit_status() {
        std::lock_guard guard(lock);
        // Reports STILL_ACTIVE until the reaper has recorded the code.
        return done ? exit_code : STILL_ACTIVE;
    }

private:
    std::mutex lock;
    std::condition_variable changed;
    bool done = false;
    DWORD exit_code = STILL_ACTIVE;
};

// A process ended by a signal has the status a shell gives it.
DWORD exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return static_cast<DWORD>(WEXITSTATUS(status));
    }
    // For example, SIGKILL (9) gives 137; a status that is neither an exit nor a signal reports 1.
    return WIFSIGNALED(status) ? static_cast<DWORD>(128 + WTERMSIG(status)) : 1;
}

bool spawn_opener(const std::string& argument, std::shared_ptr<ProcessObject> process) {
    const char* program = "xdg-open";
    char* argv[] = {const_cast<char*>(program), const_cast<char*>(argument.c_str()), nullptr};
    pid_t pid = 0;
    // posix_spawnp searches PATH for xdg-open. A nonzero return means it could not be started,
    // which the caller reports as no association.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    // The thread holds its own reference to the process object, so the object outlives a closed
    // handle until the child is reaped.
    std::thread([pid, process = std::move(process)] {
        int status = 0;
        pid_t waited = 0;
        // Retries only when interrupted by a signal; any other waitpid failure records exit code
        // 1.
        while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
        }
        process->mark_ended(waited == pid ? exit_code_of(status) : 1);
    }).detach();
    return true;
}

bool is_browser(std::u16string_view file) {
    // Either separator is accepted, so both a full path and a bare name match on their last
    // component, compared case-insensitively.
    size_t separator = file.find_last_of(u"\\/");
    std::u16string_view name = separator == std::u16string_view::npos ? file : file.substr(separator + 1);
    return platform::equal_ignoring_case(name, u"iexplore.exe");
}

}  // namespace

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int csidl, BOOL create) {
    // Creating the folder is not supported, so create=TRUE is rejected up front.
    if (!path || create) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    std::u16string folder;
    // A non-empty device profile root selects the sandbox's fixed folders; otherwise the host
    // folder must have a device path, or the call fails with ERROR_PATH_NOT_FOUND.
    if (!platform::device_profile().root.empty()) {
        const char16_t* device = sandbox_folder(csidl);
        if (!device) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        folder = device;
    } else {
        std::string host = host_folder(csidl);
        if (host.empty()) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        if (!platform::device_path_of(host, folder)) {
            return fail(ERROR_PATH_NOT_FOUND);
        }
    }
    // The buffer holds MAX_PATH characters including the terminator, so a folder of MAX_PATH
    // characters or more is refused before copying.
    if (folder.size() >= MAX_PATH) {
        return fail(ERROR_INSUFFICIENT_BUFFER);
    }
    folder.copy(path, folder.size());
    path[folder.size()] = 0;
    return TRUE;
}

BOOL ShellExecuteEx(SHELLEXECUTEINFO* info) {
    // Accepts only the open verb, no working directory, and no mask bits beyond
    // SEE_MASK_NOCLOSEPROCESS.
    if (!info || info->cbSize != sizeof(SHELLEXECUTEINFO) || !info->lpFile ||
        (info->lpVerb && std::u16string_view(info->lpVerb) != u"open") || (info->fMask & ~SEE_MASK_NOCLOSEPROCESS) ||
        info->lpDirectory) {
        return fail(ERROR_INVALID_PARAMETER);
    }
    // Cleared first, so every failure leaves hProcess null.
    info->hProcess = nullptr;
    std::u16string_view parameters = info->lpParameters ? info->lpParameters : u"";
    std::string argument;
    if (is_browser(info->lpFile)) {
        if (parameters.empty()) {
            return fail(ERROR_INVALID_PARAMETER);
        }
        // The browser's address goes to xdg-open unchanged apart from the UTF-8 conversion.
        argument = platform::utf8_from_utf16(parameters);
    } else {
        if (!parameters.empty()) {
            return fail(ERROR_NOT_SUPPORTED);  // documents take no command line here
        }
        struct stat status;
        if (!platform::host_path_of(info->lpFile, argument)) {
            // No error is set here; the call returns FALSE directly.
            return FALSE;
        }
        // A missing file fails here, before the opener starts, rather than later through the
        // opener's exit status.
        if (stat(argument.c_str(), &status) != 0) {
            return fail(ERROR_FILE_NOT_FOUND);
        }
    }
    auto process = std::make_shared<ProcessObject>();
    if (!spawn_opener(argument, process)) {
        return fail(ERROR_NO_ASSOCIATION);  // the desktop has no opener (xdg-open)
    }
    // Without the flag, the reaper thread holds the only reference, so the child is still reaped.
    if (info->fMask & SEE_MASK_NOCLOSEPROCESS) {
        info->hProcess = platform::insert_handle(std::move(process));
    }
    info->hInstApp = reinterpret_cast<HINSTANCE>(intptr_t(33));  // above 32: success
    return TRUE;
}

BOOL GetExitCodeProcess(HANDLE process, DWORD* exit_code) {
    // A handle that is not a ProcessObject yields null and counts as invalid, as does a null
    // exit_code pointer.
    std::shared_ptr<ProcessObject> object = platform::find_handle_as<ProcessObject>(process);
    if (!object || !exit_code) {
        return fail(ERROR_INVALID_HANDLE);
    }
    *exit_code = object->exit_status();
    return TRUE;
}
