/*
 * Reads and writes DWORD and string registry values named by full paths that start with a root
 * name. split_registry_path turns that root name into its root key, and OpenKey opens or creates
 * the subkey and closes it on every exit. Each reader probes the value's type and size with a
 * one-byte buffer before reading it whole. A sharing violation from opening or writing is reported
 * once per process, to standard error and to the log.
 */
#include "base/Registry.h"

#include <atomic>
#include <cstdio>
#include <vector>

#include "base/Log.h"
#include "platform/kernel/Unicode.h"

#include "platform/kernel/Core.h"
#include "platform/registry/Registry.h"

namespace skinner {

namespace {

struct RootName {
    const char16_t* name;
    HKEY key;
};

const RootName& root_name(int index) {
    static const RootName roots[] = {
        {u"HKEY_CLASSES_ROOT", HKEY_CLASSES_ROOT},
        {u"HKEY_CURRENT_USER", HKEY_CURRENT_USER},
        {u"HKEY_LOCAL_MACHINE", HKEY_LOCAL_MACHINE},
        {u"HKEY_USERS", HKEY_USERS},
    };
    // The index runs from 0 to 3, matching the four roots in the table.
    return roots[index];
}

// Once per process: a store in use stays so for as long as its holder is stopped, and every
// later call fails at once.
void tell_if_in_use(LONG result) {
    static std::atomic<bool> told{false};
    // exchange sets the flag before the report, so only the first sharing violation is reported.
    // It also means the Log::instance call below, which reads the registry itself, cannot report
    // again.
    if (result != ERROR_SHARING_VIOLATION || told.exchange(true)) {
        return;
    }
    const std::string text = platform::utf8_from_utf16(registry_in_use_line);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    Log::instance() << registry_in_use_line;
}

// An open registry key, closed on every path out.
class OpenKey {
public:
    OpenKey(const std::u16string& full_path, REGSAM access) {
        HKEY root = nullptr;
        // split_registry_path leaves root untouched when no name matches, so root must start as
        // nullptr.
        std::u16string sub_key = split_registry_path(full_path, root);
        // A path with no known root fails here rather than reaching the platform.
        if (root == nullptr) {
            return;
        }
        // Creates the key when it is missing, for reads as well as writes.
        const LONG result = RegCreateKeyExW(root, sub_key.c_str(), 0, nullptr, 0, access, nullptr, &key_, nullptr);
        if (result != ERROR_SUCCESS) {
            key_ = nullptr;
            tell_if_in_use(result);
        }
    }
    ~OpenKey() {
        if (key_ != nullptr) {
            RegCloseKey(key_);
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    bool is_open() const { return key_ != nullptr; }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

}  // namespace

std::u16string split_registry_path(const std::u16string& full_path, HKEY& root) {
    for (int i = 0; i < 4; ++i) {
        std::u16string_view name = root_name(i).name;
        // A prefix match: HKEY_CURRENT_USER\Software\ZEPH gives HKEY_CURRENT_USER and
        // Software\ZEPH, while a path that is only the root name gives an empty subkey.
        if (full_path.compare(0, name.size(), name) == 0) {
            root = root_name(i).key;
            // The one character after the root name is its separator.
            return full_path.size() > name.size() + 1 ? full_path.substr(name.size() + 1) : std::u16string();
        }
    }
    return std::u16string();
}

bool registry_read_dword(const std::u16string& full_path, const std::u16string& name, DWORD& out) {
    OpenKey key(full_path, KEY_READ);
    if (!key.is_open()) {
        return false;
    }
    // A one-byte buffer cannot hold a DWORD, so a stored DWORD answers ERROR_MORE_DATA and reports
    // its type and byte size. Anything else is rejected before the real read.
    BYTE probe = 0;
    DWORD type = REG_NONE;
    DWORD size = 1;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, &probe, &size) != ERROR_MORE_DATA ||
        type != REG_DWORD || size != sizeof(DWORD)) {
        return false;
    }
    DWORD value = 0;
    size = sizeof value;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return false;
    }
    out = value;
    return true;
}

bool registry_read_string(const std::u16string& full_path, const std::u16string& name, std::u16string& out) {
    OpenKey key(full_path, KEY_READ);
    if (!key.is_open()) {
        return false;
    }
    BYTE probe = 0;
    DWORD type = REG_NONE;
    DWORD size = 1;
    LONG answer = RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, &probe, &size);
    if (answer == ERROR_SUCCESS) {
        // At most one byte: no room for a character.
        if (type != REG_SZ) {
            return false;
        }
        out.clear();
        return true;
    }
    if (answer != ERROR_MORE_DATA || type != REG_SZ) {
        return false;
    }
    // Room for every stored unit plus a terminator the value may lack.
    std::vector<char16_t> text(size / 2 + 1, u'\0');
    // Only the stored size is passed, so the extra unit stays zero. A 10-byte value of four
    // characters plus terminator fills 5 of 6 units, and an unterminated 8-byte value still ends
    // at the fifth unit.
    DWORD read_size = size;
    if (RegQueryValueExW(key.get(), name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(text.data()), &read_size) !=
            ERROR_SUCCESS ||
        type != REG_SZ) {
        return false;
    }
    // assign stops at the first zero unit, so any text after an embedded terminator is dropped.
    out.assign(text.data());
    return true;
}

bool registry_write_string(const std::u16string& full_path, const std::u16string& name, const std::u16string& value) {
    OpenKey key(full_path, KEY_ALL_ACCESS);
    if (!key.is_open()) {
        return false;
    }
    // Counts the terminator: abc is stored as (3 + 1) * 2 = 8 bytes.
    DWORD size = static_cast<DWORD>((value.size() + 1) * sizeof(char16_t));
    const LONG result = RegSetValueExW(key.get(), name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), size);
    tell_if_in_use(result);
    return result == ERROR_SUCCESS;
}

bool registry_write_dword(const std::u16string& full_path, const std::u16string& name, DWORD value) {
    OpenKey key(full_path, KEY_ALL_ACCESS);
    if (!key.is_open()) {
        return false;
    }
    const LONG result =
        RegSetValueExW(key.get(), name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    tell_if_in_use(result);
    return result == ERROR_SUCCESS;
}

bool is_call_active() {
    DWORD count = 0;
    // A failed read and a zero count both mean no call.
    return registry_read_dword(u"HKEY_LOCAL_MACHINE\\System\\State\\Phone", u"Active Call Count", count) &&
           count != 0;
}

}  // namespace skinner
