// registry-store [LEVELS] [KEYS]
//   Times the registry store on two files it might meet: one key LEVELS deep (default 2000, a
//   file of about 4 KB) and KEYS keys of one value each (default 100000). For each it prints,
//   in milliseconds, the first read of a value (the file is loaded), one changed value (the
//   file is written), the size of the file it wrote, a later read (the file is checked for
//   changes by other processes), the first read of the written file in a fresh process, and the
//   peak resident memory of each process.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/registry/Registry.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

long peak_kb() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

struct Case {
    std::string name;
    std::string text;         // the file as it starts
    std::u16string sub_key;   // a key of the file, under HKEY_CURRENT_USER
};

Case deep_case(int levels) {
    Case c{"deep key (" + std::to_string(levels) + " levels)", "[HKEY_CURRENT_USER", u""};
    for (int i = 0; i < levels; ++i) {
        c.text += "\\k";
        c.sub_key += i == 0 ? u"k" : u"\\k";
    }
    c.text += "]\n\"Value\"=dword:00000001\n";
    return c;
}

Case many_case(int keys) {
    char line[96];
    std::snprintf(line, sizeof line, "Software\\Bench\\Key%05d", keys / 2);  // the one read and changed
    Case c{std::to_string(keys) + " keys", "", std::u16string(line, line + std::strlen(line))};
    for (int i = 0; i < keys; ++i) {
        std::snprintf(line, sizeof line, "[HKEY_CURRENT_USER\\Software\\Bench\\Key%05d]\n\"Value\"=dword:%08X\n", i, i);
        c.text += line;
    }
    return c;
}

// The store's first read of Value under the case's key (the whole file is loaded).
bool read_value(const Case& c, HKEY& key, double& ms) {
    Clock::time_point start = Clock::now();
    if (RegCreateKeyExW(HKEY_CURRENT_USER, c.sub_key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return false;
    }
    DWORD value = 0;
    DWORD size = 4;
    LONG answer = RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    ms = ms_since(start);
    return answer == ERROR_SUCCESS;
}

// Runs part in a child process of its own, so that each figure of memory is its own.
template <class Part>
bool in_child(Part part) {
    std::fflush(stdout);
    pid_t child = fork();
    if (child == 0) {
        const bool ok = part();
        std::fflush(stdout);
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool run_case(const fs::path& root, const Case& c) {
    std::printf("%s, a file of %zu bytes\n", c.name.c_str(), c.text.size());
    const fs::path store = root / "Windows" / "registry";
    fs::create_directories(store.parent_path());
    std::ofstream(store, std::ios::binary) << c.text;
    bool ok = in_child([&] {
        HKEY key = nullptr;
        double read_ms = 0;
        if (!read_value(c, key, read_ms)) {
            return false;
        }
        const DWORD changed = 2;
        Clock::time_point start = Clock::now();
        if (RegSetValueExW(key, u"Value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&changed), 4) != ERROR_SUCCESS) {
            return false;
        }
        const double write_ms = ms_since(start);
        const int reads = 20;
        start = Clock::now();
        for (int i = 0; i < reads; ++i) {
            DWORD value = 0;
            DWORD size = 4;
            if (RegQueryValueExW(key, u"Value", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                ERROR_SUCCESS) {
                return false;
            }
        }
        const double later_ms = ms_since(start) / reads;
        std::printf("  read %10.1f ms   write %10.1f ms   written %9ju bytes   later read %7.2f ms   peak %7ld KB\n",
                    read_ms, write_ms, static_cast<uintmax_t>(fs::file_size(store)), later_ms, peak_kb());
        RegCloseKey(key);
        return true;
    });
    ok = ok && in_child([&] {
        HKEY key = nullptr;
        double read_ms = 0;
        if (!read_value(c, key, read_ms)) {
            return false;
        }
        std::printf("  read of the written file %10.1f ms   peak %7ld KB\n", read_ms, peak_kb());
        RegCloseKey(key);
        return true;
    });
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    const int levels = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int keys = argc > 2 ? std::max(1, std::atoi(argv[2])) : 100000;
    const fs::path root = fs::temp_directory_path() / ("registry-store-" + std::to_string(getpid()));
    fs::create_directories(root);
    setenv("VANTREL_ROOT", root.c_str(), 1);
    platform::reload_device_profile();
    bool ok = run_case(root, deep_case(levels)) && run_case(root, many_case(keys));
    fs::remove_all(root);
    if (!ok) {
        std::fprintf(stderr, "registry-store: a read or write failed\n");
        return 1;
    }
    return 0;
}
