#include "platform/registry/Registry.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/kernel/Core.h"
#include "tests/fixtures/DeepFolder.h"
#include "tests/fixtures/DeviceRoot.h"
#include "tests/fixtures/StoppedLockHolder.h"

extern char** environ;

namespace {

HKEY open_key(HKEY root, const char16_t* sub_key, REGSAM access = KEY_ALL_ACCESS, DWORD* disposition = nullptr) {
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyExW(root, sub_key, 0, nullptr, 0, access, nullptr, &key, disposition), ERROR_SUCCESS);
    return key;
}

LONG set_dword(HKEY key, const char16_t* name, DWORD value) {
    return RegSetValueExW(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4);
}

LONG set_string(HKEY key, const char16_t* name, const std::u16string& text) {
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.data()),
                          static_cast<DWORD>(text.size() * 2));
}

std::string tool(const std::string& environment, const std::string& arguments) {
    return "env " + environment + " " + fixtures::helper_program("registry_tool") + " " + arguments;
}

std::string tool(const fixtures::DeviceRoot& root, const std::string& arguments) {
    return tool(root.environment(), arguments);
}

// Makes the store read its file again, as another process would, by rewriting it with the
// same content and one more line end.
void reread_store(const fixtures::DeviceRoot& root) {
    const std::string store = root.host("Windows/registry");
    fixtures::write_file(store, fixtures::read_file(store) + "\n");
}

TEST(PlatformRegistry, StoreLivesUnderTheDeviceRootOrTheConfigFolder) {
    {
        fixtures::DeviceRoot root;
        EXPECT_EQ(platform::registry_file_path(), root.path() + "/Windows/registry");
    }
    fixtures::TempDir config;
    const char* old = std::getenv("XDG_CONFIG_HOME");
    std::string saved = old != nullptr ? old : "";
    setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
    EXPECT_EQ(platform::registry_file_path(), config.path() + "/vantrel/registry");
    if (old != nullptr) {
        setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    } else {
        unsetenv("XDG_CONFIG_HOME");
    }
}

TEST(PlatformRegistry, KeysAreCreatedOnceAndMatchWithoutCase) {
    fixtures::DeviceRoot root;
    DWORD disposition = 0;
    HKEY first = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY second = open_key(HKEY_CURRENT_USER, u"software\\zeph\\", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    EXPECT_NE(first, second);
    EXPECT_EQ(set_dword(first, u"Log", 1), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(second, u"LOG", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    // A sub-key opened from an open key, and the parent created on the way.
    HKEY child = open_key(first, u"ZEPH Vantrel", KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY same = open_key(HKEY_CURRENT_USER, u"SOFTWARE\\ZEPH\\zeph vantrel", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    open_key(HKEY_LOCAL_MACHINE, u"System\\State\\Phone", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY parent = open_key(HKEY_LOCAL_MACHINE, u"System\\State", KEY_READ, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    for (HKEY key : {first, second, child, same, parent}) {
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
    EXPECT_EQ(RegCloseKey(first), ERROR_INVALID_HANDLE);
}

TEST(PlatformRegistry, QueryReportsSizeAndTypeWhenTheBufferIsShort) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 0x01020304), ERROR_SUCCESS);
    ASSERT_EQ(set_string(key, u"Language", std::u16string(u"English", 8)), ERROR_SUCCESS);
    struct Case {
        const char16_t* name;
        bool with_buffer;
        DWORD buffer_size;
        LONG answer;
        DWORD type;
        DWORD size;
    };
    const Case cases[] = {
        {u"Log", false, 0, ERROR_SUCCESS, REG_DWORD, 4},
        {u"Log", true, 1, ERROR_MORE_DATA, REG_DWORD, 4},
        {u"Log", true, 4, ERROR_SUCCESS, REG_DWORD, 4},
        {u"Log", true, 64, ERROR_SUCCESS, REG_DWORD, 4},
        {u"Language", true, 1, ERROR_MORE_DATA, REG_SZ, 16},
        {u"Language", true, 15, ERROR_MORE_DATA, REG_SZ, 16},
        {u"Language", true, 16, ERROR_SUCCESS, REG_SZ, 16},
        {u"Missing", true, 64, ERROR_FILE_NOT_FOUND, 99, 64},
    };
    for (const Case& c : cases) {
        BYTE buffer[64] = {};
        DWORD type = 99;
        DWORD size = c.buffer_size;
        LONG answer = RegQueryValueExW(key, c.name, nullptr, &type, c.with_buffer ? buffer : nullptr, &size);
        EXPECT_EQ(answer, c.answer) << c.buffer_size;
        EXPECT_EQ(type, c.type) << c.buffer_size;
        EXPECT_EQ(size, c.size) << c.buffer_size;
        if (answer == ERROR_MORE_DATA) {
            EXPECT_EQ(buffer[0], 0) << "a short buffer is not written";
        }
    }
    DWORD value = 0;
    DWORD size = 4;
    RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size);
    EXPECT_EQ(value, 0x01020304u);
    RegCloseKey(key);
}

TEST(PlatformRegistry, SetRejectsWhatTheStoreCannotHold) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    const BYTE bytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    EXPECT_EQ(RegSetValueExW(key, u"a", 0, REG_DWORD, bytes, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, u"a", 0, REG_DWORD, bytes, 8), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, u"a", 0, REG_SZ, bytes, 3), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegSetValueExW(key, u"a", 0, 3 /* binary */, bytes, 8), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(RegQueryValueExW(key, u"a", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    HKEY read_only = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH", KEY_READ);
    EXPECT_EQ(set_dword(read_only, u"a", 1), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteValueW(read_only, u"a"), ERROR_ACCESS_DENIED);
    RegCloseKey(read_only);
    RegCloseKey(key);
}

TEST(PlatformRegistry, BadHandlesAndPathsFailCleanly) {
    fixtures::DeviceRoot root;
    HKEY key = nullptr;
    HKEY unknown_root = reinterpret_cast<HKEY>(uintptr_t(0x80000009));
    EXPECT_EQ(RegCreateKeyExW(unknown_root, u"x", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCreateKeyExW(nullptr, u"x", 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr), ERROR_INVALID_HANDLE);
    for (const char16_t* path : {u"\\Software", u"Software\\\\ZEPH"}) {
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ, nullptr, &key, nullptr),
                  ERROR_BAD_PATHNAME);
    }
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"x", 0, nullptr, 1, KEY_READ, nullptr, &key, nullptr),
              ERROR_INVALID_PARAMETER);
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(unknown_root, u"x", nullptr, nullptr, nullptr, &size), ERROR_INVALID_HANDLE);
    EXPECT_EQ(set_dword(HKEY_CURRENT_USER, u"x", 1), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(unknown_root), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(std::filesystem::exists(root.host("Windows/registry"))) << "nothing was written";
}

TEST(PlatformRegistry, DeleteValueAndDefaultValue) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, nullptr, 7), ERROR_SUCCESS);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValueW(key, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, nullptr, nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
}

TEST(PlatformRegistry, AnyTextSurvivesTheFile) {
    fixtures::DeviceRoot root;
    const std::u16string name = u"n\u00E4me \"q\" %u0041 [x]";
    const std::u16string text(u"a\0b\u00E9\u4E2D\xD800%\"]\\\n", 12);
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\k\u00F6y [1] %\"");
    ASSERT_EQ(set_string(key, name.c_str(), text), ERROR_SUCCESS);
    RegCloseKey(key);
    // Damage nothing, but make the store reread the file by rewriting it byte for byte.
    std::string file = fixtures::read_file(root.host("Windows/registry"));
    fixtures::write_file(root.host("Windows/registry"), file + "\n");
    key = open_key(HKEY_CURRENT_USER, u"SOFTWARE\\K\u00D6Y [1] %\"");
    char16_t buffer[32] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    ASSERT_EQ(RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, REG_SZ);
    EXPECT_EQ(std::u16string(buffer, size / 2), text);
    EXPECT_EQ(platform::registry_load_problems(), 0);
    RegCloseKey(key);
}

TEST(PlatformRegistry, BadContentReadsAsEmptyKeysAndIsKeptByTheNextWrite) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    // The ZEPH key's section, and the rest of the file after it.
    const std::string zeph = "[HKEY_CURRENT_USER\\Software\\ZEPH]\n"
                             "\"Log\"=dword:00000001\n"
                             "\"Flicker\"=dword:xyz\n"
                             "\"Language\"=sz:\"unterminated\n"
                             "garbage line\n";
    const std::string rest = "[HKEY_NOWHERE\\x]\n"
                             "\"Lost\"=dword:00000002\n"
                             "[HKEY_CURRENT_USER\\Bad%u00\n"
                             "\"Name\"=blob:00\n"
                             "[HKEY_LOCAL_MACHINE\\System]\n"
                             "\"Kept\"=sz:\"ok%u0000\"\n"
                             "\"Odd\"=sz:\"bad %q\"\n" +
                             std::string("\0\xFF\xFE binary\n", 11);
    fixtures::write_file(store, zeph + rest);
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(RegQueryValueExW(key, u"Flicker", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegQueryValueExW(key, u"Language", nullptr, nullptr, nullptr, &size), ERROR_FILE_NOT_FOUND);
    EXPECT_GE(platform::registry_load_problems(), 8);
    HKEY system = open_key(HKEY_LOCAL_MACHINE, u"System");
    EXPECT_EQ(RegQueryValueExW(system, u"Kept", nullptr, nullptr, nullptr, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 6u);
    EXPECT_EQ(set_dword(key, u"Flicker", 0), ERROR_SUCCESS);
    EXPECT_EQ(set_string(system, u"Added", u"new"), ERROR_SUCCESS);
    // What it could not read stays where it was, byte for byte; the new values join their keys,
    // and the keys above those need no line of their own.
    EXPECT_EQ(fixtures::read_file(store), zeph + "\"Flicker\"=dword:00000000\n" + rest + "\"Added\"=sz:\"new\"\n");
    EXPECT_GE(platform::registry_load_problems(), 8);
    RegCloseKey(system);
    RegCloseKey(key);
}

// The values under a key line the store cannot read are another program's: a change elsewhere
// keeps them, the line and its neighbours byte for byte in their places.
TEST(PlatformRegistry, ValuesUnderAKeyLineItCannotReadAreKeptInPlace) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const std::string before = "; kept comment\r\n"
                               "[HKEY_CURRENT_USER\\ControlPanel\\Sounds\\RingTone0]\n"
                               "\"Sound\"=sz:\"\\%u005CWindows\\%u005CRings\\%u005Cold.mp3\"\n"
                               "[HKEY_CURRENT_USER\\Software\\Other] x\n"
                               "\"Keep1\"=dword:00000005\n"
                               "\"Keep2\"=sz:\"precious\"\n"
                               "\n"
                               "[HKEY_CURRENT_USER\\Software\\ZEPH]\n"
                               "\"Log\"=dword:00000000";
    fixtures::write_file(store, before);
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    std::string expected = before;
    expected.replace(expected.rfind("00000000"), 8, "00000001");
    EXPECT_EQ(fixtures::read_file(store).substr(0, expected.size()), expected);
    EXPECT_EQ(fixtures::read_file(store).find("[HKEY_CURRENT_USER\\Software\\Other]\n"), std::string::npos)
        << "the refused line is not made into another";
}

// A store that is a link (kept on another disk, shared with another program) stays a link:
// the new content goes to the file it names.
TEST(PlatformRegistry, AStoreThatIsALinkIsWrittenThroughToItsTarget) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Windows"));
    std::filesystem::create_directories(root.host("Elsewhere"));
    struct Case {
        const char* what;
        std::string link_to;
        std::string target;
    };
    const Case cases[] = {
        {"absolute", root.host("Elsewhere/registry"), root.host("Elsewhere/registry")},
        {"relative", "../Elsewhere/relative", root.host("Elsewhere/relative")},
        {"not made yet", root.host("Elsewhere/new"), root.host("Elsewhere/new")},
    };
    DWORD n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(root.host("Windows/registry"));
        std::filesystem::create_symlink(c.link_to, root.host("Windows/registry"));
        if (c.what != std::string("not made yet")) {
            fixtures::write_file(c.target, "[HKEY_CURRENT_USER\\Other]\n\"Kept\"=dword:00000007\n");
        }
        HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
        ASSERT_EQ(set_dword(key, u"Log", ++n), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_TRUE(std::filesystem::is_symlink(root.host("Windows/registry")));
        const std::string text = fixtures::read_file(c.target);
        EXPECT_NE(text.find("\"Log\"=dword:0000000" + std::to_string(n)), std::string::npos) << text;
        const bool kept = text.find("\"Kept\"=dword:00000007") != std::string::npos;
        EXPECT_EQ(kept, c.what != std::string("not made yet")) << text;
    }
}

// A store whose link lies in a folder that is itself reached through a link is followed on the
// disk: the value lands in the file the link names and the next query finds it, while the file
// that the link's text names when read from the linked folder's name stays as it was.
TEST(PlatformRegistry, ALinkInALinkedFolderLeadsToTheFileItNames) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("real/a/Windows"));
    std::filesystem::create_symlink("real/a/Windows", root.host("Windows"));
    std::filesystem::create_symlink("../store/registry", root.host("real/a/Windows/registry"));
    const std::string named = root.host("real/a/store/registry");
    fixtures::write_file(named, "[HKEY_CURRENT_USER\\Other]\n\"Kept\"=dword:00000007\n");
    const std::string unrelated = root.host("store/registry");
    fixtures::write_file(unrelated, "not the store");
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 5), ERROR_SUCCESS);
    EXPECT_EQ(fixtures::read_file(unrelated), "not the store");
    const std::string text = fixtures::read_file(named);
    EXPECT_NE(text.find("\"Log\"=dword:00000005"), std::string::npos) << text;
    EXPECT_NE(text.find("\"Kept\"=dword:00000007"), std::string::npos) << text;
    EXPECT_TRUE(std::filesystem::is_symlink(root.host("real/a/Windows/registry")));
    reread_store(root);
    DWORD value = 0;
    DWORD size = sizeof value;
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 5u);
    RegCloseKey(key);
    EXPECT_EQ(fixtures::run_command(tool(root, "get-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log") + " >/dev/null"), 0)
        << "another process finds it too";
}

// A store written by another user (root) stays its owner's, with its group and mode, and so
// does the lock its writers take beside it, so that its owner can still read and change it. A
// store root makes first in the owner's folder is the folder owner's too.
TEST(PlatformRegistry, AStoreKeepsItsOwnerGroupAndModeWhenRootWritesIt) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may write a file that another user owns";
    }
    for (bool exists : {true, false}) {
        SCOPED_TRACE(exists ? "a store its owner made" : "no store yet");
        fixtures::DeviceRoot root;
        const std::string store = root.host("Windows/registry");
        std::filesystem::create_directories(root.host("Windows"));
        ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(root.host("Windows").c_str(), 65534, 65534), 0);
        if (exists) {
            fixtures::write_file(store, "[HKEY_CURRENT_USER\\Other]\n\"Kept\"=dword:00000007\n");
            ASSERT_EQ(chown(store.c_str(), 65534, 65534), 0);
            ASSERT_EQ(chmod(store.c_str(), 0600), 0);
        }
        HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
        ASSERT_EQ(set_dword(key, u"Log", 3), ERROR_SUCCESS);
        RegCloseKey(key);
        struct stat info;
        ASSERT_EQ(stat(store.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        if (exists) {
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        }
        const std::string as_owner = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
        EXPECT_EQ(fixtures::run_command(as_owner + tool(root, "get-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log") +
                                        " >/dev/null"),
                  0);
        EXPECT_EQ(fixtures::run_command(as_owner + tool(root, "set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 4") +
                                        " >/dev/null 2>&1"),
                  0)
            << "the owner changes it after root did";
        ASSERT_EQ(stat((store + ".lock").c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
    }
}

// Whatever lies at the lock's name and is not a lock this process made is never handed to the
// store folder's owner: a link there is not followed (the change fails), a FIFO is no lock, and
// a file another name leads to (a hard link) is locked but keeps its owner.
TEST(PlatformRegistry, RootGivesNoFileAtTheLocksNameToTheFoldersOwner) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may give a file to another user";
    }
    struct Case {
        const char* what;
        bool written;  // whether the change is written
    };
    const Case cases[] = {
        {"a link to a file", false}, {"a link to no file yet", false}, {"a FIFO", false}, {"a hard link", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot root;
        std::filesystem::create_directories(root.host("Windows"));
        ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
        ASSERT_EQ(chown(root.host("Windows").c_str(), 65534, 65534), 0);
        const std::string victim = root.host("victim");
        const std::string lock = root.host("Windows/registry.lock");
        fixtures::write_file(victim, "root's own");
        ASSERT_EQ(chmod(victim.c_str(), 0600), 0);
        const std::string what = c.what;
        if (what == "a link to a file") {
            std::filesystem::create_symlink(victim, lock);
        } else if (what == "a link to no file yet") {
            std::filesystem::create_symlink(root.host("made"), lock);
        } else if (what == "a FIFO") {
            ASSERT_EQ(mkfifo(lock.c_str(), 0600), 0);
        } else {
            ASSERT_EQ(link(victim.c_str(), lock.c_str()), 0);
        }
        struct stat was;
        ASSERT_EQ(lstat(lock.c_str(), &was), 0);
        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        const LONG made =
            RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEPH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(made == ERROR_SUCCESS, c.written);
        RegCloseKey(key);
        struct stat now;
        ASSERT_EQ(stat(victim.c_str(), &now), 0);
        EXPECT_EQ(now.st_uid, 0u);
        EXPECT_EQ(now.st_mode & 07777, 0600u);
        EXPECT_EQ(fixtures::read_file(victim), "root's own");
        EXPECT_FALSE(std::filesystem::exists(root.host("made")));
        ASSERT_EQ(lstat(lock.c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino) << "what lay at the name is left there";
        EXPECT_EQ(now.st_uid, 0u);
    }
}

// Every write of the store lands inside the device's files: a store whose link, or whose
// linked folder (by a link, by a chain of links into a folder whose real path is longer than
// PATH_MAX, by a link climbing out with ".."), leads out of them is neither written nor locked
// there.
TEST(PlatformRegistry, AStoreLinkedOutOfTheDevicesFilesIsNotWritten) {
    enum class Link { store, folder, deep_folder, climbing_folder };
    struct Case {
        const char* what;
        Link link;
    };
    const Case cases[] = {{"the store a link", Link::store},
                          {"its folder a link", Link::folder},
                          {"its folder a chain of links beyond PATH_MAX", Link::deep_folder},
                          {"its folder a link climbing out", Link::climbing_folder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot root;
        fixtures::TempDir outside;
        const fixtures::DeepFolder deep(outside.path());
        ASSERT_TRUE(deep.made());
        const std::string folder = c.link == Link::deep_folder ? deep.path() : outside.path();
        const std::string content = "[HKEY_CURRENT_USER\\Other]\n\"Kept\"=dword:00000007\n";
        fixtures::write_file(folder + "/registry", content);
        const std::set<std::string> there = fixtures::names_in(folder);
        switch (c.link) {
        case Link::store:
            std::filesystem::create_directories(root.host("Windows"));
            std::filesystem::create_symlink(outside.file("registry"), root.host("Windows/registry"));
            break;
        case Link::folder:
        case Link::deep_folder: std::filesystem::create_symlink(folder, root.host("Windows")); break;
        case Link::climbing_folder:
            std::filesystem::create_symlink("../" + std::filesystem::path(outside.path()).filename().string(),
                                            root.host("Windows"));
            break;
        }
        ::testing::internal::CaptureStderr();
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEPH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                  nullptr),
                  LONG(ERROR_ACCESS_DENIED));
        ::testing::internal::GetCapturedStderr();
        RegCloseKey(key);
        EXPECT_EQ(fixtures::read_file(folder + "/registry"), content);
        EXPECT_EQ(fixtures::names_in(folder), there);
    }
}

// Root's first run on a user's fresh device root leaves it the user's: the registry's folder, its
// store and its lock, which root makes there, take the owner of the folder they are made in, and
// the user's later runs change the registry as before.
TEST(PlatformRegistry, RootsFirstRunLeavesAUsersFreshRootTheUsers) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may make a file that another user owns";
    }
    fixtures::DeviceRoot root;
    ASSERT_EQ(chown(root.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    for (const char* made : {"Windows", "Windows/registry", "Windows/registry.lock"}) {
        struct stat info;
        ASSERT_EQ(lstat(root.host(made).c_str(), &info), 0) << made;
        EXPECT_EQ(info.st_uid, 65534u) << made;
        EXPECT_EQ(info.st_gid, 65534u) << made;
    }
    const std::string as_owner = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    EXPECT_EQ(fixtures::run_command(as_owner + tool(root, "set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 4") +
                                    " >/dev/null 2>&1"),
              0)
        << "the user changes it after root's run";
}

// A store far larger than any memory (a sparse file of 64 GB) is an unreadable store: read, it
// is said to be one, the keys read as empty and no change is written over it; the process goes
// on. In a child, so that a process it ends ends no other test.
TEST(PlatformRegistry, AStoreLargerThanMemoryIsAnUnreadableStore) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    fixtures::write_file(store, "");
    ASSERT_EQ(truncate(store.c_str(), off_t{64} << 30), 0);
    auto read_it = [&] {
        HKEY key = nullptr;
        const LONG made = RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEPH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                          &key, nullptr);
        struct stat info;
        const bool kept = stat(store.c_str(), &info) == 0 && info.st_size == (off_t{64} << 30);
        std::fprintf(stderr, "went on: %s\n", made != ERROR_SUCCESS && kept ? "nothing written" : "written");
        std::_Exit(0);
    };
    EXPECT_EXIT(read_it(), ::testing::ExitedWithCode(0), "cannot read .*registry: it is larger than the registry may be"
                                                          "(.|\n)*went on: nothing written");
}

// On a file system mounted read-only the registry says so, not that it lacks a permission.
TEST(PlatformRegistry, AStoreOnAReadOnlyFileSystemIsToldAsSuch) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Windows"));
    if (geteuid() != 0 || mount("card", root.host("Windows").c_str(), "tmpfs", 0, nullptr) != 0) {
        GTEST_SKIP() << "no file system can be mounted read-only here";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{root.host("Windows")};
    fixtures::write_file(root.host("Windows/registry"), "[HKEY_CURRENT_USER\\Other]\n");
    fixtures::write_file(root.host("Windows/registry.lock"), "");
    ASSERT_EQ(mount("card", root.host("Windows").c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr), 0);
    ::testing::internal::CaptureStderr();
    HKEY key = nullptr;
    EXPECT_NE(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEPH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string said = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("Read-only file system"), std::string::npos) << said;
}

// A read-only store is not written over, as the device keeps a read-only file: the change
// fails and the file keeps its values.
TEST(PlatformRegistry, AReadOnlyStoreIsNotWrittenOver) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const std::string content = "[HKEY_CURRENT_USER\\Software\\ZEPH]\n\"Kept\"=dword:00000007\n";
    fixtures::write_file(store, content);
    ASSERT_EQ(chmod(store.c_str(), 0444), 0);
    ::testing::internal::CaptureStderr();
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    EXPECT_NE(set_dword(key, u"Log", 3), ERROR_SUCCESS);
    RegCloseKey(key);
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(fixtures::read_file(store), content);
    struct stat info;
    ASSERT_EQ(stat(store.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0444u);
}

// A store it cannot read is never written over: the change fails (said once), the file keeps
// every value, and the process goes on.
TEST(PlatformRegistry, AStoreItCannotReadIsNeverWrittenOver) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const std::string content = "[HKEY_CURRENT_USER\\ControlPanel\\Sounds\\RingTone0]\n"
                                "\"Sound\"=sz:\"old.mp3\"\n"
                                "[HKEY_CURRENT_USER\\Software\\Other]\n"
                                "\"Theirs\"=dword:00000005\n";
    fixtures::write_file(store, content);
    // The session may run as root, whom no permission stops: the helper then runs as nobody.
    std::string as_other;
    if (geteuid() == 0) {
        ASSERT_EQ(chmod(root.path().c_str(), 0755), 0);
        ASSERT_EQ(chmod(root.host("Windows").c_str(), 0777), 0);
        as_other = "setpriv --reuid=65534 --regid=65534 --clear-groups ";
    }
    ASSERT_EQ(chmod(store.c_str(), 0), 0);
    const std::string err = root.host("err.txt");
    const int status = fixtures::run_command(as_other + tool(root, "set-string 'HKEY_CURRENT_USER\\Software\\ZEPH' Language German") +
                                             " 2>" + err);
    EXPECT_EQ(status, 1) << fixtures::read_file(err);
    ASSERT_EQ(chmod(store.c_str(), 0600), 0);
    EXPECT_EQ(fixtures::read_file(store), content);
    const std::string said = fixtures::read_file(err);
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("cannot read"), std::string::npos) << said;
}

// The new content is made in a file of its own, beside the file it replaces (the link's target
// when the store is a link), under a lock beside that same file: whatever lies at a name
// another writer might use is neither followed nor cut short.
TEST(PlatformRegistry, TheNewContentIsMadeInAFileOfItsOwnBesideTheStore) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Windows"));
    std::filesystem::create_directories(root.host("Elsewhere"));
    struct Case {
        const char* what;
        bool link;           // Windows/registry is a link to Elsewhere/registry
        const char* planted; // a name beside the store's file that must stay as it is
        bool planted_is_link;
    };
    const Case cases[] = {
        {"a link at the old temporary name", false, "Windows/registry.tmp", true},
        {"a file at the old temporary name", false, "Windows/registry.tmp", false},
        {"a link beside a linked store's file", true, "Elsewhere/registry.tmp", true},
        {"a file beside a linked store's file", true, "Elsewhere/registry.tmp", false},
    };
    const std::string victim = root.host("victim");
    DWORD n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const char* name : {"Windows", "Elsewhere"}) {
            std::filesystem::remove_all(root.host(name));
            std::filesystem::create_directories(root.host(name));
        }
        fixtures::write_file(victim, "not the store's");
        const std::string file = root.host(c.link ? "Elsewhere/registry" : "Windows/registry");
        if (c.link) {
            std::filesystem::create_symlink(file, root.host("Windows/registry"));
        }
        fixtures::write_file(file, "[HKEY_CURRENT_USER\\Other]\n\"Kept\"=dword:00000007\n");
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        if (c.planted_is_link) {
            std::filesystem::create_symlink(victim, root.host(c.planted));
        } else {
            fixtures::write_file(root.host(c.planted), "another writer's");
        }
        HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
        ASSERT_EQ(set_dword(key, u"Log", ++n), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(fixtures::read_file(victim), "not the store's");
        EXPECT_EQ(std::filesystem::is_symlink(root.host(c.planted)), c.planted_is_link);
        if (!c.planted_is_link) {
            EXPECT_EQ(fixtures::read_file(root.host(c.planted)), "another writer's");
        }
        EXPECT_FALSE(std::filesystem::is_symlink(file));
        EXPECT_EQ(std::filesystem::is_symlink(root.host("Windows/registry")), c.link);
        const std::string text = fixtures::read_file(file);
        EXPECT_NE(text.find("\"Log\"=dword:0000000" + std::to_string(n)), std::string::npos) << text;
        EXPECT_NE(text.find("\"Kept\"=dword:00000007"), std::string::npos) << text;
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0640u) << "the file keeps its mode";
        // Nothing else is left: the lock lies beside the file it guards, and only there.
        const std::string planted = std::filesystem::path(c.planted).filename().string();
        using Names = std::set<std::string>;
        const Names beside_file{"registry", "registry.lock", planted};
        EXPECT_EQ(fixtures::names_in(root.host("Windows")), c.link ? Names{"registry"} : beside_file);
        EXPECT_EQ(fixtures::names_in(root.host("Elsewhere")), c.link ? beside_file : Names{});
    }
}

// A key thousands of levels deep in a small file is read and written back in proportion to the
// file: the keys above it need no line of their own, yet they and empty keys stay.
TEST(PlatformRegistry, AKeyThousandsOfLevelsDeepIsWrittenInProportion) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const int levels = 2000;
    std::string line = "[HKEY_CURRENT_USER";
    std::u16string deep;
    std::u16string half;
    for (int i = 0; i < levels; ++i) {
        line += "\\k";
        deep += i == 0 ? u"k" : u"\\k";
        if (i + 1 == levels / 2) {
            half = deep;
        }
    }
    const std::string original = line + "]\n\"Value\"=dword:00000001\n";
    fixtures::write_file(store, original);
    DWORD disposition = 0;
    HKEY key = open_key(HKEY_CURRENT_USER, deep.c_str(), KEY_ALL_ACCESS, &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    ASSERT_EQ(set_dword(key, u"Value", 2), ERROR_SUCCESS);
    ASSERT_EQ(set_dword(key, u"Added", 3), ERROR_SUCCESS);
    RegCloseKey(key);
    RegCloseKey(open_key(HKEY_CURRENT_USER, (half + u"\\Empty\\Leaf").c_str()));
    RegCloseKey(open_key(HKEY_CURRENT_USER, u"Software\\ZEPH"));
    EXPECT_LT(fixtures::read_file(store).size(), 3 * original.size());

    reread_store(root);
    struct Case {
        std::u16string key;
        const char16_t* value;  // null: only the key is looked for
        DWORD expected;
    };
    const Case cases[] = {
        {deep, u"Value", 2},          {deep, u"Added", 3},    {half, nullptr, 0},
        {half + u"\\Empty", nullptr, 0}, {half + u"\\Empty\\Leaf", nullptr, 0},
        {u"Software\\ZEPH", nullptr, 0}, {u"Software", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key.begin(), c.key.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(c.key.size(), 40))));
        disposition = 0;
        key = open_key(HKEY_CURRENT_USER, c.key.c_str(), KEY_READ, &disposition);
        EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
        if (c.value != nullptr) {
            DWORD value = 0;
            DWORD size = 4;
            EXPECT_EQ(RegQueryValueExW(key, c.value, nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(value, c.expected);
        }
        RegCloseKey(key);
    }
    EXPECT_EQ(platform::registry_load_problems(), 0);
}

// A string stored with its terminator, as the program stores the ringtone's path, is written
// as its text alone; a file that holds the terminator as an escape reads the same; and every
// string, terminated or not, comes back from the file with exactly its bytes.
TEST(PlatformRegistry, AStringsTerminatorIsNotWrittenAsAnEscape) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const std::u16string path = u"\\Windows\\Rings\\clip.mp3";
    HKEY key = open_key(HKEY_CURRENT_USER, u"ControlPanel\\Sounds\\RingTone0");
    ASSERT_EQ(set_string(key, u"Sound", std::u16string(path.c_str(), path.size() + 1)), ERROR_SUCCESS);
    const std::string text = fixtures::read_file(store);
    EXPECT_EQ(text.find("%u0000"), std::string::npos) << text;
    EXPECT_NE(text.find("\\Windows\\Rings\\clip.mp3\""), std::string::npos) << text;

    struct Case {
        const char16_t* name;
        std::u16string units;
    };
    const Case cases[] = {
        {u"Terminated", std::u16string(u"abc", 4)},  {u"Bare", u"abc"},
        {u"EmptyTerminated", std::u16string(1, 0)}, {u"Empty", u""},
        {u"TwoZeros", std::u16string(u"ab\0", 4)},    {u"OnlyZeros", std::u16string(3, 0)},
        {u"Sound", std::u16string(path.c_str(), path.size() + 1)},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(set_string(key, c.name, c.units), ERROR_SUCCESS);
    }
    RegCloseKey(key);
    // A file from before, with the terminator as an escape, beside the one written now.
    fixtures::write_file(store, fixtures::read_file(store) +
                                    "[HKEY_CURRENT_USER\\ControlPanel\\Sounds\\RingTone1]\n"
                                    "\"Sound\"=sz:\"\\Windows\\Rings\\clip.mp3%u0000\"\n");
    auto read_back = [](const char16_t* sub_key, const char16_t* name) {
        HKEY key = open_key(HKEY_CURRENT_USER, sub_key, KEY_READ);
        char16_t buffer[64] = {};
        DWORD size = sizeof buffer;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size), ERROR_SUCCESS);
        EXPECT_EQ(type, REG_SZ);
        RegCloseKey(key);
        return std::u16string(buffer, size / 2);
    };
    for (const Case& c : cases) {
        EXPECT_EQ(read_back(u"ControlPanel\\Sounds\\RingTone0", c.name), c.units)
            << std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name));
    }
    EXPECT_EQ(read_back(u"ControlPanel\\Sounds\\RingTone1", u"Sound"), std::u16string(path.c_str(), path.size() + 1));
    EXPECT_EQ(platform::registry_load_problems(), 0);
}

TEST(PlatformRegistry, ValuesPersistAcrossProcesses) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 5), ERROR_SUCCESS);
    std::string out = root.host("out.txt");
    ASSERT_EQ(fixtures::run_command(tool(root, "get-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log > " + out)), 0);
    EXPECT_EQ(fixtures::read_file(out), "5\n");
    // Another process changes it: this one sees the new value on its next read.
    ASSERT_EQ(fixtures::run_command(tool(root, "set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 9")), 0);
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 9u);
    // And its own next write keeps what the other process wrote.
    ASSERT_EQ(fixtures::run_command(tool(root, "set-string 'HKEY_CURRENT_USER\\Software\\ZEPH' Language German")), 0);
    ASSERT_EQ(set_dword(key, u"Flicker", 1), ERROR_SUCCESS);
    ASSERT_EQ(fixtures::run_command(tool(root, "get-string 'HKEY_CURRENT_USER\\Software\\ZEPH' Language > " + out)), 0);
    EXPECT_EQ(fixtures::read_file(out), "German\n");
    RegCloseKey(key);
}

// Two processes changing the store at once take turns, also when one reaches it through a
// link (a store in the configuration folder, with no device root to stay inside) and the other
// names the file itself.
TEST(PlatformRegistry, WritersInTwoProcessesLoseNothing) {
    fixtures::DeviceRoot root;
    fixtures::TempDir other;
    std::filesystem::create_directories(other.file("vantrel"));
    std::filesystem::create_directories(root.host("Windows"));
    std::filesystem::create_symlink(root.host("Windows/registry"), other.file("vantrel/registry"));
    struct Case {
        const char* what;
        std::string second_writer;  // the environment of the second process
    };
    const Case cases[] = {
        {"same store", root.environment()},
        {"through a link", "-u VANTREL_ROOT XDG_CONFIG_HOME=" + fixtures::shell_quoted(other.path())},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::write_file(root.host("Windows/registry"), "");
        std::string command = tool(root, "fill 'HKEY_CURRENT_USER\\Race' a 150") + " & " +
                              tool(c.second_writer, "fill 'HKEY_CURRENT_USER\\Race' b 150") + " & wait";
        ASSERT_EQ(fixtures::run_command(command), 0);
        HKEY key = open_key(HKEY_CURRENT_USER, u"Race", KEY_READ);
        int lost = 0;
        for (char16_t prefix : {u'a', u'b'}) {
            for (int i = 0; i < 150; ++i) {
                std::u16string name(1, prefix);
                for (char c : std::to_string(i)) {
                    name.push_back(static_cast<char16_t>(c));
                }
                DWORD value = 0;
                DWORD size = 4;
                if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size) !=
                        ERROR_SUCCESS ||
                    value != static_cast<DWORD>(i)) {
                    ++lost;
                }
            }
        }
        EXPECT_EQ(lost, 0);
        RegCloseKey(key);
    }
}

// A process that holds the lock and neither ends nor lets go (stopped, as a debugger or Ctrl+Z
// leaves it) is waited for a bounded time: each change then fails as a sharing violation and
// the process goes on; once the holder is gone the next change is written.
TEST(PlatformRegistry, AStoppedLockHolderFailsTheChangeInsteadOfHangingIt) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 1), ERROR_SUCCESS);
    auto holder = std::make_unique<fixtures::StoppedLockHolder>(root.host("Windows/registry.lock"));
    ASSERT_TRUE(holder->holding());
    HKEY made = nullptr;
    EXPECT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\New", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &made, nullptr),
              LONG(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(set_dword(key, u"Log", 2), LONG(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(RegDeleteValueW(key, u"Log"), LONG(ERROR_SHARING_VIOLATION));
    DWORD value = 0;
    DWORD size = 4;
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS)
        << "a read needs no lock";
    EXPECT_EQ(value, 1u);
    holder.reset();
    EXPECT_EQ(set_dword(key, u"Log", 3), ERROR_SUCCESS);
    reread_store(root);
    EXPECT_EQ(RegQueryValueExW(key, u"Log", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 3u);
    RegCloseKey(key);
}

TEST(PlatformRegistry, AWriterKilledMidRunLeavesAValidStore) {
    fixtures::DeviceRoot root;
    HKEY key = open_key(HKEY_CURRENT_USER, u"Churn", KEY_READ);
    DWORD last = 0;
    for (const char* seconds : {"0.3", "0.45", "0.6", "0.75", "0.9"}) {
        // timeout exits 137 after its SIGKILL.
        int status = fixtures::run_command("timeout -s KILL " + std::string(seconds) + " " +
                                           tool(root, "churn 'HKEY_CURRENT_USER\\Churn'") + " 2>/dev/null");
        EXPECT_EQ(status, 137);
        DWORD counter = 0;
        DWORD size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"Counter", nullptr, nullptr, reinterpret_cast<BYTE*>(&counter), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(platform::registry_load_problems(), 0);
        EXPECT_GT(counter, last) << "each run continues from the last value it completed";
        std::u16string text(8192, u'\0');
        size = static_cast<DWORD>(text.size() * 2);
        ASSERT_EQ(RegQueryValueExW(key, u"Text", nullptr, nullptr, reinterpret_cast<BYTE*>(text.data()), &size),
                  ERROR_SUCCESS);
        text.resize(size / 2);
        std::string number(text.begin() + 6, text.begin() + static_cast<std::ptrdiff_t>(text.find(u' ', 6)));
        // Text is written before Counter: it holds the counter or the one after it.
        DWORD text_number = static_cast<DWORD>(std::stoul(number));
        EXPECT_TRUE(text_number == counter || text_number == counter + 1) << text_number << " " << counter;
        last = counter;
    }
    RegCloseKey(key);
    // The next write clears what the killed writers left half made.
    ASSERT_EQ(fixtures::run_command(tool(root, "set-dword 'HKEY_CURRENT_USER\\Churn' After 1")), 0);
    EXPECT_EQ(fixtures::names_in(root.host("Windows")), (std::set<std::string>{"registry", "registry.lock"}));
}

// The DWORD a key holds under the name, as the program asks for it (open, ask for the size,
// read, close); "missing" when there is none.
std::string ask_dword(const char16_t* sub_key, const char16_t* name) {
    HKEY key = open_key(HKEY_CURRENT_USER, sub_key, KEY_READ);
    DWORD value = 0;
    DWORD type = 0;
    DWORD size = 1;
    BYTE probe = 0;
    LONG answer = RegQueryValueExW(key, name, nullptr, &type, &probe, &size);
    if (answer == ERROR_MORE_DATA) {
        size = 4;
        answer = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    }
    RegCloseKey(key);
    return answer == ERROR_SUCCESS && type == REG_DWORD ? std::to_string(value) : "missing";
}

// A store of many keys, its ZEPH key first with "Log" 1: about 1.3 MB.
std::string large_store() {
    std::string text = "[HKEY_CURRENT_USER\\Software\\ZEPH]\n\"Log\"=dword:00000001\n";
    for (int i = 0; i < 20000; ++i) {
        text += "[HKEY_CURRENT_USER\\Software\\Other\\Key" + std::to_string(i) + "]\n\"Value\"=dword:00000002\n";
    }
    return text;
}

// While its file stays the same the store is read once, however often it is asked (a start asks
// hundreds of times: every log line asks whether the log is on); its own write needs no read, and
// another process's write is read once.
TEST(PlatformRegistry, TheFileIsReadAgainOnlyWhenItChanged) {
    if (fixtures::bytes_read_by_process() == 0) {
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    }
    fixtures::DeviceRoot root;
    const std::string text = large_store();
    fixtures::write_file(root.host("Windows/registry"), text);
    ASSERT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "1");
    uint64_t before = fixtures::bytes_read_by_process();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "1");
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Flicker"), "missing");
    }
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Flicker", 1), ERROR_SUCCESS);
    RegCloseKey(key);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Flicker"), "1");
    }
    EXPECT_LT(fixtures::bytes_read_by_process() - before, text.size());

    ASSERT_EQ(fixtures::run_command(tool(root, "set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 7")), 0);
    before = fixtures::bytes_read_by_process();
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "7");
    }
    EXPECT_LT(fixtures::bytes_read_by_process() - before, 2 * text.size());
}

// Lines the store cannot read are told once per read of the file, in one line however many.
TEST(PlatformRegistry, LinesItCannotReadAreToldInOneLine) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    struct Case {
        int bad_lines;
        const char* told;
    };
    const Case cases[] = {
        {1, "line 3 kept as it is: bad DWORD"},
        {100000, ": 100000 lines kept as they are, the first at line 3: bad DWORD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad_lines);
        std::string text = "[HKEY_CURRENT_USER\\Software\\ZEPH]\n\"Log\"=dword:00000001\n";
        for (int i = 0; i < c.bad_lines; ++i) {
            text += "\"Flicker\"=dword:x\n";
        }
        fixtures::write_file(store, text);
        const std::string err = root.host("err.txt");
        ASSERT_EQ(fixtures::run_command(tool(root, "get-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log") +
                                        " >/dev/null 2>" + err),
                  0);
        const std::string said = fixtures::read_file(err);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said.substr(0, 500);
        EXPECT_NE(said.find(c.told), std::string::npos) << said.substr(0, 500);
        EXPECT_EQ(platform::registry_load_problems(), c.bad_lines);
    }
}

// A helper process that keeps the store loaded between questions, one a line
// (registry_tool watch): an empty line asks for the value, "set N" writes it.
class Watcher {
public:
    Watcher(const std::string& key, const std::string& name) {
        int ends[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            return;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 0);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
        std::string program = fixtures::helper_program("registry_tool");
        std::string command = "watch";
        std::vector<std::string> words = {program, command, key, name};
        std::vector<char*> arguments;
        for (std::string& word : words) {
            arguments.push_back(word.data());
        }
        arguments.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, arguments.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        close(ends[1]);
        socket_ = ends[0];
    }
    ~Watcher() {
        if (socket_ >= 0) {
            shutdown(socket_, SHUT_WR);  // the helper ends at the end of its input
            close(socket_);
        }
        if (pid_ > 0) {
            waitpid(pid_, nullptr, 0);
        }
    }
    Watcher(const Watcher&) = delete;
    Watcher& operator=(const Watcher&) = delete;

    // The helper's answer, "gone" when it gave none.
    std::string ask(const std::string& question = "") {
        const std::string line = question + "\n";
        if (pid_ <= 0 || send(socket_, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
            return "gone";
        }
        std::string answer;
        char c = 0;
        while (recv(socket_, &c, 1, 0) == 1 && c != '\n') {
            answer.push_back(c);
        }
        return c == '\n' ? answer : "gone";
    }

private:
    pid_t pid_ = -1;
    int socket_ = -1;
};

// Two processes that keep the store loaded each see the other's change at their next query,
// also a change that keeps the file's size and the second of its modification time: a new file
// at the same time to the nanosecond, or the same file edited in place.
TEST(PlatformRegistry, EachProcessSeesTheOthersChangeAtItsNextQuery) {
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    ASSERT_EQ(set_dword(key, u"Log", 1), ERROR_SUCCESS);
    Watcher other("HKEY_CURRENT_USER\\Software\\ZEPH", "Log");
    ASSERT_EQ(other.ask(), "1");
    ASSERT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "1");
    enum How { this_process_writes, the_other_writes, edited_in_place };
    struct Case {
        const char* what;
        How how;
        DWORD value;
    };
    const Case cases[] = {
        {"this process writes", this_process_writes, 2},
        {"the other process writes", the_other_writes, 3},
        {"edited in place", edited_in_place, 4},
        {"the other process writes again", the_other_writes, 5},
        {"this process writes again", this_process_writes, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct stat before;
        ASSERT_EQ(stat(store.c_str(), &before), 0);
        const std::string value = std::to_string(c.value);
        if (c.how == this_process_writes) {
            ASSERT_EQ(set_dword(key, u"Log", c.value), ERROR_SUCCESS);
        } else if (c.how == the_other_writes) {
            ASSERT_EQ(other.ask("set " + value), "ok");
        } else {
            std::string text = fixtures::read_file(store);
            const size_t at = text.find("\"Log\"=dword:");
            ASSERT_NE(at, std::string::npos);
            text.replace(at + 12, 8, "0000000" + value);
            int fd = open(store.c_str(), O_WRONLY);
            ASSERT_GE(fd, 0);
            EXPECT_EQ(pwrite(fd, text.data(), text.size(), 0), static_cast<ssize_t>(text.size()));
            close(fd);
        }
        struct stat after;
        ASSERT_EQ(stat(store.c_str(), &after), 0);
        ASSERT_EQ(after.st_size, before.st_size);
        timespec times[2] = {{0, UTIME_OMIT}, before.st_mtim};
        if (c.how == edited_in_place) {
            ASSERT_EQ(after.st_ino, before.st_ino);
            times[1].tv_nsec = (before.st_mtim.tv_nsec + 1) % 1000000000;
        }
        ASSERT_EQ(utimensat(AT_FDCWD, store.c_str(), times, 0), 0);
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), value);
        EXPECT_EQ(other.ask(), value);
    }
    RegCloseKey(key);
}

// A file edited by hand reads as the same store: a byte-order mark before its first line, blanks
// after a key line's ']', CR LF or CR line ends. A write edits the key's one section, in the
// file's own line ends, and keeps the file's other bytes.
TEST(PlatformRegistry, HandEditedStoresReadAsTheSameStore) {
    struct Case {
        const char* what;
        std::string mark;       // before the first line
        std::string after_key;  // after each key line's ']'
        std::string end;        // of each line
    };
    const Case cases[] = {
        {"byte-order mark", "\xEF\xBB\xBF", "", "\n"},
        {"blanks after ']'", "", " \t ", "\n"},
        {"CR LF line ends", "", "", "\r\n"},
        {"CR line ends", "", "", "\r"},
        {"all at once", "\xEF\xBB\xBF", "  ", "\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot root;
        const std::string store = root.host("Windows/registry");
        auto text = [&c](const std::string& log, bool flicker) {
            std::string text = c.mark + "[HKEY_CURRENT_USER\\Software\\ZEPH]" + c.after_key + c.end +
                               "\"Log\"=dword:" + log + c.end + "\"Name\"=text:\"Vantrel\"" + c.end;
            if (flicker) {
                text += "\"Flicker\"=dword:00000000" + c.end;
            }
            return text + "[HKEY_LOCAL_MACHINE\\System\\State\\Phone]" + c.after_key + c.end +
                   "\"Active Call Count\"=dword:00000000" + c.end;
        };
        fixtures::write_file(store, text("00000001", false));
        HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "1");
        char16_t name[16] = {};
        DWORD size = sizeof name;
        EXPECT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(name), &size),
                  ERROR_SUCCESS);
        EXPECT_EQ(std::u16string(name), u"Vantrel");
        EXPECT_EQ(platform::registry_load_problems(), 0);
        ASSERT_EQ(set_dword(key, u"Log", 2), ERROR_SUCCESS);
        ASSERT_EQ(set_dword(key, u"Flicker", 0), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(fixtures::read_file(store), text("00000002", true));
        reread_store(root);
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "2");
        EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Flicker"), "0");
        EXPECT_EQ(platform::registry_load_problems(), 0);
    }
}

// What a forked child of the test finds wrong with a write the file does not take (empty when
// nothing): the store answers as before, without reading the file again, and the next write
// that the file takes holds nothing of the failed one.
std::string check_failed_write(const std::string& store, const std::string& original) {
    HKEY key = open_key(HKEY_CURRENT_USER, u"Software\\ZEPH");
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    rlimit small = limit;
    small.rlim_cur = original.size() + 1000;  // too small for the new value
    signal(SIGXFSZ, SIG_IGN);
    if (setrlimit(RLIMIT_FSIZE, &small) != 0) {
        return "the file size limit could not be set";
    }
    const uint64_t before = fixtures::bytes_read_by_process();
    std::string wrong;
    if (set_string(key, u"Big", std::u16string(50000, u'x')) != ERROR_WRITE_FAULT) {
        wrong += "the write did not fail; ";
    }
    setrlimit(RLIMIT_FSIZE, &limit);
    if (RegQueryValueExW(key, u"Big", nullptr, nullptr, nullptr, nullptr) != ERROR_FILE_NOT_FOUND) {
        wrong += "the failed value is there; ";
    }
    if (ask_dword(u"Software\\ZEPH", u"Log") != "1") {
        wrong += "Log is not 1; ";
    }
    if (fixtures::bytes_read_by_process() - before >= original.size()) {
        wrong += "the file was read again; ";
    }
    if (set_dword(key, u"Log", 2) != ERROR_SUCCESS) {
        wrong += "the next write failed; ";
    }
    std::string expected = original;
    expected.replace(expected.find("dword:00000001"), 14, "dword:00000002");
    if (fixtures::read_file(store) != expected) {
        wrong += "the file holds other than the one change; ";
    }
    RegCloseKey(key);
    return wrong;
}

TEST(PlatformRegistry, AFailedWriteLeavesTheStoreAsItWas) {
    if (fixtures::bytes_read_by_process() == 0) {
        GTEST_SKIP() << "the system does not count the bytes a process reads";
    }
    fixtures::DeviceRoot root;
    const std::string store = root.host("Windows/registry");
    const std::string text = large_store();
    fixtures::write_file(store, text);
    ASSERT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "1");
    // The child is a fork of this process, with the store it has loaded.
    const std::string style = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(
        {
            const std::string wrong = check_failed_write(store, text);
            std::fprintf(stderr, "%s\n", wrong.c_str());
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    GTEST_FLAG_SET(death_test_style, style);
}

// Keys hundreds of thousands of levels deep are read, changed and let go: no step walks them by
// recursion.
TEST(PlatformRegistry, AKeyHundredsOfThousandsOfLevelsDeepIsLetGo) {
    std::u16string deep;
    {
        fixtures::DeviceRoot root;
        const int levels = 300000;
        std::string line = "[HKEY_CURRENT_USER";
        for (int i = 0; i < levels; ++i) {
            line += "\\k";
            deep += i == 0 ? u"k" : u"\\k";
        }
        fixtures::write_file(root.host("Windows/registry"), line + "]\n\"Value\"=dword:00000001\n");
        HKEY key = open_key(HKEY_CURRENT_USER, deep.c_str());
        ASSERT_EQ(set_dword(key, u"Value", 2), ERROR_SUCCESS);
        RegCloseKey(key);
        EXPECT_EQ(ask_dword(deep.c_str(), u"Value"), "2");
    }
    fixtures::DeviceRoot other;
    EXPECT_EQ(ask_dword(u"Software\\ZEPH", u"Log"), "missing");  // the deep store is let go
}

}  // namespace
