/*
 * Lets instances of the program on one device list and reach each other's top-level windows.
 * publish_windows writes this process's windows as text lines to windows-<pid> in the instance
 * folder. The first time, it also starts a listener thread on socket-<pid>. Other processes read
 * those files in remote_windows and find_remote_window, and send_request connects to the socket.
 * Each connection carries one fixed-size Request, optional payload bytes for WM_COPYDATA, and one
 * fixed-size Reply. The owning process id always comes from process_of_window on the handle. At
 * exit an atexit hook removes this process's files.
 */
#include "platform/window/Remote.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <thread>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/window/WindowManager.h"
#include "platform/window/WindowTable.h"

namespace platform {

namespace {

// serve checks the magic and closes, without a reply, any connection whose first bytes lack it.
constexpr uint32_t request_magic = 0x56574D31;  // "VWM1"
constexpr uint32_t kind_copydata = 1;
constexpr uint32_t kind_foreground = 2;
// A command line is far shorter; anything larger from another process is refused.
constexpr uint32_t max_copydata_bytes = 64 * 1024;
// The sender waits far longer for the reply than the listener waits for request bytes, because the
// reply comes only after the window has handled the message.
constexpr int reply_timeout_ms = 20000;
constexpr int request_timeout_ms = 2000;
// Counted as 1 ms sleeps in remove_published_files, so about one second.
constexpr int reply_wait_at_exit_ms = 1000;
// A list of windows is far shorter; anything larger is no list of ours.
constexpr size_t max_windows_file_bytes = 1 << 20;

// Sent as raw bytes. The explicit fields make 4+4+8+8+8+4+4 = 40 bytes with no hidden padding, so
// both ends agree on the layout.
struct Request {
    uint32_t magic = request_magic;
    uint32_t kind = 0;
    uint64_t window = 0;
    uint64_t wparam = 0;
    uint64_t data_word = 0;
    uint32_t byte_count = 0;
    uint32_t reserved = 0;
};

// 8+4+4 = 16 bytes. All zeros, which is the default, means refused.
struct Reply {
    int64_t result = 0;
    uint32_t delivered = 0;
    uint32_t reserved = 0;
};

std::mutex publish_lock;
std::atomic<int> replies_owed{0};  // requests read whose reply is not yet written
bool listener_started = false;   // publish_lock
PrivateFolder published_folder;  // publish_lock: where this process's files are

// 32-bit hash of the device root that names the per-device subfolder.
uint32_t fnv1a(const std::string& text) {
    uint32_t h = 2166136261u;
    for (unsigned char c : text) {
        h = (h ^ c) * 16777619u;
    }
    return h;
}

// Says once for each path that what stands there is refused: the instances then do without it.
void tell_refused(const PrivateFolder& folder) {
    static std::mutex told_lock;
    static auto* told = new std::set<std::string>;  // told_lock
    std::lock_guard guard(told_lock);
    // insert().second is true only the first time a path is seen, so the message is printed once
    // per path.
    if (told->insert(folder.path()).second) {
        std::fprintf(stderr, "platform: instance folder %s refused: a link, or not this user's alone\n",
                     folder.path().c_str());
    }
}

// The private folder `name` in `parent`, said when refused.
bool open_private_folder(PrivateFolder& folder, const std::string& parent, const std::string& name) {
    if (folder.open(parent, name)) {
        return true;
    }
    if (folder.refused()) {
        tell_refused(folder);
    }
    return false;
}

// For example, u"Hi" gives "00480069". The empty string is written as "-" so each line keeps four
// space-separated fields for sscanf.
std::string hex_utf16(const std::u16string& text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (char16_t c : text) {
        for (int shift = 12; shift >= 0; shift -= 4) {
            out.push_back(digits[(c >> shift) & 0xF]);
        }
    }
    return out.empty() ? "-" : out;
}

std::u16string unhex_utf16(const std::string& text) {
    std::u16string out;
    if (text == "-") {
        return out;
    }
    // Reads four digits at a time, and 1 to 3 leftover characters are ignored.
    for (size_t i = 0; i + 4 <= text.size(); i += 4) {
        out.push_back(static_cast<char16_t>(std::strtoul(text.substr(i, 4).c_str(), nullptr, 16)));
    }
    return out;
}

// Signal 0 sends nothing. EPERM means the process exists but belongs to another user.
bool process_alive(pid_t pid) {
    return kill(pid, 0) == 0 || errno == EPERM;
}

std::string windows_file(pid_t pid) {
    return "windows-" + std::to_string(pid);
}

std::string socket_file(pid_t pid) {
    return "socket-" + std::to_string(pid);
}

// Polls before each read, so the timeout applies to each chunk rather than the whole read. End of
// stream or an error gives false.
bool read_all(int fd, void* buffer, size_t size, int timeout_ms) {
    auto* p = static_cast<char*>(buffer);
    while (size > 0) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, timeout_ms) <= 0) {
            return false;
        }
        ssize_t n = read(fd, p, size);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool write_all(int fd, const void* buffer, size_t size) {
    const auto* p = static_cast<const char*>(buffer);
    while (size > 0) {
        // MSG_NOSIGNAL makes a peer that has closed give EPIPE instead of raising SIGPIPE in this
        // process.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A window handle given by another process: only a top-level window of ours counts.
bool local_top_level(HWND window) {
    WindowTable& t = window_table();
    // The table lock is held while the handle is looked up and checked.
    std::lock_guard guard(t.lock);
    WindowData* w = find_window(window);
    return w && !w->is_child() && !w->destroying;
}

// One request from another instance. WM_COPYDATA from outside is checked before the window
// sees it: only data word 0 (the command line hand-over), a bounded size, whole UTF-16 units.
Reply handle_request(int fd, const Request& request) {
    Reply reply;
    std::vector<char> bytes;
    if (request.kind == kind_copydata) {
        // An oversized payload is not read. serve still writes the zero reply and closes.
        if (request.byte_count > max_copydata_bytes) {
            return reply;
        }
        bytes.resize(request.byte_count);
        if (!bytes.empty() && !read_all(fd, bytes.data(), bytes.size(), request_timeout_ms)) {
            return reply;
        }
    }
    HWND window = reinterpret_cast<HWND>(static_cast<uintptr_t>(request.window));
    if (!local_top_level(window)) {
        return reply;
    }
    if (request.kind == kind_copydata) {
        if (request.data_word != 0) {
            return reply;
        }
        COPYDATASTRUCT data;
        data.dwData = 0;
        // For example, a byte count of 7 gives cbData 6.
        data.cbData = request.byte_count & ~1u;  // an odd trailing byte is no character
        // bytes lives until this function returns, after SendMessageW is done with it.
        data.lpData = data.cbData ? bytes.data() : nullptr;
        // Runs on the listener thread. The window's result goes back in the reply.
        reply.result = SendMessageW(window, WM_COPYDATA, static_cast<WPARAM>(request.wparam),
                                    reinterpret_cast<LPARAM>(&data));
        reply.delivered = 1;
    } else if (request.kind == kind_foreground) {
        reply.result = SetForegroundWindow(window);
        reply.delivered = 1;
    }
    return reply;
}

// Serves one connection at a time on its own thread. accept errors other than EINTR and
// ECONNABORTED end the thread. A short header or wrong magic closes the connection with no reply.
void serve(int listener) {
    for (;;) {
        int fd = accept(listener, nullptr, nullptr);
        if (fd < 0) {
            if (errno == EINTR || errno == ECONNABORTED) {
                continue;
            }
            return;
        }
        Request request;
        if (read_all(fd, &request, sizeof request, request_timeout_ms) && request.magic == request_magic) {
            // The count covers both handling and writing, so remove_published_files at exit waits
            // until the reply has gone out.
            ++replies_owed;
            Reply reply = handle_request(fd, request);
            write_all(fd, &reply, sizeof reply);
            --replies_owed;
        }
        close(fd);
    }
}

void remove_published_files() {
    // A window that ends the process as it handles a request (a hand-over saying "quit") has
    // still to answer its sender: the process waits for that reply, but not for ever.
    for (int waited = 0; replies_owed.load() > 0 && waited < reply_wait_at_exit_ms; ++waited) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Taken so the files are not removed while publish_windows is writing them.
    std::lock_guard guard(publish_lock);
    if (published_folder.is_open()) {
        published_folder.remove(windows_file(getpid()));
        published_folder.remove(socket_file(getpid()));
    }
}

bool fill_socket_address(sockaddr_un& address, const std::string& path) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // Needs room for the terminating NUL, which the memcpy copies along.
    if (path.size() >= sizeof address.sun_path) {
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Starts the listener the first time this process has windows to show to others; bound through
// the open folder.
void start_listener(const PrivateFolder& folder) {
    const std::string name = socket_file(getpid());
    const std::string path = folder.path() + "/" + name;
    sockaddr_un address;
    // The bound address comes from folder.socket_path. path is used only in messages.
    if (!fill_socket_address(address, folder.socket_path(name))) {
        std::fprintf(stderr, "platform: instance socket path too long: %s\n", path.c_str());
        return;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return;
    }
    // bind fails on an existing path, so a leftover socket file of this name is removed first.
    folder.remove(name);
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
        std::fprintf(stderr, "platform: instance socket %s: %s\n", path.c_str(), std::strerror(errno));
        close(fd);
        return;
    }
    // The hook and the serving thread are set up only after bind and listen succeed.
    std::atexit(remove_published_files);
    std::thread(serve, fd).detach();
}

struct RemoteProcessWindows {
    pid_t pid = 0;
    std::vector<RemoteWindow> windows;
};

std::vector<RemoteWindow> read_windows_file(const PrivateFolder& folder, pid_t pid) {
    std::vector<RemoteWindow> out;
    // The read is capped at max_windows_file_bytes. There is no value when the file is absent or
    // unreadable.
    const std::optional<std::string> lines = folder.read_file(windows_file(pid), max_windows_file_bytes);
    if (!lines) {
        return out;
    }
    // On the last line find returns npos and min clamps it to the size. For "a\nb" the lines span
    // 0–1 and 2–3.
    for (size_t start = 0, end = 0; start < lines->size(); start = end + 1) {
        end = std::min(lines->find('\n', start), lines->size());
        const std::string line = lines->substr(start, end - start);
        char cls[4096];
        char text[4096];
        unsigned long long handle = 0;
        unsigned long long parent = 0;
        // Lines that do not give all four fields are skipped.
        if (std::sscanf(line.c_str(), "%llx %llx %4095s %4095s", &handle, &parent, cls, text) == 4) {
            RemoteWindow w;
            w.handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(handle));
            w.parent = reinterpret_cast<HWND>(static_cast<uintptr_t>(parent));
            w.class_name = unhex_utf16(cls);
            w.text = unhex_utf16(text);
            out.push_back(std::move(w));
        }
    }
    return out;
}

// Sends one request to the process that owns the window, through the open folder; false when
// it cannot be reached.
bool send_request(HWND window, const Request& request, const void* bytes, Reply* reply) {
    const PrivateFolder folder = instance_folder();
    pid_t pid = static_cast<pid_t>(process_of_window(window));
    sockaddr_un address;
    if (!folder.is_open() || !fill_socket_address(address, folder.socket_path(socket_file(pid)))) {
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    // The steps run in order and stop at the first failure. The payload is written only when
    // byte_count is nonzero, and the reply is awaited for up to reply_timeout_ms.
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              write_all(fd, &request, sizeof request) &&
              (request.byte_count == 0 || write_all(fd, bytes, request.byte_count)) &&
              read_all(fd, reply, sizeof *reply, reply_timeout_ms);
    close(fd);
    return ok;
}

}  // namespace

PrivateFolder instance_folder() {
    PrivateFolder base;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // The runtime folder is tried first. When it is unset, empty or cannot be opened, a per-uid
    // folder under TMPDIR or /tmp is used.
    if (!runtime || !*runtime || !open_private_folder(base, runtime, "vantrel")) {
        // Anyone may take this name first: what is not this user's alone is refused.
        const char* tmp = std::getenv("TMPDIR");
        if (!open_private_folder(base, tmp && *tmp ? tmp : "/tmp", "vantrel-" + std::to_string(getuid()))) {
            return {};
        }
    }
    // Instances see each other only on the same device: one subfolder per device root.
    const std::string& root = device_profile().root;
    char name[32];
    // An empty root gives device-00000000. Otherwise it is the hash as eight hex digits.
    std::snprintf(name, sizeof name, "device-%08x", root.empty() ? 0u : fnv1a(root));
    PrivateFolder folder;
    // A failure that is not a refusal returns the unopened folder without a message.
    if (!base.open_folder(name, folder) && folder.refused()) {
        tell_refused(folder);
    }
    return folder;
}

bool is_remote_window(HWND window) {
    DWORD pid = process_of_window(window);
    // Process id 0 belongs to no process, and this process's own id means the window is local.
    return window && pid != 0 && pid != static_cast<DWORD>(getpid());
}

std::vector<RemoteWindow> remote_windows() {
    std::vector<RemoteWindow> all;
    const PrivateFolder folder = instance_folder();
    if (!folder.is_open()) {
        return all;
    }
    std::vector<pid_t> pids;
    for (const std::string& name : folder.names()) {
        if (name.starts_with("windows-")) {
            // atoi parses the text after the eight-character "windows-" prefix. A non-numeric
            // suffix gives 0 and is skipped.
            pid_t pid = static_cast<pid_t>(std::atoi(name.c_str() + 8));
            if (pid > 0 && pid != getpid()) {
                pids.push_back(pid);
            }
        }
    }
    // Sorting by process id gives the same process order on every call.
    std::sort(pids.begin(), pids.end());
    for (pid_t pid : pids) {
        if (!process_alive(pid)) {
            // Left behind by an instance that died: nobody answers there.
            folder.remove(windows_file(pid));
            folder.remove(socket_file(pid));
            continue;
        }
        for (RemoteWindow& w : read_windows_file(folder, pid)) {
            // Only entries whose handle names this process are kept, so a file cannot claim
            // another process's windows.
            if (process_of_window(w.handle) == static_cast<DWORD>(pid)) {
                all.push_back(std::move(w));
            }
        }
    }
    return all;
}

bool find_remote_window(HWND window, RemoteWindow* out) {
    if (!is_remote_window(window)) {
        return false;
    }
    const PrivateFolder folder = instance_folder();
    pid_t pid = static_cast<pid_t>(process_of_window(window));
    // A dead process is not looked up, even if its file remains.
    if (!folder.is_open() || !process_alive(pid)) {
        return false;
    }
    for (RemoteWindow& w : read_windows_file(folder, pid)) {
        if (w.handle == window) {
            *out = std::move(w);
            return true;
        }
    }
    return false;
}

bool remote_window_exists(HWND window) {
    RemoteWindow w;
    return find_remote_window(window, &w);
}

LRESULT remote_send_message(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_COPYDATA || !lParam) {
        std::fprintf(stderr, "platform: message %u cannot be sent to another process\n", message);
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // The sender applies the receiver's size cap too, and a nonzero size needs data.
    if (data->cbData > max_copydata_bytes || (data->cbData && !data->lpData)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    Request request;
    request.kind = kind_copydata;
    request.window = reinterpret_cast<uintptr_t>(window);
    request.wparam = wParam;
    request.data_word = data->dwData;
    request.byte_count = data->cbData;
    Reply reply;
    if (!send_request(window, request, data->lpData, &reply)) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return 0;
    }
    // This is the receiving window's result, or 0 when the receiver refused the request.
    return static_cast<LRESULT>(reply.result);
}

bool remote_set_foreground(HWND window) {
    Request request;
    request.kind = kind_foreground;
    request.window = reinterpret_cast<uintptr_t>(window);
    Reply reply;
    // delivered is 0 when the receiver refused, for example because the handle is not one of its
    // top-level windows.
    if (!send_request(window, request, nullptr, &reply) || !reply.delivered) {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return false;
    }
    return reply.result != 0;
}

// The lines are built under the window-table lock and written under publish_lock, so the two locks
// are never held together.
void publish_windows() {
    std::string lines;
    {
        WindowTable& t = window_table();
        std::lock_guard guard(t.lock);
        // Follows z_order, so readers get this process's windows in Z order.
        for (HWND h : t.z_order) {
            WindowData* w = find_window(h);
            if (!w || w->destroying) {
                continue;
            }
            char head[64];
            std::snprintf(head, sizeof head, "%llx %llx ",
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w->handle)),
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(w->parent)));
            lines += head + hex_utf16(w->class_name) + " " + hex_utf16(w->text) + "\n";
        }
    }
    std::lock_guard guard(publish_lock);
    if (!published_folder.is_open()) {
        // A process that has never had a window makes no folder and no listener.
        if (lines.empty()) {
            return;  // nothing to show yet: no folder, no listener
        }
        published_folder = instance_folder();
        if (!published_folder.is_open()) {
            return;
        }
    }
    // Only once per process, whether or not the listener comes up.
    if (!listener_started) {
        listener_started = true;
        start_listener(published_folder);
    }
    // The whole file is rewritten each time, so closed windows drop out.
    published_folder.write_file(windows_file(getpid()), lines);
}

}  // namespace platform
