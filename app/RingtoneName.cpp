#include "app/RingtoneName.h"

#include <algorithm>

#include "base/FileSystem.h"
#include "base/Path.h"
#include "platform/kernel/Unicode.h"
#include "platform/text/Graphemes.h"

namespace app {

namespace {

// What a typed name may not contain: these, and the control characters, which the device's file
// system refuses (a line end or a tab pasted with the name).
constexpr std::u16string_view forbidden_characters = u":/\\><+*?";

bool is_forbidden(char16_t c) { return c < u' ' || forbidden_characters.find(c) != std::u16string_view::npos; }

// The title with each character the name check refuses turned into "_".
std::u16string allowed_title(std::u16string_view title) {
    std::u16string out(title);
    std::replace_if(out.begin(), out.end(), is_forbidden, u'_');
    return out;
}

// The length of the text in UTF-8, as the host counts a file name.
size_t host_bytes(std::u16string_view text) { return platform::utf8_from_utf16(text).size(); }

// Drops whole letters (a letter with its marks, an emoji sequence, a flag) from the end of the
// title until it, "~" and the suffix fit the host's name limit; true when it had to.
bool cut_to_host_limit(std::u16string& title, size_t suffix_bytes) {
    if (host_bytes(title) + suffix_bytes <= host_name_byte_limit) {
        return false;
    }
    const platform::GraphemeSteps letters(title);
    int keep = letters.length();
    while (keep > 0 && host_bytes(std::u16string_view(title).substr(0, keep)) + 1 + suffix_bytes > host_name_byte_limit) {
        keep = letters.previous(keep);
    }
    title.resize(keep);
    return true;
}

// Cuts the title part of base so that base + "~" + suffix stays under the limit; the
// folder part is never cut, nor a letter of several characters split. True when it had to.
bool cut_to_fit(std::u16string& base, size_t folder_length, size_t suffix_length) {
    const size_t room = ringtone_path_limit - 1;
    size_t keep = room > suffix_length + 1 ? room - suffix_length - 1 : 0;
    keep = std::max(keep, folder_length);
    if (keep >= base.size()) {
        return false;
    }
    const platform::GraphemeSteps letters(std::u16string_view(base).substr(folder_length));
    base.resize(folder_length + letters.floor(static_cast<int>(keep - folder_length)));
    return true;
}

std::u16string three_digits(int n) {
    std::u16string digits;
    for (int i = 0; i < 3; ++i, n /= 10) {
        digits.insert(digits.begin(), static_cast<char16_t>(u'0' + n % 10));
    }
    return digits;
}

}  // namespace

std::u16string make_default_name(std::u16string_view folder, std::u16string_view title,
                                 std::u16string_view extension) {
    const std::u16string expanded = skinner::expand_path(folder);
    std::u16string allowed = allowed_title(platform::shown_text(title));
    bool cut = cut_to_host_limit(allowed, host_bytes(u"_001.") + host_bytes(extension));
    std::u16string base = skinner::join_path(expanded, allowed);
    const size_t suffix_length = std::u16string_view(u"_001.").size() + extension.size();
    if (base.size() + suffix_length + (cut ? 1 : 0) >= ringtone_path_limit) {
        cut = cut_to_fit(base, skinner::join_path(expanded, u"").size(), suffix_length) || cut;
    }
    if (cut) {
        base += u'~';
    }
    base += u'_';
    std::u16string candidate;
    for (int n = 1; n <= 999; ++n) {
        candidate = base + three_digits(n) + u"." + std::u16string(extension);
        if (!skinner::FileInfo(candidate).exists()) {
            break;
        }
    }
    return candidate;
}

const char16_t* name_check_key(NameCheck check) {
    switch (check) {
    case NameCheck::Empty_name: return u"Empty_name";
    case NameCheck::Too_long_name: return u"Too_long_name";
    case NameCheck::Bad_name: return u"Bad_name";
    case NameCheck::Same_name: return u"Same_name";
    case NameCheck::Replace_existing_file: return u"Replace_existing_file";
    case NameCheck::Accepted: break;
    }
    return u"";
}

std::u16string ringtone_target(std::u16string_view folder, std::u16string_view name) {
    return skinner::join_path(skinner::expand_path(folder), platform::shown_text(name) + u".mp3");
}

NameCheck check_typed_name(std::u16string_view folder, std::u16string_view name) {
    if (name.empty()) {
        return NameCheck::Empty_name;
    }
    if (ringtone_target(folder, name).size() >= ringtone_path_limit ||
        host_bytes(name) + host_bytes(u".mp3") > host_name_byte_limit) {
        return NameCheck::Too_long_name;
    }
    if (std::any_of(name.begin(), name.end(), is_forbidden)) {
        return NameCheck::Bad_name;
    }
    return NameCheck::Accepted;
}

NameCheck check_target(std::u16string_view target, std::u16string_view source) {
    if (skinner::paths_equal(target, source)) {
        return NameCheck::Same_name;
    }
    if (skinner::FileInfo(std::u16string(target)).exists()) {
        return NameCheck::Replace_existing_file;
    }
    return NameCheck::Accepted;
}

}  // namespace app
