#include "platform/kernel/DevicePath.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "platform/device/DeviceProfile.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Files.h"
#include "platform/kernel/Module.h"
#include "platform/kernel/Unicode.h"
#include "tests/fixtures/DeviceRoot.h"

namespace {

using fixtures::DeviceRoot;

std::string real_executable() {
    return std::filesystem::canonical("/proc/self/exe").string();
}

std::string title_of_executable() {
    return std::filesystem::path(real_executable()).stem().string();
}

TEST(DevicePath, SandboxMapsBothWays) {
    DeviceRoot box;
    fixtures::write_file(box.host("My Documents/a.wav"), "");
    std::string host;
    ASSERT_TRUE(platform::host_path_of(u"\\my documents\\A.WAV", host));
    EXPECT_EQ(host, box.host("My Documents/a.wav"));
    ASSERT_TRUE(platform::host_path_of(u"\\", host));
    EXPECT_EQ(std::filesystem::path(host), std::filesystem::path(box.host("")).parent_path());

    std::u16string device;
    ASSERT_TRUE(platform::device_path_of(box.host("My Documents/a.wav"), device));
    EXPECT_EQ(device, u"\\My Documents\\a.wav");
    ASSERT_TRUE(platform::device_path_of(box.host("x/../"), device));
    EXPECT_EQ(device, u"\\");
    EXPECT_FALSE(platform::device_path_of("/etc/passwd", device));
    EXPECT_FALSE(platform::host_path_of(u"\\a*b", host));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_NAME);
}

TEST(DevicePath, ModuleFileNameIsTheRealExecutableInsideTheSandbox) {
    DeviceRoot box;
    WCHAR buffer[1024];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    ASSERT_GT(n, 0u);
    std::u16string device(buffer, n);
    std::string title = title_of_executable();
    EXPECT_EQ(platform::utf8_from_utf16(device), "\\Program Files\\" + title + "\\" + title);
    std::string host;
    ASSERT_TRUE(platform::host_path_of(device, host));
    EXPECT_EQ(host, real_executable());
    // Files beside the program are reachable through its folder, in any case.
    std::string folder;
    ASSERT_TRUE(platform::host_path_of(u"\\PROGRAM FILES\\" + platform::utf16_from_utf8(title), folder));
    EXPECT_EQ(folder, std::filesystem::path(real_executable()).parent_path().string());

    WCHAR small[8];
    EXPECT_EQ(GetModuleFileNameW(nullptr, small, 8), 8u);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(small), device.substr(0, 7));
}

TEST(DevicePath, WithoutSandboxTheHostFoldersShowThrough) {
    unsetenv("VANTREL_ROOT");
    platform::reload_device_profile();
    WCHAR buffer[1024];
    DWORD n = GetModuleFileNameW(nullptr, buffer, 1024);
    // The host's path, unless the program lies in the temporary folder (a checkout there),
    // which the device sees as \Temp.
    std::string expected = real_executable();
    std::string temp_folder = std::filesystem::path(platform::host_temp_folder() + "/").lexically_normal().string();
    if (expected.rfind(temp_folder, 0) == 0) {
        expected = "/Temp/" + expected.substr(temp_folder.size());
    }
    for (char& c : expected) {
        c = c == '/' ? '\\' : c;
    }
    EXPECT_EQ(platform::utf8_from_utf16(std::u16string(buffer, n)), expected);
    std::string host;
    ASSERT_TRUE(platform::host_path_of(std::u16string(buffer, n), host));
    EXPECT_EQ(host, real_executable());

    fixtures::TempDir temp;
    std::string saved = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
    setenv("TMPDIR", temp.path().c_str(), 1);
    EXPECT_TRUE(platform::host_path_of(u"\\temp\\Vantrel.txt1", host));
    EXPECT_EQ(host, temp.path() + "/Vantrel.txt1");
    std::u16string device;
    EXPECT_TRUE(platform::device_path_of(temp.path() + "/x.txt", device));
    EXPECT_EQ(device, u"\\Temp\\x.txt");
    EXPECT_TRUE(platform::host_path_of(u"/usr/bin", host));
    EXPECT_EQ(host, "/usr/bin");
    saved.empty() ? unsetenv("TMPDIR") : setenv("TMPDIR", saved.c_str(), 1);
}

// The names FindFirstFileW and FindNextFileW give, but "." and "..".
std::vector<std::u16string> listing(const std::u16string& pattern) {
    std::vector<std::u16string> names;
    WIN32_FIND_DATAW data;
    HANDLE search = FindFirstFileW(pattern.c_str(), &data);
    if (search == INVALID_HANDLE_VALUE) {
        return names;
    }
    do {
        const std::u16string name = data.cFileName;
        if (name != u"." && name != u"..") {
            names.push_back(name);
        }
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return names;
}

// The whole file through the device's calls; "<closed>" when it does not open.
std::string read_device_file(const std::u16string& path) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<closed>";
    }
    std::string bytes(256, '\0');
    DWORD n = 0;
    ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr);
    CloseHandle(file);
    bytes.resize(n);
    return bytes;
}

bool write_device_file(const std::u16string& path, DWORD creation, const std::string& bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, creation, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD n = 0;
    const bool written = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) && n == bytes.size();
    return CloseHandle(file) && written;
}

// Names from other systems' disks, side by side in one folder: Latin-1 bytes E9 and FF, the
// bytes a surrogate would have in UTF-8 (not valid UTF-8 either), and a genuine U+FFFD. Each
// is listed under a name of its own and reached by that name only, in any case; replaced and
// made under its own bytes.
TEST(DevicePath, NamesInAnyBytesReachTheirOwnFile) {
    DeviceRoot box;
    const std::vector<std::string> names = {"a\xE9.mp3", "a\xFF.mp3", "a\xED\xB3\xA9.mp3", "a\xEF\xBF\xBD.mp3"};
    for (const std::string& name : names) {
        fixtures::write_file(box.host("Odd/" + name), name);
    }
    const std::vector<std::u16string> listed = listing(u"\\Odd\\*");
    ASSERT_EQ(listed.size(), names.size());
    EXPECT_EQ(std::set<std::u16string>(listed.begin(), listed.end()).size(), names.size()) << "one name each";
    // Each listed name opens its own file, also written in capitals: matching ignores case,
    // never a byte.
    std::map<std::string, std::u16string> name_of;
    for (const std::u16string& name : listed) {
        const std::string bytes = read_device_file(u"\\Odd\\" + name);
        EXPECT_EQ(read_device_file(u"\\ODD\\A" + name.substr(1)), bytes);
        name_of[bytes] = name;
    }
    for (const std::string& name : names) {
        ASSERT_EQ(name_of.count(name), 1u) << "no listed name opens " << name;
        std::string host;
        ASSERT_TRUE(platform::host_path_of(u"\\Odd\\" + name_of[name], host));
        EXPECT_EQ(host, box.host("Odd/" + name));
        std::u16string device;
        ASSERT_TRUE(platform::device_path_of(box.host("Odd/" + name), device));
        EXPECT_EQ(device, u"\\Odd\\" + name_of[name]);
    }
    // Replaced, by a truncating open or by a partial file put in its place as the writers do: that
    // file alone.
    std::set<std::string> replaced;
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const std::u16string path = u"\\Odd\\" + name_of[name];
        if (replaced.size() % 2 == 0) {
            ASSERT_TRUE(write_device_file(path, CREATE_ALWAYS, "new"));
        } else {
            HANDLE partial = platform::create_replacement(path.c_str());
            ASSERT_NE(partial, INVALID_HANDLE_VALUE);
            DWORD n = 0;
            EXPECT_TRUE(WriteFile(partial, "new", 3, &n, nullptr));
            ASSERT_TRUE(platform::commit_replacement(partial));
            EXPECT_TRUE(CloseHandle(partial));
        }
        replaced.insert(name);
        for (const std::string& other : names) {
            EXPECT_EQ(fixtures::read_file(box.host("Odd/" + other)), replaced.count(other) ? "new" : other) << other;
        }
    }
    // Made: a new name holding each byte is made with that byte.
    for (const std::string& name : names) {
        ASSERT_TRUE(write_device_file(u"\\Odd\\ton" + name_of[name].substr(1), OPEN_ALWAYS, "made"));
        EXPECT_EQ(fixtures::read_file(box.host("Odd/ton" + name.substr(1))), "made") << name;
    }
    EXPECT_EQ(listing(u"\\Odd\\*").size(), 2 * names.size());
    // Deleted: that one alone.
    ASSERT_TRUE(DeleteFileW((u"\\Odd\\" + name_of[names[0]]).c_str()));
    EXPECT_EQ(listing(u"\\Odd\\*").size(), 2 * names.size() - 1);
    EXPECT_TRUE(std::filesystem::exists(box.host("Odd/" + names[1])));
}

// Host names are bytes: every byte string comes back from its text unchanged, and a text that
// no name decodes to is refused rather than written as another name.
TEST(Unicode, HostNamesRoundTripByteForByte) {
    struct Decoded {
        std::string name;
        std::u16string text;
    };
    const Decoded decoded[] = {
        {"a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", u"a\u00E9\u4E2D\U0001F600"},
        {"a\xE9", u"a\xDCE9"},
        {"\xFF\x80", u"\xDCFF\xDC80"},
        {"\xC3", u"\xDCC3"},                                  // cut short
        {"\xC0\xAF", u"\xDCC0\xDCAF"},                        // overlong '/'
        {"\xED\xB3\xA9", u"\xDCED\xDCB3\xDCA9"},              // a surrogate's bytes
        {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},    // above U+10FFFF
        {"\xF0\x9F\x98\x80\xFF", u"\U0001F600\xDCFF"},
        {"\xEF\xBF\xBD", u"\uFFFD"},
    };
    for (const Decoded& d : decoded) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(platform::utf16_from_host_name(d.name), d.text);
        std::string name;
        EXPECT_TRUE(platform::host_name_from_utf16(d.text, name));
        EXPECT_EQ(name, d.name);
    }
    // Every name of up to four bytes drawn from the bytes where UTF-8's rules change, and every
    // two-byte name.
    const unsigned char edges[] = {0x2F, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0,
                                   0xC2, 0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
    std::vector<std::string> names = {""};
    for (size_t length = 1, first = 0; length <= 4; ++length) {
        const size_t last = names.size();
        for (size_t i = first; i < last; ++i)
            for (unsigned char b : edges) names.push_back(names[i] + char(b));
        first = last;
    }
    for (int a = 1; a < 256; ++a)
        for (int b = 1; b < 256; ++b) names.push_back({char(a), char(b)});
    size_t round_trips = 0;
    for (const std::string& name : names) {
        std::string back;
        round_trips += platform::host_name_from_utf16(platform::utf16_from_host_name(name), back) && back == name;
    }
    EXPECT_EQ(round_trips, names.size());

    // Texts that no host name decodes to.
    const std::u16string refused[] = {
        u"a\xD83D",                   // half of a pair
        u"\xDE00",                    // the other half
        u"\xDC41",                    // no byte stands there: ASCII is never a stand-in
        u"\xDCC3\xDCA9",              // stand-ins of bytes that are valid UTF-8 (\u00E9)
        u"\xDCF0\xDC9F\xDC98\xDC80",  // likewise U+1F600
    };
    for (const std::u16string& text : refused) {
        std::string name = "unchanged";
        EXPECT_FALSE(platform::host_name_from_utf16(text, name)) << platform::utf8_from_utf16(text);
    }

    // What a name shows, and the name a shown text is saved as: each unpaired surrogate is U+FFFD.
    EXPECT_EQ(platform::shown_text(u"a\xDCE9\xDCFF\U0001F600\xD800.mp3"), u"a\uFFFD\uFFFD\U0001F600\uFFFD.mp3");
}

TEST(Unicode, RoundTripsAndReplacesBrokenText) {
    std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(platform::utf8_from_utf16(text), "a\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80");
    EXPECT_EQ(platform::utf16_from_utf8(platform::utf8_from_utf16(text)), text);
    EXPECT_EQ(platform::utf16_from_utf8("a\xff" "b\xc3"), u"a\ufffdb\ufffd");
    EXPECT_EQ(platform::utf8_from_utf16(std::u16string(1, char16_t(0xD800))), "\xef\xbf\xbd");
    EXPECT_TRUE(platform::equal_ignoring_case(u"\u00c4PFEL \u0416", u"\u00e4pfel \u0436"));
    EXPECT_FALSE(platform::equal_ignoring_case(u"a", u"b"));
}

}  // namespace
