// startup [RUNS] [MB]
//   Starts Vantrel RUNS times (default 10) on the headless display at 480 x 640, each in a
//   device root of its own with the log switched on, and measures from just before the process
//   is made to the moment its main form's first frame is painted (the log's "first frame" line
//   carries the tick count, a clock every process shares). Prints each run beside its four
//   stage lines and the lines it wrote on its standard error, then the median and the slowest.
//   It does so with three registry stores: the small one the program makes itself, one of MB
//   megabytes (default 20) of other keys, and one of a million lines the registry cannot read.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/Registry.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The tick count as the program's GetTickCount gives it.
uint32_t ticks() {
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count());
}

std::string read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The log files of the root's "\Temp", UTF-16 read as ASCII.
std::string read_logs(const fs::path& temp) {
    std::string text;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(temp, error)) {
        const std::string bytes = read_bytes(entry.path());
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i + 1] == 0 ? bytes[i] : '?';
    }
    return text;
}

struct Run {
    double first_frame_ms = -1;
    std::string stages;
    long error_lines = 0;  // written on the standard error
};

Run run_once(const fs::path& program, const fs::path& root) {
    const fs::path temp = root / "Temp";
    fs::remove_all(temp);
    fs::create_directories(temp);
    std::vector<std::string> settings = {"VANTREL_ROOT=" + root.string(), "VANTREL_DISPLAY=headless",
                                         "VANTREL_AUDIO=null", "VANTREL_SCREEN=480x640",
                                         "XDG_RUNTIME_DIR=" + (root / "runtime").string()};
    std::vector<char*> environment;
    for (char** e = environ; *e; ++e) environment.push_back(*e);
    for (std::string& s : settings) environment.push_back(s.data());
    environment.push_back(nullptr);
    std::string path = program.string();
    char* arguments[] = {path.data(), nullptr};
    const std::string errors = (root / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

    Run run;
    const uint32_t spawned_at = ticks();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, arguments, environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    const std::regex painted("FormMain first frame painted at tick ([0-9]+)");
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    std::string log;
    std::smatch match;
    while (Clock::now() < deadline) {
        log = read_logs(temp);
        if (std::regex_search(log, match, painted)) {
            const uint32_t at = static_cast<uint32_t>(std::stoul(match[1]));
            run.first_frame_ms = static_cast<int32_t>(at - spawned_at);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    const std::regex stage("==== ([^\n]+) ([0-9.]+)\n");
    for (auto it = std::sregex_iterator(log.begin(), log.end(), stage); it != std::sregex_iterator(); ++it) {
        std::ostringstream line;
        line << " " << (*it)[1] << "=" << std::stod((*it)[2]) * 1000.0 << "ms";
        run.stages += line.str();
    }
    const std::string said = read_bytes(errors);
    run.error_lines = std::count(said.begin(), said.end(), '\n');
    return run;
}

struct Store {
    std::string name;
    std::string text;  // the file before the program starts ("" for none)
};

// Keys of one DWORD each, as other programs might leave them, up to the size.
std::string other_keys(size_t megabytes) {
    std::string text;
    char line[96];
    for (int i = 0; text.size() < megabytes << 20; ++i) {
        std::snprintf(line, sizeof line, "[HKEY_CURRENT_USER\\Software\\Other\\Key%07d]\n\"Value\"=dword:%08X\n", i, i);
        text += line;
    }
    return text;
}

std::string unreadable_lines(int count) {
    std::string text = "[HKEY_CURRENT_USER\\Software\\Other]\n";
    for (int i = 0; i < count; ++i) text += "\"Value\"=dword:?\n";
    return text;
}

// The runs with the store in place; false when none painted its first frame.
bool run_with(const fs::path& program, const fs::path& root, const Store& store, int runs, double& median) {
    const fs::path file = root / "Windows" / "registry";
    fs::remove(file);
    if (!store.text.empty()) {
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << store.text;
    }
    // The registry of the root, through the platform, as the program reads it.
    skinner::registry_write_dword(u"HKEY_CURRENT_USER\\Software\\ZEPH", u"Log", 1);
    std::printf("%s (%.1f MB):\n", store.name.c_str(), static_cast<double>(fs::file_size(file)) / (1 << 20));
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const Run run = run_once(program, root);
        std::printf("  run %d: first_frame_ms=%.0f%s stderr_lines=%ld\n", i + 1, run.first_frame_ms,
                    run.stages.c_str(), run.error_lines);
        if (run.first_frame_ms >= 0) times.push_back(run.first_frame_ms);
    }
    if (times.empty()) {
        std::printf("  no run painted its first frame\n");
        return false;
    }
    std::sort(times.begin(), times.end());
    median = times[times.size() / 2];
    std::printf("  first frame of the main form at 480x640, from process start: median=%.0fms slowest=%.0fms (%zu runs)\n",
                median, times.back(), times.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const size_t megabytes = argc > 2 ? static_cast<size_t>(std::max(1, std::atoi(argv[2]))) : 20;
    const fs::path built = VANTREL_PROGRAM_DIR;
    char pattern[] = "/tmp/vantrel-startup-XXXXXX";
    if (!mkdtemp(pattern)) return 2;
    const fs::path root = pattern;
    // The program goes inside the root, so its settings file is the benchmark's own.
    const fs::path folder = root / "Program Files" / "Vantrel";
    fs::create_directories(folder);
    fs::create_directories(root / "runtime");
    fs::copy_file(built / "Vantrel", folder / "Vantrel");
    for (const auto& entry : fs::directory_iterator(built)) {
        if (entry.path().extension() == ".lng") fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    fs::copy(built / "skins", folder / "skins", fs::copy_options::recursive);
    setenv("VANTREL_ROOT", root.c_str(), 1);

    const Store stores[] = {
        {"the program's own small registry store", ""},
        {"a store with " + std::to_string(megabytes) + " MB of other keys", other_keys(megabytes)},
        {"a store of a million lines the registry cannot read", unreadable_lines(1000000)},
    };
    std::vector<double> medians;
    bool ok = true;
    for (const Store& store : stores) {
        double median = 0;
        ok = run_with(folder / "Vantrel", root, store, runs, median) && ok;
        medians.push_back(median);
    }
    fs::remove_all(root);
    if (!ok) return 1;
    std::printf("median first frame: small store %.0fms, %zu MB store %.0fms (%+.0fms), unreadable store %.0fms (%+.0fms)\n",
                medians[0], megabytes, medians[1], medians[1] - medians[0], medians[2], medians[2] - medians[0]);
    return 0;
}
