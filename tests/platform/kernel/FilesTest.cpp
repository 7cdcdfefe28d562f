#include "platform/kernel/Files.h"

#include <gtest/gtest.h>

#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/mount.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <future>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/DevicePath.h"
#include "platform/kernel/HostFiles.h"
#include "platform/kernel/Unicode.h"
#include "platform/registry/Registry.h"
#include "tests/fixtures/BoundSocket.h"
#include "tests/fixtures/DeepFolder.h"
#include "tests/fixtures/DeviceRoot.h"

namespace {

using fixtures::DeviceRoot;

HANDLE open_file(const char16_t* path, DWORD access, DWORD creation, DWORD share = FILE_SHARE_READ) {
    return CreateFileW(path, access, share, nullptr, creation, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_RANDOM_ACCESS, nullptr);
}

std::string read_all(HANDLE h) {
    std::string out(256, '\0');
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, out.data(), static_cast<DWORD>(out.size()), &n, nullptr));
    out.resize(n);
    return out;
}

void write_text(HANDLE h, const std::string& text) {
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &n, nullptr));
    EXPECT_EQ(n, text.size());
}

// Opens, writes a byte when it may and closes; whether it opened, the open's error kept.
bool write_through(const std::u16string& path, DWORD access, DWORD creation) {
    HANDLE h = open_file(path.c_str(), access, creation);
    const DWORD error = GetLastError();
    if (h != INVALID_HANDLE_VALUE && (access & GENERIC_WRITE)) write_text(h, "x");
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    SetLastError(error);
    return h != INVALID_HANDLE_VALUE;
}

TEST(KernelFiles, OpenModesCreateTruncateKeepAndReportLastError) {
    DeviceRoot box;
    fixtures::write_file(box.host("old.txt"), "12345");
    struct Case {
        const char16_t* path;
        DWORD access;
        DWORD creation;
        bool opens;
        DWORD error;
        std::string content_after;  // host content after open and close
    } cases[] = {
        {u"\\missing.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, ""},
        {u"\\no\\such\\folder.txt", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, ""},
        {u"\\no\\such\\folder.txt", GENERIC_WRITE, CREATE_ALWAYS, false, ERROR_PATH_NOT_FOUND, ""},
        {u"\\old.txt", GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, "12345"},
        {u"\\old.txt", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "12345"},
        {u"\\old.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, "12345"},
        {u"\\old.txt", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, ""},
        {u"\\new1.txt", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"\\new2.txt", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, ""},
        {u"\\new3.txt", GENERIC_WRITE, CREATE_NEW, true, ERROR_SUCCESS, ""},
        {u"\\old.txt", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, ""},
        {u"\\", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, ""},
        {u"", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, ""},
    };
    for (const Case& c : cases) {
        std::string name = std::filesystem::path(std::u16string(c.path)).string();
        SetLastError(12345);
        HANDLE h = open_file(c.path, c.access, c.creation);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << name;
        EXPECT_EQ(GetLastError(), c.error) << name;
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_TRUE(CloseHandle(h));
            std::string relative = name.substr(1);
            EXPECT_EQ(fixtures::read_file(box.host(relative)), c.content_after) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(box.host("missing.txt")));
}

TEST(KernelFiles, UnsupportedArgumentsAreRefused) {
    DeviceRoot box;
    fixtures::write_file(box.host("a.txt"), "x");
    EXPECT_EQ(CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, 5 /* TRUNCATE_EXISTING */, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(CreateFileW(u"\\a.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0x40000000, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(open_file(u"\\a.txt", 0, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(KernelFiles, ShareReadLetsReadersMeetButNotWriters) {
    DeviceRoot box;
    fixtures::write_file(box.host("s.bin"), "content");
    HANDLE reader = open_file(u"\\s.bin", GENERIC_READ, OPEN_EXISTING);
    ASSERT_NE(reader, INVALID_HANDLE_VALUE);
    HANDLE second_reader = open_file(u"\\S.BIN", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(second_reader, INVALID_HANDLE_VALUE);
    CloseHandle(second_reader);

    // A writer is refused while a reader holds the file, and the refused
    // create-always must not have truncated it.
    EXPECT_EQ(open_file(u"\\s.bin", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(fixtures::read_file(box.host("s.bin")), "content");
    EXPECT_FALSE(DeleteFileW(u"\\s.bin"));
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    CloseHandle(reader);

    HANDLE writer = open_file(u"\\s.bin", GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(writer, INVALID_HANDLE_VALUE);
    EXPECT_EQ(open_file(u"\\s.bin", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    EXPECT_EQ(open_file(u"\\s.bin", GENERIC_WRITE, OPEN_ALWAYS), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
    // A reader that shares writing may join a writer that shares reading.
    HANDLE tolerant = open_file(u"\\s.bin", GENERIC_READ, OPEN_EXISTING, FILE_SHARE_READ | FILE_SHARE_WRITE);
    EXPECT_NE(tolerant, INVALID_HANDLE_VALUE);
    CloseHandle(tolerant);
    CloseHandle(writer);
    EXPECT_TRUE(DeleteFileW(u"\\s.bin"));
}

TEST(KernelFiles, ReadWriteSeekAndSize) {
    DeviceRoot box;
    HANDLE h = open_file(u"\\rw.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    write_text(h, "0123456789");
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);
    EXPECT_EQ(read_all(h), "");  // at the end: success with nothing read
    EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_CURRENT), 6u);
    EXPECT_EQ(read_all(h), "6789");
    EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
    char two[2];
    DWORD n = 0;
    EXPECT_TRUE(ReadFile(h, two, 2, &n, nullptr));
    EXPECT_EQ(std::string(two, n), "23");
    EXPECT_EQ(SetFilePointer(h, -3, nullptr, FILE_END), 7u);
    SetLastError(0);
    EXPECT_EQ(SetFilePointer(h, -11, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_NEGATIVE_SEEK);
    EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 7u);  // a refused move leaves the pointer
    EXPECT_EQ(SetFilePointer(h, 20, nullptr, FILE_BEGIN), 20u);  // beyond the end is allowed
    write_text(h, "x");
    EXPECT_EQ(GetFileSize(h, nullptr), 21u);
    EXPECT_TRUE(FlushFileBuffers(h));
    CloseHandle(h);
    EXPECT_EQ(fixtures::read_file(box.host("rw.bin")).substr(0, 10), "0123456789");
}

TEST(KernelFiles, AccessAndHandleErrors) {
    DeviceRoot box;
    fixtures::write_file(box.host("r.bin"), "abc");
    HANDLE reader = open_file(u"\\r.bin", GENERIC_READ, OPEN_EXISTING);
    DWORD n = 7;
    EXPECT_FALSE(WriteFile(reader, "x", 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(n, 0u);
    EXPECT_FALSE(FlushFileBuffers(reader));
    CloseHandle(reader);
    HANDLE writer = open_file(u"\\w.bin", GENERIC_WRITE, CREATE_ALWAYS);
    char c;
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    CloseHandle(writer);

    // A closed handle fails cleanly in every call.
    EXPECT_FALSE(ReadFile(writer, &c, 1, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GetFileSize(writer, nullptr), INVALID_FILE_SIZE);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(SetFilePointer(writer, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(FlushFileBuffers(writer));
}

TEST(KernelFiles, PathsMatchCaseInsensitivelyAndNewNamesKeepTheirSpelling) {
    DeviceRoot box;
    fixtures::write_file(box.host("Music/Rock/Song.MP3"), "tune");
    for (const char16_t* path : {u"\\Music\\Rock\\Song.MP3", u"\\music\\ROCK\\song.mp3", u"/MUSIC/rock/SONG.Mp3",
                                 u"Music\\Rock\\Song.MP3", u"\\Music\\.\\Rock\\..\\Rock\\\\Song.MP3"}) {
        HANDLE h = open_file(path, GENERIC_READ, OPEN_EXISTING);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << std::filesystem::path(std::u16string(path)).string();
        if (h != INVALID_HANDLE_VALUE) {
            EXPECT_EQ(read_all(h), "tune");
            CloseHandle(h);
        }
    }
    HANDLE h = open_file(u"\\MUSIC\\rock\\New Song.txt", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(std::filesystem::exists(box.host("Music/Rock/New Song.txt")));
}

TEST(KernelFiles, PathsAboveTheRootAreRefused) {
    DeviceRoot box;
    fixtures::write_file(box.host("inside.txt"), "in");
    for (const char16_t* path : {u"\\..\\outside.txt", u"\\a\\..\\..\\outside.txt", u"..", u"/../../etc/passwd"}) {
        SetLastError(0);
        EXPECT_EQ(open_file(path, GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        EXPECT_FALSE(CreateDirectoryW(path, nullptr));
        EXPECT_FALSE(DeleteFileW(path));
    }
    EXPECT_FALSE(std::filesystem::exists(box.host("../outside.txt")));
    HANDLE h = open_file(u"\\a\\..\\inside.txt", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
}

TEST(KernelFiles, DirectoriesAndDeletion) {
    DeviceRoot box;
    EXPECT_TRUE(CreateDirectoryW(u"\\Dir", nullptr));
    EXPECT_FALSE(CreateDirectoryW(u"\\dir", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(CreateDirectoryW(u"\\missing\\child", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(CreateDirectoryW(u"", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(box.host("Dir")));

    EXPECT_FALSE(DeleteFileW(u"\\Dir"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(DeleteFileW(u"\\Dir\\none.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(DeleteFileW(u"\\nowhere\\none.txt"));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    fixtures::write_file(box.host("Dir/File.txt"), "x");
    EXPECT_TRUE(DeleteFileW(u"\\DIR\\file.TXT"));
    EXPECT_FALSE(std::filesystem::exists(box.host("Dir/File.txt")));
}

// A FIFO, a socket or a device named like a file is refused at once: opening a FIFO would
// wait for a writer (or a reader) for good.
TEST(KernelFiles, OnlyRegularFilesOpen) {
    DeviceRoot box;
    ASSERT_EQ(mkfifo(box.host("pipe.mp3").c_str(), 0666), 0);
    const fixtures::BoundSocket listener(box.host("socket.wav"));
    ASSERT_TRUE(listener.bound());
    std::filesystem::create_symlink("/dev/zero", box.host("zero.ogg"));
    struct Case {
        const char16_t* path;
        DWORD access;
        DWORD creation;
    };
    const Case cases[] = {
        {u"\\pipe.mp3", GENERIC_READ, OPEN_EXISTING},
        {u"\\pipe.mp3", GENERIC_WRITE, CREATE_ALWAYS},
        {u"\\pipe.mp3", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
        {u"\\socket.wav", GENERIC_READ, OPEN_EXISTING},
        {u"\\zero.ogg", GENERIC_READ, OPEN_EXISTING},
        {u"\\zero.ogg", GENERIC_WRITE, CREATE_ALWAYS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)) + " " +
                     std::to_string(c.access));
        auto opening = std::async(std::launch::async, [&] {
            HANDLE h = open_file(c.path, c.access, c.creation);
            return std::make_pair(h, GetLastError());
        });
        if (opening.wait_for(std::chrono::seconds(1)) != std::future_status::ready) {
            ADD_FAILURE() << "the open waits";
            // Meet the waiting open from the other end, so that it returns.
            const int other = open(box.host("pipe.mp3").c_str(), (c.access & GENERIC_WRITE ? O_RDONLY : O_WRONLY) | O_NONBLOCK);
            auto [h, error] = opening.get();
            if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            if (other >= 0) close(other);
            continue;
        }
        auto [h, error] = opening.get();
        EXPECT_EQ(h, INVALID_HANDLE_VALUE);
        EXPECT_EQ(error, ERROR_ACCESS_DENIED);
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
}

TEST(KernelFiles, MoveReplacesInOneStepOnlyWhenAsked) {
    DeviceRoot box;
    fixtures::write_file(box.host("new.tmp"), "new");
    fixtures::write_file(box.host("old.mp3"), "old");
    std::filesystem::create_directories(box.host("Folder"));
    EXPECT_FALSE(MoveFileExW(u"\\new.tmp", u"\\old.mp3", 0));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(fixtures::read_file(box.host("old.mp3")), "old");
    EXPECT_FALSE(MoveFileExW(u"\\new.tmp", u"\\Folder", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_FALSE(MoveFileExW(u"\\new.tmp", u"\\old.mp3", 0x2));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_FALSE(MoveFileExW(u"\\none.tmp", u"\\old.mp3", MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(MoveFileExW(u"\\NEW.tmp", u"\\old.mp3", MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
    EXPECT_EQ(fixtures::read_file(box.host("old.mp3")), "new");
    EXPECT_FALSE(std::filesystem::exists(box.host("new.tmp")));
    EXPECT_TRUE(MoveFileExW(u"\\old.mp3", u"\\Folder\\moved.mp3", 0));
    EXPECT_EQ(fixtures::read_file(box.host("Folder/moved.mp3")), "new");
}

// A file that replaces another whole is made beside it under a name of its own and put in place
// only by its commit: closed before, it leaves nothing and the old file as it was. It takes the
// replaced file's mode (a new file the usual one), whether the name is the file or a link to it.
TEST(KernelFiles, AReplacementIsPutInPlaceOnlyByItsCommitKeepingTheMode) {
    DeviceRoot box;
    fixtures::write_file(box.host("Music/model.mp3"), "old");
    ASSERT_EQ(chmod(box.host("Music/model.mp3").c_str(), 0604), 0);
    std::filesystem::create_symlink("model.mp3", box.host("Music/linked.mp3"));
    std::filesystem::create_symlink("later.mp3", box.host("Music/dangling.mp3"));
    const mode_t mask = umask(0);
    umask(mask);
    struct Case {
        const char16_t* name;
        const char* file;  // what is replaced
        mode_t mode;
    };
    const Case cases[] = {
        {u"\\Music\\model.mp3", "Music/model.mp3", 0604},
        {u"\\music\\LINKED.mp3", "Music/model.mp3", 0604},
        {u"\\Music\\fresh.mp3", "Music/fresh.mp3", 0666 & ~mask},
        {u"\\Music\\dangling.mp3", "Music/later.mp3", 0666 & ~mask},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string before = fixtures::read_file(box.host(c.file));
        for (bool commit : {false, true}) {
            SetLastError(0);
            HANDLE h = platform::create_replacement(c.name);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
            write_text(h, "new");
            EXPECT_EQ(fixtures::read_file(box.host(c.file)), before) << "not before the commit";
            EXPECT_EQ(std::filesystem::exists(box.host(c.file)), !before.empty());
            if (commit) {
                EXPECT_TRUE(platform::commit_replacement(h));
            }
            CloseHandle(h);
            EXPECT_EQ(fixtures::read_file(box.host(c.file)), commit ? "new" : before);
        }
        struct stat info;
        ASSERT_EQ(lstat(box.host(c.file).c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_mode & 07777, c.mode);
    }
    EXPECT_TRUE(std::filesystem::is_symlink(box.host("Music/linked.mp3")));
    EXPECT_TRUE(std::filesystem::is_symlink(box.host("Music/dangling.mp3")));
    EXPECT_EQ(fixtures::names_in(box.host("Music")), (std::set<std::string>{"dangling.mp3", "fresh.mp3", "later.mp3", "linked.mp3", "model.mp3"}));
    EXPECT_FALSE(platform::commit_replacement(INVALID_HANDLE_VALUE));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE plain = open_file(u"\\Music\\fresh.mp3", GENERIC_WRITE, OPEN_EXISTING);
    EXPECT_FALSE(platform::commit_replacement(plain)) << "a file opened otherwise replaces nothing";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    CloseHandle(plain);
}

// The permission bits that the partial files in `folder` had at any of the system calls of
// `write`, run in a child stopped at each of them (ptrace); -1 when the child cannot be traced.
int partial_modes_seen(const std::string& folder, const std::function<void()>& write) {
    const pid_t child = fork();
    if (child < 0) {
        return -1;
    }
    if (child == 0) {
        if (ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
            _exit(2);
        }
        raise(SIGSTOP);
        write();
        _exit(0);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFSTOPPED(status)) {
        return -1;
    }
    ptrace(PTRACE_SETOPTIONS, child, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL));
    int seen = 0;
    int signal = 0;
    while (ptrace(PTRACE_SYSCALL, child, nullptr, reinterpret_cast<void*>(static_cast<intptr_t>(signal))) == 0 &&
           waitpid(child, &status, 0) == child && WIFSTOPPED(status)) {
        signal = WSTOPSIG(status) == (SIGTRAP | 0x80) ? 0 : WSTOPSIG(status);
        for (const std::string& name : fixtures::names_in(folder)) {
            struct stat info;
            if (name.starts_with(".vantrel-part") && lstat((folder + "/" + name).c_str(), &info) == 0) {
                seen |= static_cast<int>(info.st_mode & 07777);
            }
        }
    }
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seen : -1;
}

// While a replacement is written, its partial file never grants more than the file it
// becomes: a private file's new content is never readable by another user, not for a moment.
TEST(KernelFiles, APartialFileNeverGrantsMoreThanTheFileItBecomes) {
    DeviceRoot box;
    struct Case {
        const char* name;
        int old_mode;  // -1: no file yet
        int mode;      // of the file made (the umask is 0)
    };
    const Case cases[] = {{"private.mp3", 0600, 0600}, {"shared.mp3", 0640, 0640}, {"new.mp3", -1, 0666}};
    std::filesystem::create_directories(box.host("Rings"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = box.host("Rings/") + c.name;
        if (c.old_mode >= 0) {
            fixtures::write_file(file, "old");
            ASSERT_EQ(chmod(file.c_str(), static_cast<mode_t>(c.old_mode)), 0);
        }
        const std::u16string device = u"\\Rings\\" + std::filesystem::path(c.name).u16string();
        const int seen = partial_modes_seen(box.host("Rings"), [&] {
            umask(0);
            HANDLE h = platform::create_replacement(device.c_str());
            DWORD n = 0;
            const bool done = h != INVALID_HANDLE_VALUE && WriteFile(h, "new", 3, &n, nullptr) &&
                              platform::commit_replacement(h);
            CloseHandle(h);
            if (!done) {
                _exit(3);
            }
        });
        if (seen < 0 && c.old_mode == 0600) {
            GTEST_SKIP() << "the writer cannot be traced here";
        }
        ASSERT_GE(seen, 0);
        EXPECT_EQ(seen & ~c.mode, 0) << std::oct << "partial file seen with " << seen;
        EXPECT_EQ(fixtures::read_file(file), "new");
        struct stat info;
        ASSERT_EQ(stat(file.c_str(), &info), 0);
        EXPECT_EQ(static_cast<int>(info.st_mode & 07777), c.mode);
    }
}

// A replacement lands at the file the links at the end of the name lead to, each link's text
// read from the folder where the link really lies (through linked folders on the disk, not by
// its text). A loop, a link out of the device's files, a path above the root, a missing folder
// name none.
TEST(KernelFiles, AReplacementLandsAtTheFileTheLinksLeadTo) {
    DeviceRoot box;
    fixtures::write_file(box.host("Music/song.mp3"), "song");
    fixtures::write_file(box.host("Windows/Rings/plain.mp3"), "plain");
    fixtures::write_file(box.host("real/a/music/tone.mp3"), "tone");
    fixtures::write_file(box.host("music/tone.mp3"), "unrelated");
    auto link = [&](const std::string& to, const std::string& at) { std::filesystem::create_symlink(to, box.host(at)); };
    link("../../Music/song.mp3", "Windows/Rings/relative.mp3");
    link(box.host("Music/song.mp3"), "Windows/Rings/absolute.mp3");
    link("relative.mp3", "Windows/Rings/chain.mp3");
    link("../../Music/later.mp3", "Windows/Rings/later.mp3");
    link("loop-b.mp3", "Windows/Rings/loop-a.mp3");
    link("loop-a.mp3", "Windows/Rings/loop-b.mp3");
    link("/etc/hostname", "Windows/Rings/outside.mp3");
    link("../Music", "Windows/Tunes");
    std::filesystem::create_directories(box.host("real/a/docs"));
    link("real/a/docs", "docs");
    link("../music/tone.mp3", "real/a/docs/tone.mp3");
    // Folders whose links lead out of the device's files, to a file there and a name not yet made.
    fixtures::TempDir outside;
    fixtures::write_file(outside.file("victim.mp3"), "outside");
    link(outside.path(), "Out");
    ASSERT_EQ(std::filesystem::path(outside.path()).parent_path(), std::filesystem::path(box.path()).parent_path());
    link("../../" + std::filesystem::path(outside.path()).filename().string(), "Windows/Away");
    struct Case {
        const char16_t* path;
        const char* file;  // null: none
        DWORD error;
    };
    const Case cases[] = {
        {u"\\Windows\\Rings\\plain.mp3", "Windows/Rings/plain.mp3", ERROR_SUCCESS},
        {u"\\Windows\\Rings\\missing.mp3", "Windows/Rings/missing.mp3", ERROR_SUCCESS},
        {u"\\Windows\\Rings\\relative.mp3", "Music/song.mp3", ERROR_SUCCESS},
        {u"\\windows\\RINGS\\Absolute.mp3", "Music/song.mp3", ERROR_SUCCESS},
        {u"/Windows/Rings/chain.mp3", "Music/song.mp3", ERROR_SUCCESS},
        {u"\\Windows\\Rings\\later.mp3", "Music/later.mp3", ERROR_SUCCESS},
        {u"\\Windows\\Tunes\\song.mp3", "Music/song.mp3", ERROR_SUCCESS},
        {u"\\docs\\tone.mp3", "real/a/music/tone.mp3", ERROR_SUCCESS},
        {u"\\Windows\\Rings\\loop-a.mp3", nullptr, ERROR_CANT_RESOLVE_FILENAME},
        {u"\\Windows\\Rings\\outside.mp3", nullptr, ERROR_ACCESS_DENIED},
        {u"\\Out\\victim.mp3", nullptr, ERROR_ACCESS_DENIED},
        {u"\\Out\\new.mp3", nullptr, ERROR_ACCESS_DENIED},
        {u"\\Windows\\Away\\victim.mp3", nullptr, ERROR_ACCESS_DENIED},
        {u"\\..\\outside.mp3", nullptr, ERROR_ACCESS_DENIED},
        {u"\\Missing\\new.mp3", nullptr, ERROR_PATH_NOT_FOUND},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::filesystem::path(std::u16string(c.path)).string());
        HANDLE h = platform::create_replacement(c.path);
        EXPECT_EQ(GetLastError(), c.error);
        EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.file != nullptr);
        if (h == INVALID_HANDLE_VALUE || c.file == nullptr) {
            CloseHandle(h);  // one made where none may be is never committed
            continue;
        }
        const std::string text = "new " + std::to_string(++n);
        write_text(h, text);
        EXPECT_TRUE(platform::commit_replacement(h));
        CloseHandle(h);
        EXPECT_EQ(fixtures::read_file(box.host(c.file)), text);
    }
    EXPECT_EQ(fixtures::read_file(box.host("music/tone.mp3")), "unrelated");
    EXPECT_EQ(fixtures::names_in(outside.path()), std::set<std::string>{"victim.mp3"});
    EXPECT_EQ(fixtures::read_file(outside.file("victim.mp3")), "outside");
    for (const char* at : {"Windows/Rings/relative.mp3", "Windows/Rings/absolute.mp3", "Windows/Rings/chain.mp3",
                           "Windows/Rings/later.mp3", "Windows/Tunes", "docs", "real/a/docs/tone.mp3"}) {
        EXPECT_TRUE(std::filesystem::is_symlink(box.host(at))) << at;
    }
}

// A replacement stays in the folder it was judged in: the folder's owner who, while the
// ringtone is written, moves the folder away and leaves at its name a link to a folder outside
// with a file of the partial file's name there, gets the new content in the folder moved, and
// the file outside is kept.
TEST(KernelFiles, AFolderSwappedForALinkWhileWritingLeadsNoReplacementOut) {
    DeviceRoot box;
    fixtures::TempDir outside;
    fixtures::write_file(box.host("Rings/victim.mp3"), "the user's");
    fixtures::write_file(outside.file("victim.mp3"), "someone else's");
    HANDLE h = platform::create_replacement(u"\\Rings\\victim.mp3");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    write_text(h, "new");
    std::string partial;
    for (const std::string& name : fixtures::names_in(box.host("Rings"))) {
        if (name.starts_with(".vantrel-part-")) partial = name;
    }
    ASSERT_FALSE(partial.empty());
    std::filesystem::rename(box.host("Rings"), box.host("Moved"));
    std::filesystem::create_symlink(outside.path(), box.host("Rings"));
    fixtures::write_file(outside.file(partial), "planted");
    EXPECT_TRUE(platform::commit_replacement(h));
    CloseHandle(h);
    EXPECT_EQ(fixtures::read_file(outside.file("victim.mp3")), "someone else's");
    EXPECT_EQ(fixtures::read_file(box.host("Moved/victim.mp3")), "new");
    EXPECT_EQ(fixtures::names_in(box.host("Moved")), std::set<std::string>{"victim.mp3"});
}

// Makes this process's openat2 fail as a kernel before it, or a sandbox's filter, makes it fail.
bool refuse_openat2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// The root's owner may swap a folder of the root for a link to a folder outside at any moment,
// back and forth: thousands of changes made meanwhile through that folder, of every kind the
// platform makes (a file written, emptied, made, replaced, removed, moved in, a new folder, the
// clean-up, the registry's store and lock), land in the folder of the root or nowhere, never
// outside, whether the kernel has openat2 or not. Each run in a child of its own.
TEST(KernelFiles, AFolderSwappedForALinkAtAnyMomentLeadsNoChangeOut) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (bool with_openat2 : {true, false}) {
        SCOPED_TRACE(with_openat2 ? "with openat2" : "openat2 refused");
        auto run = [&] {
            if (!with_openat2 && !refuse_openat2()) {
                std::fprintf(stderr, "openat2 cannot be refused here: nothing outside changed\n");
                std::_Exit(0);
            }
            DeviceRoot box;
            fixtures::TempDir outside;
            std::filesystem::create_directories(box.host("Windows"));
            std::filesystem::create_symlink(outside.path(), box.host("Away"));
            fixtures::write_file(outside.file("victim.mp3"), "outside");
            fixtures::write_file(outside.file(".vantrel-part-dead01"), "someone else's");
            const std::set<std::string> planted = fixtures::names_in(outside.path());
            std::atomic<bool> done{false};
            std::thread swapper([&] {
                while (!done) {
                    renameat2(AT_FDCWD, box.host("Windows").c_str(), AT_FDCWD, box.host("Away").c_str(), RENAME_EXCHANGE);
                }
            });
            HKEY key = nullptr;
            for (int i = 0; i < 3000; ++i) {
                fixtures::write_file(box.host("mine.mp3"), "mine");
                switch (i % 8) {
                case 0: write_through(u"\\Windows\\victim.mp3", GENERIC_WRITE, CREATE_ALWAYS); break;
                case 1: DeleteFileW(u"\\Windows\\victim.mp3"); break;
                case 2: CreateDirectoryW(u"\\Windows\\Sub", nullptr); break;
                case 3: MoveFileExW(u"\\mine.mp3", u"\\Windows\\victim.mp3", MOVEFILE_REPLACE_EXISTING); break;
                case 4: {
                    HANDLE h = platform::create_replacement(u"\\Windows\\victim.mp3");
                    DWORD n = 0;
                    if (h != INVALID_HANDLE_VALUE && WriteFile(h, "new", 3, &n, nullptr)) platform::commit_replacement(h);
                    CloseHandle(h);
                    break;
                }
                case 5: platform::remove_partial_files(u"\\Windows"); break;
                case 6:
                    if (RegCreateKeyExW(HKEY_CURRENT_USER, u"Software\\ZEPH", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                        nullptr) == ERROR_SUCCESS) {
                        RegCloseKey(key);
                    }
                    break;
                default: write_through(u"\\Windows\\log.txt", GENERIC_WRITE, OPEN_ALWAYS); break;
                }
            }
            done = true;
            swapper.join();
            const std::set<std::string> there = fixtures::names_in(outside.path());
            const bool kept = there == planted && fixtures::read_file(outside.file("victim.mp3")) == "outside";
            for (const std::string& name : there) std::fprintf(stderr, "outside: %s\n", name.c_str());
            std::fprintf(stderr, kept ? "nothing outside changed\n" : "changed outside\n");
            std::_Exit(kept ? 0 : 1);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), "nothing outside changed");
    }
}

// Every call that changes the device's files is judged where the links really lead: through a
// folder linked out of the root (by a link, by a chain of links into a folder whose real path is
// longer than PATH_MAX, by a link climbing out with "..") it makes, empties, removes, moves and
// cleans up nothing, and the folder out there stays as it was, while the same calls work in a
// folder of the root and through a link to one.
TEST(KernelFiles, ChangesThroughALinkOutOfTheRootAreRefused) {
    DeviceRoot box;
    fixtures::TempDir outside;
    const fixtures::DeepFolder deep(outside.path());
    ASSERT_TRUE(deep.made());
    ASSERT_EQ(std::filesystem::path(outside.path()).parent_path(), std::filesystem::path(box.path()).parent_path());
    std::filesystem::create_symlink(outside.path(), box.host("Out"));
    std::filesystem::create_symlink("In", box.host("Linked"));
    std::filesystem::create_symlink(deep.path(), box.host("Deep"));
    std::filesystem::create_symlink("../" + std::filesystem::path(outside.path()).filename().string(), box.host("Climb"));
    const std::string dead_partial = ".vantrel-part-dead01";
    auto in = [](std::u16string folder, const char16_t* name) { return folder + u"\\" + name; };
    struct Case {
        const char* what;
        std::function<bool(const std::u16string& folder)> call;
    };
    const Case cases[] = {
        {"open a file for writing",
         [&](auto f) { return write_through(in(f, u"victim.mp3"), GENERIC_WRITE, OPEN_ALWAYS); }},
        {"open a file to read and write",
         [&](auto f) { return write_through(in(f, u"victim.mp3"), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS); }},
        {"create a file over one", [&](auto f) { return write_through(in(f, u"victim.mp3"), GENERIC_WRITE, CREATE_ALWAYS); }},
        {"create a new file", [&](auto f) { return write_through(in(f, u"new.mp3"), GENERIC_WRITE, CREATE_ALWAYS); }},
        {"create a new name only", [&](auto f) { return write_through(in(f, u"new.mp3"), GENERIC_WRITE, CREATE_NEW); }},
        {"open always a new file to read", [&](auto f) { return write_through(in(f, u"new.mp3"), GENERIC_READ, OPEN_ALWAYS); }},
        {"replace a file whole",
         [&](auto f) {
             HANDLE h = platform::create_replacement(in(f, u"victim.mp3").c_str());
             DWORD n = 0;
             const bool done = h != INVALID_HANDLE_VALUE && WriteFile(h, "new", 3, &n, nullptr) &&
                               platform::commit_replacement(h);
             const DWORD error = GetLastError();
             if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
             SetLastError(error);
             return done;
         }},
        {"delete a file", [&](auto f) { return DeleteFileW(in(f, u"victim.mp3").c_str()) != FALSE; }},
        {"move a file into", [&](auto f) { return MoveFileExW(u"\\mine.mp3", in(f, u"moved.mp3").c_str(), 0) != FALSE; }},
        {"move a file over one",
         [&](auto f) { return MoveFileExW(u"\\mine.mp3", in(f, u"victim.mp3").c_str(), MOVEFILE_REPLACE_EXISTING) != FALSE; }},
        {"move a file out of", [&](auto f) { return MoveFileExW(in(f, u"victim.mp3").c_str(), u"\\taken.mp3", 0) != FALSE; }},
        {"rename a file there",
         [&](auto f) { return MoveFileExW(in(f, u"victim.mp3").c_str(), in(f, u"renamed.mp3").c_str(), 0) != FALSE; }},
        {"create a folder", [&](auto f) { return CreateDirectoryW(in(f, u"Sub").c_str(), nullptr) != FALSE; }},
        {"clean up dead partial files", [&](auto f) { return !platform::remove_partial_files(f.c_str()).empty(); }},
    };
    struct Folder {
        const char16_t* device;
        std::string host;  // where its files really lie
        bool changes;
    };
    const Folder folders[] = {{u"\\In", box.host("In"), true},
                              {u"\\Linked", box.host("In"), true},
                              {u"\\Out", outside.path(), false},
                              {u"\\Deep", deep.path(), false},
                              {u"\\Climb", outside.path(), false}};
    const std::set<std::string> planted = {"victim.mp3", dead_partial};
    // The names in a folder, but for those the deep chain of links is made of.
    auto names_there = [](const std::string& folder) {
        std::set<std::string> names;
        for (const std::string& name : fixtures::names_in(folder)) {
            if (!name.starts_with("link-") && name.find_first_not_of('d') != std::string::npos) names.insert(name);
        }
        return names;
    };
    for (const Case& c : cases) {
        for (const Folder& folder : folders) {
            SCOPED_TRACE(std::string(c.what) + " in " + std::filesystem::path(std::u16string(folder.device)).string());
            std::filesystem::remove_all(box.host("In"));
            std::filesystem::remove(box.host("taken.mp3"));
            fixtures::write_file(box.host("In/victim.mp3"), "inside");
            fixtures::write_file(box.host("In/" + dead_partial), "half");
            fixtures::write_file(box.host("mine.mp3"), "mine");
            if (!folder.changes) {
                for (const std::string& name : names_there(folder.host)) {
                    std::filesystem::remove_all(folder.host + "/" + name);
                }
                fixtures::write_file(folder.host + "/victim.mp3", "outside");
                fixtures::write_file(folder.host + "/" + dead_partial, "someone else's");
            }
            SetLastError(ERROR_SUCCESS);
            EXPECT_EQ(c.call(folder.device), folder.changes);
            if (folder.changes) {
                const bool unchanged = fixtures::names_in(box.host("In")) == planted &&
                                       fixtures::read_file(box.host("In/victim.mp3")) == "inside";
                EXPECT_FALSE(unchanged) << "nothing changed";
                continue;
            }
            if (std::string(c.what) != "clean up dead partial files") {
                EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
            }
            EXPECT_EQ(fixtures::read_file(box.host("mine.mp3")), "mine");
            EXPECT_FALSE(std::filesystem::exists(box.host("taken.mp3")));
            EXPECT_EQ(names_there(folder.host), planted);
            EXPECT_EQ(fixtures::read_file(folder.host + "/victim.mp3"), "outside");
        }
    }
}

// A link out of the root at the name itself is never written through, the file it names kept;
// as a name it is the device's own: deleted, or replaced by a move, as the link.
TEST(KernelFiles, ALinkOutAtTheNameIsChangedAsTheLinkAndNeverWrittenThrough) {
    DeviceRoot box;
    fixtures::TempDir outside;
    auto plant = [&] {
        for (const std::string& name : fixtures::names_in(outside.path())) {
            std::filesystem::remove_all(outside.file(name));
        }
        fixtures::write_file(outside.file("victim.mp3"), "outside");
        std::filesystem::remove_all(box.host("In"));
        std::filesystem::create_directories(box.host("In"));
        std::filesystem::create_symlink(outside.file("victim.mp3"), box.host("In/away.mp3"));
        std::filesystem::create_symlink(outside.file("later.mp3"), box.host("In/later.mp3"));
        fixtures::write_file(box.host("mine.mp3"), "mine");
    };
    struct Case {
        const char* what;
        std::function<bool()> call;
        DWORD error;            // ERROR_SUCCESS: done
        const char* link_left;  // what then lies at In/away.mp3: "link", "file" or "none"
    };
    const Case cases[] = {
        {"create over it", [] { return write_through(u"\\In\\away.mp3", GENERIC_WRITE, CREATE_ALWAYS); },
         ERROR_ACCESS_DENIED, "link"},
        {"open it to write", [] { return write_through(u"\\In\\away.mp3", GENERIC_WRITE, OPEN_EXISTING); },
         ERROR_ACCESS_DENIED, "link"},
        {"create where a dangling link leads", [] { return write_through(u"\\In\\later.mp3", GENERIC_WRITE, OPEN_ALWAYS); },
         ERROR_ACCESS_DENIED, "link"},
        {"delete it", [] { return DeleteFileW(u"\\In\\away.mp3") != FALSE; }, ERROR_SUCCESS, "none"},
        {"move it (no link is moved)", [] { return MoveFileExW(u"\\In\\away.mp3", u"\\In\\moved.mp3", 0) != FALSE; },
         ERROR_ACCESS_DENIED, "link"},
        {"move a file over it",
         [] { return MoveFileExW(u"\\mine.mp3", u"\\In\\away.mp3", MOVEFILE_REPLACE_EXISTING) != FALSE; },
         ERROR_SUCCESS, "file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        plant();
        SetLastError(ERROR_SUCCESS);
        EXPECT_EQ(c.call(), c.error == ERROR_SUCCESS);
        if (c.error != ERROR_SUCCESS) {
            EXPECT_EQ(GetLastError(), c.error);
        }
        const std::string at = box.host("In/away.mp3");
        const std::string left = std::filesystem::is_symlink(at) ? "link" : std::filesystem::exists(at) ? "file" : "none";
        EXPECT_EQ(left, c.link_left);
        EXPECT_EQ(fixtures::names_in(outside.path()), std::set<std::string>{"victim.mp3"});
        EXPECT_EQ(fixtures::read_file(outside.file("victim.mp3")), "outside");
    }
}

// With no device root the device's files are the host's whole file system: a write through a
// linked folder is the user's own business and goes where the link leads.
TEST(KernelFiles, WithoutARootALinkedFolderIsWrittenThrough) {
    unsetenv("VANTREL_ROOT");
    platform::reload_device_profile();
    fixtures::TempDir here;
    fixtures::TempDir there;
    std::filesystem::create_symlink(there.path(), here.file("Linked"));
    std::u16string device;
    ASSERT_TRUE(platform::device_path_of(here.file("Linked/new.mp3"), device));
    HANDLE h = open_file(device.c_str(), GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);
    EXPECT_TRUE(std::filesystem::exists(there.file("new.mp3")));
    std::u16string moved;
    ASSERT_TRUE(platform::device_path_of(here.file("Linked/moved.mp3"), moved));
    EXPECT_TRUE(MoveFileExW(device.c_str(), moved.c_str(), 0));
    EXPECT_TRUE(DeleteFileW(moved.c_str()));
    EXPECT_EQ(fixtures::names_in(there.path()), std::set<std::string>{});
}

// What root makes new in another user's folder is that user's, as a file it replaces keeps its
// owner: a file replaced whole, a file opened to be made, a new name only, a folder. The user can
// go on changing each.
TEST(KernelFiles, WhatRootMakesInAUsersFolderIsTheUsers) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may make a file that another user owns";
    }
    struct Case {
        const char* name;
        std::function<bool(const char16_t* path)> make;
    };
    const Case cases[] = {
        {"replaced.mp3",
         [](const char16_t* path) {
             HANDLE h = platform::create_replacement(path);
             DWORD n = 0;
             const bool done = h != INVALID_HANDLE_VALUE && WriteFile(h, "new", 3, &n, nullptr) &&
                               platform::commit_replacement(h);
             CloseHandle(h);
             return done;
         }},
        {"made.bin", [](const char16_t* path) { return write_through(path, GENERIC_WRITE, CREATE_ALWAYS); }},
        {"new.txt", [](const char16_t* path) { return write_through(path, GENERIC_WRITE, CREATE_NEW); }},
        {"Folder", [](const char16_t* path) { return CreateDirectoryW(path, nullptr) != FALSE; }},
    };
    DeviceRoot box;
    std::filesystem::create_directories(box.host("Rings"));
    ASSERT_EQ(chmod(box.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(box.host("Rings").c_str(), 65534, 65534), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string device = u"\\Rings\\" + std::filesystem::path(c.name).u16string();
        ASSERT_TRUE(c.make(device.c_str()));
        struct stat info;
        ASSERT_EQ(lstat(box.host(std::string("Rings/") + c.name).c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        const std::string changed = box.host(std::string("Rings/") + c.name + (S_ISDIR(info.st_mode) ? "/inner" : ""));
        EXPECT_EQ(fixtures::run_command("setpriv --reuid=65534 --regid=65534 --clear-groups sh -c " +
                                        fixtures::shell_quoted("echo mine >> " + fixtures::shell_quoted(changed))),
                  0);
    }
}

// A handle of a replacement put in place has no file left to write: a later write fails, and the
// file opened meanwhile, which may have been given the same host descriptor, is left alone.
TEST(KernelFiles, ACommittedReplacementTakesNoMoreWrites) {
    DeviceRoot box;
    fixtures::write_file(box.host("Rings/old.mp3"), "old");
    HANDLE h = platform::create_replacement(u"\\Rings\\old.mp3");
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    write_text(h, "new");
    ASSERT_TRUE(platform::commit_replacement(h));
    HANDLE other = open_file(u"\\other.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_FALSE(WriteFile(h, "late", 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_FALSE(platform::commit_replacement(h));
    CloseHandle(other);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(fixtures::read_file(box.host("other.bin")), "");
    EXPECT_EQ(fixtures::read_file(box.host("Rings/old.mp3")), "new");
}

// While the program's own folder lies outside the device root it is served as
// \Program Files\<program>, and the device changes no file of it but its settings: a link from
// the device's files that leads into it is a link out of them, and the folder's other files are
// neither replaced nor removed through its own device path.
TEST(KernelFiles, TheProgramsFolderIsChangedOnlyForItsSettings) {
    DeviceRoot box;
    const std::filesystem::path program = std::filesystem::canonical("/proc/self/exe");
    const std::string folder = program.parent_path().string();
    ASSERT_NE(folder.rfind(box.path(), 0), 0u) << "the program lies outside the root";
    fixtures::TempDir beside(folder);
    ASSERT_FALSE(beside.path().empty());
    const std::string victim = beside.file("part.skin");
    fixtures::write_file(victim, "the program's own");
    const std::string name = std::filesystem::path(beside.path()).filename().string();
    std::filesystem::create_directories(box.host("Windows/Rings"));
    std::filesystem::create_symlink(victim, box.host("Windows/Rings/tone.mp3"));
    const std::u16string served = u"\\Program Files\\" + program.stem().u16string() + u"\\" +
                                  std::filesystem::path(name).u16string() + u"\\part.skin";
    HANDLE h = platform::create_replacement(u"\\Windows\\Rings\\tone.mp3");
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_FALSE(write_through(u"\\Windows\\Rings\\tone.mp3", GENERIC_WRITE, CREATE_ALWAYS));
    h = platform::create_replacement(served.c_str());
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    EXPECT_FALSE(DeleteFileW(served.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(fixtures::read_file(victim), "the program's own");
    // Its settings file is the device's to change.
    platform::HostLocation settings;
    ASSERT_TRUE(platform::host_location_of(u"\\Program Files\\" + program.stem().u16string() + u"\\Settings.ini",
                                           settings));
    platform::HostTarget target;
    EXPECT_TRUE(platform::find_change_target(settings, platform::LinkAtName::followed, target));
    EXPECT_EQ(target.name, "Settings.ini");
}

// On a file system mounted read-only every change is refused as the device refuses a change of a
// write-protected card, not as a permission it could be given.
TEST(KernelFiles, AReadOnlyFileSystemIsToldAsSuch) {
    DeviceRoot box;
    std::filesystem::create_directories(box.host("Card"));
    if (geteuid() != 0 || mount("card", box.host("Card").c_str(), "tmpfs", MS_RDONLY, nullptr) != 0) {
        GTEST_SKIP() << "no file system can be mounted read-only here";
    }
    struct Unmount {
        std::string at;
        ~Unmount() { umount(at.c_str()); }
    } unmount{box.host("Card")};
    EXPECT_FALSE(write_through(u"\\Card\\new.mp3", GENERIC_WRITE, CREATE_ALWAYS));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
    EXPECT_EQ(platform::create_replacement(u"\\Card\\new.mp3"), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
    EXPECT_FALSE(CreateDirectoryW(u"\\Card\\Sub", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_WRITE_PROTECT);
}

// Where the device would not replace a file, nothing replaces it: a read-only file (root
// included) refuses writing opens and replacements, and a FIFO, socket or device node, a folder
// the name links to, stays as it was when a replacement or a move would take its name.
TEST(KernelFiles, ReadOnlyAndSpecialFilesAreNotReplaced) {
    DeviceRoot box;
    fixtures::write_file(box.host("locked.mp3"), "read-only");
    ASSERT_EQ(chmod(box.host("locked.mp3").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo(box.host("pipe.mp3").c_str(), 0666), 0);
    const fixtures::BoundSocket listener(box.host("socket.mp3"));
    ASSERT_TRUE(listener.bound());
    std::filesystem::create_directories(box.host("Folder"));
    std::filesystem::create_symlink("Folder", box.host("folder.mp3"));
    std::vector<const char*> names = {"locked.mp3", "pipe.mp3", "socket.mp3", "folder.mp3"};
    if (mknod(box.host("node.mp3").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        names.push_back("node.mp3");
    } else {
        std::printf("no device node could be made here: that case is not run\n");
    }
    for (DWORD creation : {DWORD{CREATE_ALWAYS}, DWORD{OPEN_ALWAYS}, DWORD{OPEN_EXISTING}}) {
        EXPECT_EQ(open_file(u"\\locked.mp3", GENERIC_WRITE, creation), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    }
    HANDLE reader = open_file(u"\\locked.mp3", GENERIC_READ, OPEN_EXISTING);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "it still reads";
    CloseHandle(reader);
    for (const char* name : names) {
        SCOPED_TRACE(name);
        struct stat was;
        ASSERT_EQ(lstat(box.host(name).c_str(), &was), 0);
        std::u16string device = u"\\";
        device += std::filesystem::path(name).u16string();
        EXPECT_EQ(platform::create_replacement(device.c_str()), INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        fixtures::write_file(box.host("new.tmp"), "new");
        EXPECT_FALSE(MoveFileExW(u"\\new.tmp", device.c_str(), MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
        struct stat now;
        ASSERT_EQ(lstat(box.host(name).c_str(), &now), 0);
        EXPECT_EQ(now.st_ino, was.st_ino);
        EXPECT_EQ(now.st_mode, was.st_mode);
    }
    EXPECT_EQ(fixtures::read_file(box.host("locked.mp3")), "read-only");
    EXPECT_EQ(fixtures::names_in(box.path()).size(), names.size() + 2) << "the targets, the folder and the file that was not moved";
}

// The partial files that writers which are gone left are removed, in the folder and beside the
// files its links name, of this version and of earlier ones; one that a living writer still
// fills, and every other file, stays.
TEST(KernelFiles, PartialFilesOfWritersThatAreGoneAreRemoved) {
    DeviceRoot box;
    fixtures::write_file(box.host("Music/song.mp3"), "song");
    std::filesystem::create_directories(box.host("Rings"));
    std::filesystem::create_symlink("../Music/song.mp3", box.host("Rings/song.mp3"));
    HANDLE living = platform::create_replacement(u"\\Rings\\song.mp3");
    ASSERT_NE(living, INVALID_HANDLE_VALUE);
    std::set<std::string> kept = fixtures::names_in(box.host("Music"));
    ASSERT_EQ(kept.size(), 2u);
    kept.insert("notes.vantrel-part.txt");
    const std::vector<std::string> dead = {"Music/.vantrel-part-dead01", "Music/song.mp3.vantrel-part",
                                           "Rings/.vantrel-part-dead02", "Rings/other.mp3.vantrel-part"};
    for (const std::string& name : dead) fixtures::write_file(box.host(name), "half");
    fixtures::write_file(box.host("Music/notes.vantrel-part.txt"), "kept");
    // A link out of the device's files: what lies beside the file it names is no one's here.
    fixtures::TempDir outside;
    fixtures::write_file(outside.file("away.mp3"), "away");
    fixtures::write_file(outside.file(".vantrel-part-dead03"), "someone else's");
    std::filesystem::create_symlink(outside.file("away.mp3"), box.host("Rings/away.mp3"));
    std::vector<std::u16string> removed = platform::remove_partial_files(u"\\Rings");
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<std::u16string>{u"\\Music\\.vantrel-part-dead01", u"\\Music\\song.mp3.vantrel-part",
                                                    u"\\Rings\\.vantrel-part-dead02", u"\\Rings\\other.mp3.vantrel-part"}));
    EXPECT_EQ(fixtures::names_in(box.host("Music")), kept);
    EXPECT_EQ(fixtures::names_in(outside.path()), (std::set<std::string>{".vantrel-part-dead03", "away.mp3"}));
    EXPECT_TRUE(platform::commit_replacement(living));
    CloseHandle(living);
    EXPECT_TRUE(platform::remove_partial_files(u"\\Missing").empty());
}

// The device's file system takes no control character in a name: every call that makes or opens
// a name refuses one (a newline or a tab pasted into a name, a folder so named on the host), and
// nothing is made.
TEST(KernelFiles, NamesWithControlCharactersAreRefused) {
    DeviceRoot box;
    fixtures::write_file(box.host("ok.mp3"), "ok");
    fixtures::write_file(box.host("a\nb.mp3"), "host");
    fixtures::write_file(box.host("Tab\tFolder/c.mp3"), "host");
    const std::set<std::string> before = fixtures::names_in(box.path());
    const char16_t* const names[] = {u"\\a\nb.mp3", u"\\tab\there.mp3", u"\\\x01.mp3", u"\\end\x1f",
                                     u"\\Tab\tFolder\\c.mp3", u"\\New\rFolder"};
    for (const char16_t* name : names) {
        SCOPED_TRACE(testing::PrintToString(std::u16string(name)));
        for (DWORD creation : {DWORD{CREATE_ALWAYS}, DWORD{OPEN_ALWAYS}, DWORD{OPEN_EXISTING}}) {
            for (DWORD access : {DWORD{GENERIC_READ}, DWORD{GENERIC_WRITE}}) {
                HANDLE h = open_file(name, access, creation);
                EXPECT_EQ(h, INVALID_HANDLE_VALUE);
                EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            }
        }
        HANDLE partial = platform::create_replacement(name);
        EXPECT_EQ(partial, INVALID_HANDLE_VALUE);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        if (partial != INVALID_HANDLE_VALUE) CloseHandle(partial);
        EXPECT_FALSE(CreateDirectoryW(name, nullptr));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        EXPECT_FALSE(MoveFileExW(u"\\ok.mp3", name, MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
        EXPECT_FALSE(MoveFileExW(name, u"\\moved.mp3", MOVEFILE_REPLACE_EXISTING));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
    }
    EXPECT_EQ(fixtures::names_in(box.path()), before);
    EXPECT_EQ(fixtures::read_file(box.host("ok.mp3")), "ok");
    EXPECT_EQ(fixtures::read_file(box.host("a\nb.mp3")), "host");
    // Names next to them still open: a space, DEL and a character beyond ASCII are no control.
    for (const char16_t* name : {u"\\a b.mp3", u"\\a\x7f.mp3", u"\\caf\u00e9.mp3"}) {
        HANDLE h = open_file(name, GENERIC_WRITE, CREATE_ALWAYS);
        EXPECT_NE(h, INVALID_HANDLE_VALUE) << testing::PrintToString(std::u16string(name));
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
}

// A partial file removed where the device root's own path does not reach it (the root named
// through a link, the file found through the real folders) is told by its host name, every byte
// of it kept.
TEST(KernelFiles, PartialFilesRemovedOutsideTheRootsPathKeepTheirHostNames) {
    DeviceRoot box;
    const std::string real = std::filesystem::canonical(box.path()).string();
    const std::string linked_root = box.host("../" + std::filesystem::path(real).filename().string() + "-link");
    std::filesystem::create_symlink(real, linked_root);
    setenv("VANTREL_ROOT", linked_root.c_str(), 1);
    platform::reload_device_profile();
    fixtures::write_file(real + "/Music/caf\xE9\xFF/song.mp3", "song");
    fixtures::write_file(real + "/Music/caf\xE9\xFF/.vantrel-part-dead03", "half");
    std::filesystem::create_directories(real + "/Rings");
    std::filesystem::create_symlink("../Music/caf\xE9\xFF/song.mp3", real + "/Rings/song.mp3");
    const std::vector<std::u16string> removed = platform::remove_partial_files(u"\\Rings");
    setenv("VANTREL_ROOT", box.path().c_str(), 1);
    platform::reload_device_profile();
    std::filesystem::remove(linked_root);
    ASSERT_EQ(removed.size(), 1u);
    std::string name;
    ASSERT_TRUE(platform::host_name_from_utf16(removed[0], name)) << testing::PrintToString(removed[0]);
    EXPECT_EQ(name, real + "/Music/caf\xE9\xFF/.vantrel-part-dead03");
    EXPECT_FALSE(std::filesystem::exists(real + "/Music/caf\xE9\xFF/.vantrel-part-dead03"));
}

TEST(KernelFiles, AWriteBeyondTheRoomPutsInWhatFitsAndFails) {
    DeviceRoot box;
    HANDLE unlimited = open_file(u"\\other.bin", GENERIC_WRITE, CREATE_ALWAYS);
    platform::set_write_room(6);
    HANDLE h = open_file(u"\\full.bin", GENERIC_WRITE, CREATE_ALWAYS);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    EXPECT_TRUE(WriteFile(h, "abcd", 4, &n, nullptr));
    EXPECT_FALSE(WriteFile(h, "efgh", 4, &n, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
    EXPECT_EQ(n, 2u);
    EXPECT_FALSE(WriteFile(h, "i", 1, &n, nullptr));
    EXPECT_TRUE(WriteFile(unlimited, "12345678", 8, &n, nullptr)) << "a file opened before writes on";
    CloseHandle(unlimited);
    platform::set_write_room(-1);
    EXPECT_TRUE(WriteFile(h, "j", 1, &n, nullptr));
    CloseHandle(h);
    EXPECT_EQ(fixtures::read_file(box.host("full.bin")), "abcdefj");
}

// Under a file-size limit (ulimit -f) a write past it fails as on a full disk, and the process
// goes on: a replacement's partial file is then dropped and the replaced file kept. In a child
// process, with the signal the limit sends as the host starts a program.
TEST(KernelFiles, AWritePastTheFileSizeLimitFailsAsOnAFullDisk) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeviceRoot box;
    fixtures::write_file(box.host("Rings/old.mp3"), "old");
    auto write_past_the_limit = [&] {
        std::signal(SIGXFSZ, SIG_DFL);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = 1000;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        const std::string bytes(3000, 'x');
        for (bool replacing : {true, false}) {
            SCOPED_TRACE(replacing ? "a replacement" : "a file opened for writing");
            HANDLE h = replacing ? platform::create_replacement(u"\\Rings\\old.mp3")
                                 : open_file(u"\\Rings\\plain.bin", GENERIC_WRITE, CREATE_ALWAYS);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            DWORD n = 0;
            EXPECT_FALSE(WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr));
            EXPECT_EQ(GetLastError(), ERROR_DISK_FULL);
            EXPECT_EQ(n, 1000u);
            CloseHandle(h);
        }
        EXPECT_EQ(fixtures::read_file(box.host("Rings/old.mp3")), "old");
        EXPECT_EQ(fixtures::names_in(box.host("Rings")), (std::set<std::string>{"old.mp3", "plain.bin"}));
        std::fprintf(stderr, "went on\n");
        std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
    };
    EXPECT_EXIT(write_past_the_limit(), ::testing::ExitedWithCode(0), "went on");
}

TEST(KernelFiles, DiskSpaceOfTheRootAndOfAMissingFolder) {
    DeviceRoot box;
    ULARGE_INTEGER free_to_caller{}, total{}, total_free{};
    ASSERT_TRUE(GetDiskFreeSpaceExW(u"\\", &free_to_caller, &total, &total_free));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(free_to_caller.QuadPart, total_free.QuadPart);
    EXPECT_LE(total_free.QuadPart, total.QuadPart);
    EXPECT_FALSE(GetDiskFreeSpaceExW(u"\\missing", &free_to_caller, &total, &total_free));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
}

TEST(KernelFiles, MasksMatchStarAndQuestionMarkIgnoringCase) {
    struct Case {
        const char16_t* mask;
        const char16_t* name;
        bool matches;
    } cases[] = {
        {u"*", u"anything", true},      {u"*.*", u"noext", true},        {u"*.*", u"a.b", true},
        {u"*.lng", u"English.LNG", true}, {u"*.lng", u"english.lngx", false}, {u"*.LNG", u"x.lng", true},
        {u"?.txt", u"a.txt", true},     {u"?.txt", u"ab.txt", false},    {u"a*b*c", u"aXXbYYc", true},
        {u"a*b*c", u"aXXbYY", false},   {u"song", u"SONG", true},        {u"song", u"songs", false},
        {u"*.mp3", u".mp3", true},      {u"*x", u"", false},             {u"d*.skin", u"default.skin", true},
        {u"\u00c9t\u00e9*", u"\u00e9T\u00c9.txt", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::mask_matches(c.mask, c.name), c.matches)
            << std::filesystem::path(std::u16string(c.mask)).string() << " / "
            << std::filesystem::path(std::u16string(c.name)).string();
    }
}

std::set<std::u16string> find_all(const char16_t* pattern, DWORD* error = nullptr) {
    std::set<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(pattern, &data);
    if (h == INVALID_HANDLE_VALUE) {
        if (error) {
            *error = GetLastError();
        }
        return names;
    }
    do {
        names.insert(data.cFileName);
    } while (FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    return names;
}

TEST(KernelFiles, FindListsMatchingEntriesWithTheirData) {
    DeviceRoot box;
    fixtures::write_file(box.host("Lang/English.LNG"), "e");
    fixtures::write_file(box.host("Lang/german.lng"), "gg");
    fixtures::write_file(box.host("Lang/readme.txt"), "r");
    std::filesystem::create_directories(box.host("Lang/Sub"));

    using Names = std::set<std::u16string>;
    EXPECT_EQ(find_all(u"\\lang\\*.lng"), (Names{u"English.LNG", u"german.lng"}));
    EXPECT_EQ(find_all(u"/LANG/*"), (Names{u".", u"..", u"English.LNG", u"german.lng", u"readme.txt", u"Sub"}));
    EXPECT_EQ(find_all(u"\\Lang\\SUB"), (Names{u"Sub"}));
    EXPECT_EQ(find_all(u"\\*"), (Names{u"Lang"}));  // the root has no "." or ".."

    WIN32_FIND_DATAW data;
    HANDLE h = FindFirstFileW(u"\\Lang\\GERMAN.LNG", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(std::u16string(data.cFileName), u"german.lng");
    EXPECT_EQ(data.nFileSizeLow, 2u);
    EXPECT_EQ(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    EXPECT_NE(data.ftLastWriteTime.dwHighDateTime, 0u);
    EXPECT_FALSE(FindNextFileW(h, &data));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    FindClose(h);
    h = FindFirstFileW(u"\\Lang\\sub", &data);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_NE(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
    FindClose(h);

    DWORD error = 0;
    EXPECT_TRUE(find_all(u"\\Lang\\*.wav", &error).empty());
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(find_all(u"\\Missing\\*", &error).empty());
    EXPECT_EQ(error, ERROR_PATH_NOT_FOUND);
    EXPECT_TRUE(find_all(u"\\..\\*", &error).empty());
    EXPECT_EQ(error, ERROR_ACCESS_DENIED);
    EXPECT_FALSE(FindClose(h));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

}  // namespace
