/*
 * assign_ringtone looks up SndSetSound in the shell library and passes it to
 * assign_ringtone_through, which tries it first and falls back to the registry key's Sound value;
 * ringtone_folder picks the folder by the device type.
 */
#include "app/Ringtone.h"

#include <algorithm>
#include <cstring>

#include "base/Log.h"
#include "base/Registry.h"
#include "platform/window/Modules.h"
#include "platform/shell/SoundApi.h"
#include "ui/application/Application.h"
#include "ui/device/DeviceCapability.h"
#include "ui/device/LibraryHandle.h"

namespace app {

namespace {

// Zero-filled; the path cut to fit with its terminating zero.
SNDFILEINFO ringtone_file_info(const std::u16string& path) {
    SNDFILEINFO info;
    std::memset(&info, 0, sizeof(info));
    // At most MAX_PATH - 1 characters are copied, so the zeroed last slot ends the string; a
    // longer path is cut, not refused.
    const size_t length = std::min<size_t>(path.size(), MAX_PATH - 1);
    std::copy_n(path.data(), length, info.szPathName);
    info.sstType = SND_SOUNDTYPE_FILE;
    return info;
}

}  // namespace

const char16_t* ringtone_folder() {
    return skinner::static_capability_is_smartphone() ? smartphone_ringtone_folder : pocket_pc_ringtone_folder;
}

bool assign_ringtone(const std::u16string& path) {
    SndSetSoundProc set_sound = nullptr;
    // A missing library or export leaves set_sound null, which sends the call straight to the
    // registry.
    if (HMODULE shell = skinner::shell_library().get()) {
        set_sound = reinterpret_cast<SndSetSoundProc>(GetProcAddressW(shell, u"SndSetSound"));
    }
    return assign_ringtone_through(path, set_sound);
}

bool assign_ringtone_through(const std::u16string& path, SndSetSoundProc set_sound) {
    skinner::Log::instance() << u"assign " << path << u"\n";
    if (set_sound) {
        const SNDFILEINFO info = ringtone_file_info(path);
        HRESULT result = set_sound(SND_EVENT_RINGTONELINE1, &info, TRUE);
        skinner::Log::instance() << u"SndSetSound " << static_cast<int>(result) << u"\n";
        // Any non-negative HRESULT counts as success; a negative one falls through to the registry
        // write.
        if (result >= 0) {
            return true;
        }
    }
    if (!skinner::registry_write_string(ringtone_key, u"Sound", path)) {
        skinner::Log::instance() << u"ERROR: assign failed {" << path << u"}\n";
        return false;
    }
    return true;
}

}  // namespace app
