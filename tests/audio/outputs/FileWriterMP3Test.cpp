#include "audio/outputs/FileWriterMP3.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <numeric>
#include <vector>

#include "platform/kernel/Files.h"
#include "tests/fixtures/AudioFixtures.h"
#include "tests/fixtures/KilledChild.h"

using audio::AudioBlock;
using audio::FileWriterMP3;

namespace {

AudioBlock coded(uint32_t size, uint8_t first) {
    std::vector<uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), first);
    AudioBlock block;
    block.buffer = skinner::SharedBuffer(size, bytes.data());
    return block;
}

std::vector<uint8_t> expected_bytes(const std::vector<std::pair<uint32_t, uint8_t>>& blocks) {
    std::vector<uint8_t> all;
    for (auto [size, first] : blocks) {
        std::vector<uint8_t> bytes(size);
        std::iota(bytes.begin(), bytes.end(), first);
        all.insert(all.end(), bytes.begin(), bytes.end());
    }
    return all;
}

// The names in a host folder.
std::set<std::string> names_in(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

// The room on the disk of the files opened during one test.
class WriteRoom {
public:
    explicit WriteRoom(int64_t bytes) { platform::set_write_room(bytes); }
    ~WriteRoom() { platform::set_write_room(-1); }
    WriteRoom(const WriteRoom&) = delete;
    WriteRoom& operator=(const WriteRoom&) = delete;
};

// Writes the blocks to `path` and finishes; whether that succeeded.
bool write_whole(const std::u16string& path, const std::vector<std::pair<uint32_t, uint8_t>>& blocks) {
    FileWriterMP3 writer(path, false);
    for (auto [size, first] : blocks) writer.on_data(coded(size, first));
    return writer.finish();
}

// A writer of `path` in a child process, killed once its partial file holds bytes: what a run
// killed while it saves leaves behind.
void kill_a_writer_of(const std::u16string& path) {
    auto write_on = [&](const std::function<void()>& began) {
        FileWriterMP3 writer(path, false);
        writer.on_data(coded(20000, 1));
        began();
        for (;;) pause();
    };
    EXPECT_TRUE(fixtures::kill_once_begun(write_on)) << "the writer";
}

}  // namespace

// The target keeps its old bytes until the new file is whole: the writer fills a partial file
// beside it and moves that over the target once finished, and only then.
TEST(FileWriterMP3, AnOldFileIsReplacedOnlyByAWholeNewOne) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    const std::string target = root.host("Rings/ring.mp3");
    const std::u16string device = fixtures::device_path("Rings/ring.mp3");
    const std::vector<std::pair<uint32_t, uint8_t>> blocks = {{20000, 1}, {300, 2}};
    struct Case {
        const char* what;
        std::function<void(FileWriterMP3&)> end;  // what the writer's user does after the blocks
        bool replaced;
    };
    const Case cases[] = {
        {"finished", [](FileWriterMP3& w) { EXPECT_TRUE(w.finish()); }, true},
        // Any early return of its user: a file not known to be whole never replaces one.
        {"left to its destructor", [](FileWriterMP3&) {}, false},
        {"abandoned", [](FileWriterMP3& w) { w.abandon(); }, false},
        {"abandoned after the blocks were written", [](FileWriterMP3& w) {
             w.on_data(coded(20000, 3));
             w.abandon();
         }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::write_file(target, "old ringtone");
        {
            FileWriterMP3 writer(device, false);
            for (auto [size, first] : blocks) writer.on_data(coded(size, first));
            EXPECT_EQ(fixtures::read_file(target), "old ringtone") << "not while the new one is written";
            EXPECT_EQ(names_in(root.host("Rings")).size(), 2u) << "a partial file beside it";
            c.end(writer);
        }
        if (c.replaced) {
            EXPECT_TRUE(fixtures::read_bytes(target) == expected_bytes(blocks)) << "the new bytes";
        } else {
            EXPECT_EQ(fixtures::read_file(target), "old ringtone");
        }
        EXPECT_EQ(names_in(root.host("Rings")), std::set<std::string>{"ring.mp3"});
    }
    // A write that fails part-way, in the middle of the stream or at its last flush.
    for (int64_t room : {int64_t{10000}, int64_t{20100}}) {
        SCOPED_TRACE(room);
        fixtures::write_file(target, "old ringtone");
        {
            WriteRoom full_disk(room);
            FileWriterMP3 writer(device, false);
            for (auto [size, first] : blocks) writer.on_data(coded(size, first));
            EXPECT_FALSE(writer.finish());
        }
        EXPECT_EQ(fixtures::read_file(target), "old ringtone");
        EXPECT_EQ(names_in(root.host("Rings")), std::set<std::string>{"ring.mp3"});
    }
}

// What a killed run leaves (its partial files, of this version or of earlier ones) goes at
// the next start; nothing else does.
TEST(FileWriterMP3, PartialFilesOfAnEarlierRunAreRemoved) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    // The partial file a writer makes, left behind as a killed run leaves it.
    std::set<std::string> while_written;
    {
        FileWriterMP3 writer(fixtures::device_path("Rings/Evening.mp3"), false);
        writer.on_data(coded(20000, 1));
        while_written = names_in(root.host("Rings"));
    }
    ASSERT_EQ(while_written.size(), 1u);
    const std::string partial = *while_written.begin();
    fixtures::write_file(root.host("Rings/") + partial, "half a ringtone");
    fixtures::write_file(root.host("Rings/Evening.mp3.vantrel-part"), "half a ringtone of an earlier version");
    for (const char* kept : {"Evening.mp3", "notes.txt", "Evening.mp3.part", "vantrel-part.mp3"}) {
        fixtures::write_file(root.host("Rings/") + kept, "x");
    }
    FileWriterMP3::remove_partial_files(fixtures::device_path("Rings"));
    EXPECT_EQ(names_in(root.host("Rings")),
              (std::set<std::string>{"Evening.mp3", "Evening.mp3.part", "notes.txt", "vantrel-part.mp3"}));
    FileWriterMP3::remove_partial_files(fixtures::device_path("Missing"));
}

// A ringtone that is a symbolic link is replaced at the file it names, which keeps its
// permission bits; the link stays as it was. Left unfinished, the writer changes neither.
TEST(FileWriterMP3, ALinkedTargetIsReplacedWhereItPointsKeepingItsMode) {
    fixtures::DeviceRoot root;
    const std::string real = root.host("Music/song.mp3");
    const std::vector<std::pair<uint32_t, uint8_t>> blocks = {{20000, 1}, {300, 2}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // at (in Rings), to
        bool finished;
    };
    const Case cases[] = {
        {"a relative link", {{"song.mp3", "../Music/song.mp3"}}, true},
        {"an absolute link", {{"song.mp3", real}}, true},
        {"a chain of links", {{"song.mp3", "middle.mp3"}, {"middle.mp3", "../Music/song.mp3"}}, true},
        {"a link, left unfinished", {{"song.mp3", "../Music/song.mp3"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(root.host("Rings"));
        std::filesystem::create_directories(root.host("Rings"));
        fixtures::write_file(real, "old ringtone");
        ASSERT_EQ(chmod(real.c_str(), 0604), 0);
        std::set<std::string> links;
        for (const auto& [at, to] : c.links) {
            std::filesystem::create_symlink(to, root.host("Rings/" + at));
            links.insert(at);
        }
        {
            FileWriterMP3 writer(fixtures::device_path("Rings/song.mp3"), false);
            for (auto [size, first] : blocks) writer.on_data(coded(size, first));
            EXPECT_EQ(names_in(root.host("Music")).size(), 2u) << "the partial file beside the file replaced";
            if (c.finished) {
                EXPECT_TRUE(writer.finish());
            }
        }
        for (const auto& [at, to] : c.links) {
            EXPECT_TRUE(std::filesystem::is_symlink(root.host("Rings/" + at))) << at;
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(root.host("Rings/" + at), error).string(), to);
        }
        EXPECT_EQ(names_in(root.host("Rings")), links);
        EXPECT_EQ(names_in(root.host("Music")), std::set<std::string>{"song.mp3"});
        if (c.finished) {
            EXPECT_TRUE(fixtures::read_bytes(real) == expected_bytes(blocks)) << "the new bytes";
        } else {
            EXPECT_EQ(fixtures::read_file(real), "old ringtone");
        }
        struct stat info;
        ASSERT_EQ(stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0604u);
    }
}

// Every name the host takes can be written: the partial file's name does not grow with it.
TEST(FileWriterMP3, NamesAsLongAsTheHostTakesAreWritten) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    struct Case {
        const char* what;
        std::u16string name;
    };
    const Case cases[] = {
        {"80 CJK characters (244 bytes)", std::u16string(80, u'\u97F3') + u".mp3"},
        {"60 characters beyond the 16-bit range (244 bytes)", [] {
             std::u16string name;
             for (int i = 0; i < 60; ++i) name += u"\U0001F3B5";
             return name + u".mp3";
         }()},
        {"255 ASCII characters", std::u16string(251, u'r') + u".mp3"},
    };
    const std::vector<std::pair<uint32_t, uint8_t>> blocks = {{20000, 1}, {300, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string host_name = std::filesystem::path(c.name).string();
        ASSERT_LE(host_name.size(), 255u);
        {
            FileWriterMP3 writer(u"\\Rings\\" + c.name, false);
            EXPECT_TRUE(writer.is_ok());
            for (auto [size, first] : blocks) writer.on_data(coded(size, first));
            EXPECT_TRUE(writer.finish());
        }
        EXPECT_TRUE(fixtures::read_bytes(root.host("Rings/" + host_name)) == expected_bytes(blocks)) << "the new bytes";
        EXPECT_EQ(names_in(root.host("Rings")), std::set<std::string>{host_name});
        std::filesystem::remove(root.host("Rings/" + host_name));
    }
}

TEST(FileWriterMP3, WritesBlocksInOrderAroundItsBuffer) {
    fixtures::DeviceRoot root;
    // Small blocks, one that overflows the buffer, and one larger than the buffer itself.
    std::vector<std::pair<uint32_t, uint8_t>> blocks = {{417, 1}, {16000, 2}, {300, 3}, {40000, 4}, {5, 5}};
    {
        FileWriterMP3 writer(fixtures::device_path("out.mp3"), false);
        for (auto [size, first] : blocks) {
            writer.on_data(coded(size, first));
        }
        EXPECT_TRUE(writer.is_ok());
        EXPECT_EQ(writer.get_size(), 417 + 16000 + 300 + 40000 + 5);
        EXPECT_TRUE(writer.finish());
    }
    EXPECT_EQ(fixtures::read_bytes(root.host("out.mp3")), expected_bytes(blocks));

    // Appending keeps what was there and counts it in the size.
    {
        FileWriterMP3 writer(fixtures::device_path("out.mp3"), true);
        EXPECT_EQ(writer.get_size(), 417 + 16000 + 300 + 40000 + 5);
        writer.on_data(coded(10, 9));
    }
    blocks.push_back({10, 9});
    EXPECT_EQ(fixtures::read_bytes(root.host("out.mp3")), expected_bytes(blocks));
}

TEST(FileWriterMP3, LeavesNoFileWhenNothingOrNotAllWasWritten) {
    fixtures::DeviceRoot root;
    { FileWriterMP3 nothing(fixtures::device_path("empty.mp3"), false); }
    EXPECT_FALSE(fixtures::file_exists(root.host("empty.mp3")));

    {
        FileWriterMP3 abandoned(fixtures::device_path("abandoned.mp3"), false);
        abandoned.on_data(coded(20000, 0));
        abandoned.abandon();
        EXPECT_FALSE(abandoned.is_ok());
    }
    EXPECT_FALSE(fixtures::file_exists(root.host("abandoned.mp3")));

    {
        FileWriterMP3 nowhere(fixtures::device_path("missing\\out.mp3"), false);
        EXPECT_FALSE(nowhere.is_ok());
        nowhere.on_data(coded(100, 0));
        EXPECT_FALSE(nowhere.finish());
    }

    {
        fixtures::FileSizeLimit full_disk(30000);
        FileWriterMP3 writer(fixtures::device_path("full.mp3"), false);
        for (int i = 0; i < 10; ++i) {
            writer.on_data(coded(4000, 0));
        }
        EXPECT_FALSE(writer.finish());
    }
    EXPECT_FALSE(fixtures::file_exists(root.host("full.mp3")));

    {
        // The last write falling short (in the destructor's flush) also removes the file.
        fixtures::FileSizeLimit full_disk(10000);
        FileWriterMP3 writer(fixtures::device_path("late.mp3"), false);
        writer.on_data(coded(12000, 0));
    }
    EXPECT_FALSE(fixtures::file_exists(root.host("late.mp3")));
}

// What an encoder completes only at the end goes over the first bytes, whether they still sit in
// the buffer, are on the disk already, or lie across both; the writing then goes on at the end.
TEST(FileWriterMP3, OverwritesTheStartOfANewFileWhereverItsBytesAre) {
    fixtures::DeviceRoot root;
    struct Case {
        const char* what;
        std::vector<std::pair<uint32_t, uint8_t>> blocks;
        uint32_t start;
    } cases[] = {
        {"buffered", {{417, 1}, {300, 2}}, 417},
        {"on the disk", {{417, 1}, {16000, 2}, {300, 3}}, 417},
        {"across both", {{10, 1}, {16380, 2}}, 20},
        {"written straight through", {{10, 1}, {40000, 2}}, 417},
        {"the whole file", {{417, 1}}, 417},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<uint8_t> start(c.start, 0xEE);
        {
            FileWriterMP3 writer(fixtures::device_path("out.mp3"), false);
            for (auto [size, first] : c.blocks) {
                writer.on_data(coded(size, first));
            }
            EXPECT_TRUE(writer.overwrite_start(start));
            writer.on_data(coded(5, 7));
            EXPECT_TRUE(writer.finish());
        }
        std::vector<std::pair<uint32_t, uint8_t>> blocks = c.blocks;
        blocks.push_back({5, 7});
        std::vector<uint8_t> expected = expected_bytes(blocks);
        std::copy(start.begin(), start.end(), expected.begin());
        EXPECT_EQ(fixtures::read_bytes(root.host("out.mp3")), expected);
    }

    const std::vector<uint8_t> before = fixtures::read_bytes(root.host("out.mp3"));
    const std::vector<uint8_t> start(100, 0xEE);
    {
        // More than was received.
        FileWriterMP3 writer(fixtures::device_path("out.mp3"), false);
        writer.on_data(coded(50, 1));
        EXPECT_FALSE(writer.overwrite_start(start));
        EXPECT_TRUE(writer.finish());
        EXPECT_FALSE(writer.overwrite_start(std::vector<uint8_t>(10, 0xEE)));  // already in place
    }
    EXPECT_EQ(fixtures::read_bytes(root.host("out.mp3")), expected_bytes({{50, 1}}));
    fixtures::write_bytes(root.host("out.mp3"), before);
    {
        // The start of an appended file is another's.
        FileWriterMP3 writer(fixtures::device_path("out.mp3"), true);
        writer.on_data(coded(200, 1));
        EXPECT_FALSE(writer.overwrite_start(start));
    }
    std::vector<uint8_t> appended = before;
    const std::vector<uint8_t> added = expected_bytes({{200, 1}});
    appended.insert(appended.end(), added.begin(), added.end());
    EXPECT_EQ(fixtures::read_bytes(root.host("out.mp3")), appended);
}

// A link in a folder that is itself reached through a link is followed on the disk: its text
// counts from the folder where the link really lies, and a file that only the text seems to name
// stays as it was.
TEST(FileWriterMP3, ALinkInALinkedFolderIsFollowedOnTheDisk) {
    const std::vector<std::pair<uint32_t, uint8_t>> blocks = {{20000, 1}, {300, 2}};
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // at, to
        const char* saved;                                       // the device path saved to
        const char* named;                                       // the file the links name
        const char* unrelated;                                   // where the text alone leads
    };
    const Case cases[] = {
        {"a relative link in a linked folder",
         {{"docs", "real/a/docs"}, {"real/a/docs/tone.mp3", "../music/tone.mp3"}},
         "\\docs\\tone.mp3", "real/a/music/tone.mp3", "music/tone.mp3"},
        {"a link whose text passes a linked folder",
         {{"Rings/sub", "../deep/x/sub"}, {"Rings/tone.mp3", "sub/../other.mp3"}},
         "\\Rings\\tone.mp3", "deep/x/other.mp3", "Rings/other.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot root;
        for (const char* folder : {"real/a/docs", "real/a/music", "music", "Rings", "deep/x/sub"}) {
            std::filesystem::create_directories(root.host(folder));
        }
        for (const auto& [at, to] : c.links) std::filesystem::create_symlink(to, root.host(at));
        fixtures::write_file(root.host(c.named), "the tone the link names");
        const std::string unrelated = root.host(c.unrelated);
        fixtures::write_file(unrelated, "an unrelated tone");
        const std::string saved = c.saved;
        EXPECT_TRUE(write_whole(std::u16string(saved.begin(), saved.end()), blocks));
        EXPECT_TRUE(fixtures::read_bytes(root.host(c.named)) == expected_bytes(blocks)) << "the new bytes";
        EXPECT_TRUE(fixtures::read_file(unrelated) == "an unrelated tone") << "the unrelated file stays";
        for (const auto& [at, to] : c.links) {
            std::error_code error;
            EXPECT_EQ(std::filesystem::read_symlink(root.host(at), error).string(), to) << at;
        }
        for (const std::string& name : names_in(std::filesystem::path(root.host(c.named)).parent_path())) {
            EXPECT_EQ(name.find(".vantrel-part"), std::string::npos) << "no partial file is left";
        }
    }
}

// Only a plain file that may be written is replaced, as on the device: a FIFO, a socket or a
// device node at the name, a folder the name links to, or a read-only file stays as it was, and
// nothing is left beside it.
TEST(FileWriterMP3, SpecialAndReadOnlyTargetsAreRefusedAndKept) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    std::filesystem::create_directories(root.host("Music"));
    ASSERT_EQ(mkfifo(root.host("Rings/pipe.mp3").c_str(), 0666), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string socket_path = root.host("Rings/socket.mp3");
    ASSERT_LT(socket_path.size(), sizeof address.sun_path);
    std::copy(socket_path.begin(), socket_path.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // A node of the null device: only where the test may make one (as root, outside a
    // container that forbids it).
    const bool node = mknod(root.host("Rings/node.mp3").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
    fixtures::write_file(root.host("Rings/locked.mp3"), "a read-only ringtone");
    ASSERT_EQ(chmod(root.host("Rings/locked.mp3").c_str(), 0444), 0);
    std::filesystem::create_symlink("../Music", root.host("Rings/folder.mp3"));
    std::vector<std::string> targets = {"pipe.mp3", "socket.mp3", "locked.mp3", "folder.mp3"};
    if (node) {
        targets.push_back("node.mp3");
    } else {
        std::printf("no device node could be made here: that case is not run\n");
    }
    const std::set<std::string> before = names_in(root.host("Rings"));
    for (const std::string& name : targets) {
        SCOPED_TRACE(name);
        struct stat was;
        ASSERT_EQ(lstat(root.host("Rings/" + name).c_str(), &was), 0);
        {
            FileWriterMP3 writer(fixtures::device_path("Rings/" + name), false);
            writer.on_data(coded(20000, 1));
            EXPECT_FALSE(writer.finish());
        }
        struct stat now;
        ASSERT_EQ(lstat(root.host("Rings/" + name).c_str(), &now), 0);
        EXPECT_EQ(now.st_mode, was.st_mode) << "the same kind of entry, with its mode";
        EXPECT_EQ(now.st_ino, was.st_ino) << "the same entry";
        EXPECT_EQ(names_in(root.host("Rings")), before);
        EXPECT_TRUE(names_in(root.host("Music")).empty());
    }
    EXPECT_TRUE(fixtures::read_file(root.host("Rings/locked.mp3")) == "a read-only ringtone") << "the read-only file stays";
    close(listener);
}

// A file replaced by another user (root) stays its owner's, with its group and mode, whether it
// is the target or the file a link names: the owner can still read it.
TEST(FileWriterMP3, AReplacedFileKeepsItsOwnerGroupAndMode) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only root may make a file that another user owns";
    }
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    fixtures::write_file(root.host("Music/theirs.mp3"), "old");
    std::filesystem::create_symlink("../Music/theirs.mp3", root.host("Rings/linked.mp3"));
    fixtures::write_file(root.host("Rings/theirs.mp3"), "old");
    const std::vector<std::pair<uint32_t, uint8_t>> blocks = {{20000, 1}};
    for (const char* name : {"theirs.mp3", "linked.mp3"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string(name) == "linked.mp3" ? root.host("Music/theirs.mp3") : root.host("Rings/theirs.mp3");
        ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
        ASSERT_EQ(chmod(file.c_str(), 0640), 0);
        EXPECT_TRUE(write_whole(fixtures::device_path(std::string("Rings/") + name), blocks));
        EXPECT_TRUE(fixtures::read_bytes(file) == expected_bytes(blocks));
        struct stat info;
        ASSERT_EQ(lstat(file.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 65534u);
        EXPECT_EQ(info.st_gid, 65534u);
        EXPECT_EQ(info.st_mode & 07777, 0640u);
    }
}

// A writer killed while it saves leaves its partial file beside the file it replaces, which for
// a link lies in another folder than the link: the next writer there removes what writers that
// are gone left (of this version and of earlier ones), never what a living writer still fills.
TEST(FileWriterMP3, PartialFilesOfKilledWritersBesideALinksTargetGo) {
    fixtures::DeviceRoot root;
    std::filesystem::create_directories(root.host("Rings"));
    fixtures::write_file(root.host("Music/song.mp3"), "old");
    std::filesystem::create_symlink("../Music/song.mp3", root.host("Rings/song.mp3"));
    std::filesystem::create_symlink("../Music/other.mp3", root.host("Rings/other.mp3"));
    for (int kill = 0; kill < 3; ++kill) kill_a_writer_of(u"\\Rings\\song.mp3");
    fixtures::write_file(root.host("Music/song.mp3.vantrel-part"), "half a ringtone of an earlier version");
    EXPECT_EQ(names_in(root.host("Music")).size(), 3u)
        << "the song, the last killed writer's partial file (each writer cleared those before it) and an old one";
    EXPECT_TRUE(fixtures::read_file(root.host("Music/song.mp3")) == "old");
    {
        FileWriterMP3 living(u"\\Rings\\song.mp3", false);
        living.on_data(coded(20000, 1));
        EXPECT_TRUE(write_whole(u"\\Rings\\other.mp3", {{300, 2}}));
        std::set<std::string> after = names_in(root.host("Music"));
        EXPECT_EQ(after.size(), 3u) << "the song, the other and the living writer's partial file";
        EXPECT_TRUE(after.count("song.mp3") && after.count("other.mp3"));
        EXPECT_TRUE(living.finish()) << "its partial file was left to it";
    }
    EXPECT_EQ(names_in(root.host("Music")), (std::set<std::string>{"other.mp3", "song.mp3"}));
    EXPECT_TRUE(fixtures::read_bytes(root.host("Music/song.mp3")) == expected_bytes({{20000, 1}}));
}
