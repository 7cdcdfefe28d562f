/*
 * Checks how a ringtone path is assigned: assign_ringtone_through first tries the sound call it is
 * given, and writes the registry's Sound value only when there is no call or it fails. Its result
 * says whether either one took, and a failure is logged as an error line. fake_set_sound stands in
 * for the call, keeping the last record and returning the shared answer, which each case sets
 * before it runs.
 */
#include "app/Ringtone.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "base/Registry.h"
#include "tests/fixtures/DeviceRoot.h"
#include "tests/fixtures/LoggedRun.h"
#include "tests/fixtures/StoppedLockHolder.h"

namespace app {
namespace {

std::u16string sound_value() {
    std::u16string value = u"<none>";
    skinner::registry_read_string(ringtone_key, u"Sound", value);
    return value;
}

// Shared by fake_set_sound and the tests; answer and calls are set before each call so one case
// does not leak into the next.
SNDFILEINFO last_info;
int calls = 0;
HRESULT answer = 0;
HRESULT fake_set_sound(int sound_event, const SNDFILEINFO* info, BOOL suppress_ui) {
    ++calls;
    last_info = *info;
    // Every call must target the first line's ringtone with its UI suppressed.
    EXPECT_EQ(sound_event, SND_EVENT_RINGTONELINE1);
    EXPECT_EQ(suppress_ui, TRUE);
    return answer;
}

TEST(Ringtone, WithoutTheSoundCallTheRegistryValueIsWritten) {
    fixtures::DeviceRoot root;
    fixtures::enable_log(root);
    const std::u16string path = u"\\My Documents\\song_001.mp3";
    assign_ringtone(path);  // this platform's shell has no SndSetSound
    EXPECT_EQ(sound_value(), path);
    std::string log = fixtures::read_logs(root);
    EXPECT_NE(log.find("assign \\My Documents\\song_001.mp3\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("SndSetSound "), std::string::npos) << log;
}

TEST(Ringtone, SoundCallFirstAndTheRegistryOnlyWhenItFails) {
    struct Case {
        HRESULT result;
        bool registry_written;
        const char* log_line;
    };
    // Both 0 and 1 are non-negative HRESULTs and count as success, so the registry is left alone.
    // 0x80004005 is E_FAIL, logged as the signed value -2147467259, and it falls back to the
    // registry.
    const Case cases[] = {
        {0, false, "SndSetSound 0\n"},
        {1, false, "SndSetSound 1\n"},
        {static_cast<HRESULT>(0x80004005), true, "SndSetSound -2147467259\n"},
    };
    for (const Case& c : cases) {
        fixtures::DeviceRoot root;
        fixtures::enable_log(root);
        answer = c.result;
        calls = 0;
        assign_ringtone_through(u"\\Windows\\Rings\\a.mp3", &fake_set_sound);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(std::u16string(last_info.szPathName), u"\\Windows\\Rings\\a.mp3");
        // The display name is left empty; only the path and the file type are filled in.
        EXPECT_EQ(last_info.szDisplayName[0], 0);
        EXPECT_EQ(last_info.sstType, SND_SOUNDTYPE_FILE);
        EXPECT_EQ(sound_value(), c.registry_written ? u"\\Windows\\Rings\\a.mp3" : u"<none>");
        std::string log = fixtures::read_logs(root);
        EXPECT_NE(log.find(c.log_line), std::string::npos) << log;
    }
}

// Assigned when the sound call or else the registry value took it. A stopped process holding the
// registry's lock fails the value's write (after the registry's bounded wait), and only matters
// when the value is needed.
TEST(Ringtone, ReportsWhetherTheRingtoneWasAssigned) {
    struct Case {
        const char* what;
        SndSetSoundProc set_sound;
        HRESULT result;
        bool registry_held;
        bool assigned;
    };
    const HRESULT failure = static_cast<HRESULT>(0x80004005);
    // Assignment fails only when the registry is needed and held: with no call, or when the call
    // fails.
    const Case cases[] = {
        {"no sound call", nullptr, 0, false, true},
        {"no sound call, the registry held", nullptr, 0, true, false},
        {"the sound call takes it, the registry held", &fake_set_sound, 0, true, true},
        {"the sound call fails", &fake_set_sound, failure, false, true},
        {"the sound call fails, the registry held", &fake_set_sound, failure, true, false},
    };
    const std::u16string path = u"\\Windows\\Rings\\a.mp3";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::DeviceRoot root;
        fixtures::enable_log(root);
        answer = c.result;
        std::unique_ptr<fixtures::StoppedLockHolder> holder;
        if (c.registry_held) {
            holder = std::make_unique<fixtures::StoppedLockHolder>(root.host("Windows/registry.lock"));
            ASSERT_TRUE(holder->holding());
        }
        EXPECT_EQ(assign_ringtone_through(path, c.set_sound), c.assigned);
        const std::string log = fixtures::read_logs(root);
        // The error line appears exactly when the result is false.
        EXPECT_EQ(log.find("ERROR: assign failed {\\Windows\\Rings\\a.mp3}\n") != std::string::npos, !c.assigned) << log;
    }
}

TEST(Ringtone, LongPathIsCutToFitTheRecord) {
    fixtures::DeviceRoot root;
    answer = 0;
    const std::u16string path(300, u'x');
    assign_ringtone_through(path, &fake_set_sound);
    // The 300-character path keeps its first 259 characters, which leaves room for the terminator
    // in the record's path field.
    EXPECT_EQ(std::u16string(last_info.szPathName), path.substr(0, 259));
}

}  // namespace
}  // namespace app
