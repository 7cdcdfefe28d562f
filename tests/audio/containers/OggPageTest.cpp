#include "audio/containers/OggPage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/File.h"
#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/OggFiles.h"

namespace {

uint32_t libogg_checksum(std::vector<uint8_t> bytes) {
    ogg_page page{bytes.data(), static_cast<long>(bytes.size()), bytes.data(), 0};
    ogg_page_checksum_set(&page);
    return uint32_t{bytes[22]} | uint32_t{bytes[23]} << 8 | uint32_t{bytes[24]} << 16 | uint32_t{bytes[25]} << 24;
}

}  // namespace

// The checksum libogg computes, over pages of every size and bytes at any alignment.
TEST(OggPage, ChecksumIsLiboggs) {
    std::mt19937 random(7);
    for (int trial = 0; trial < 3000; ++trial) {
        const size_t size = 27 + random() % (trial < 2000 ? 400 : 70000);
        std::vector<uint8_t> bytes(size + 15);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
        const size_t skew = random() % 16;
        std::vector<uint8_t> page(bytes.begin() + static_cast<std::ptrdiff_t>(skew), bytes.begin() + static_cast<std::ptrdiff_t>(skew + size));
        std::fill(page.begin() + 22, page.begin() + 26, 0);
        std::copy(page.begin(), page.end(), bytes.begin() + static_cast<std::ptrdiff_t>(skew));
        ASSERT_EQ(audio::ogg_checksum(bytes.data() + skew, size), libogg_checksum(page)) << size << " bytes at " << skew;
    }
}

// Pages are found where libogg's sync layer finds them, among bytes that are not a page, pages
// whose checksum is false, a capture pattern whose page runs past the end, whatever the reads.
TEST(OggPage, ReaderFindsThePagesLiboggFinds) {
    if (!fixtures::have_program("sox") || !fixtures::have_program("oggenc")) GTEST_SKIP() << "needs sox and vorbis-tools";
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 22050 -c 1 -b 16 s.wav synth 3 sine 220-2000 whitenoise vol 0.7 && oggenc -Q -q 2 -o s.ogg s.wav"));
    const std::vector<uint8_t> good = fixtures::read_bytes(root.host("s.ogg"));
    const std::vector<fixtures::OggPageSpan> pages = fixtures::ogg_pages(good);
    ASSERT_GE(pages.size(), 6u);
    std::vector<uint8_t> bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(pages[3].at));
    // Bytes that are not a page, with a capture pattern among them whose page is no page.
    std::string junk = "xxOggS" + std::string(23, '\0') + "OOOgg";
    bytes.insert(bytes.end(), junk.begin(), junk.end());
    // A page whose checksum is false, then the rest.
    std::vector<uint8_t> broken = good;
    broken[pages[3].at + pages[3].header_size + 5] ^= 0x40;
    bytes.insert(bytes.end(), broken.begin() + static_cast<std::ptrdiff_t>(pages[3].at), broken.begin() + static_cast<std::ptrdiff_t>(pages[4].at));
    bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(pages[4].at), good.end());
    // A page cut short at the end, whose checksum cannot be checked.
    bytes.insert(bytes.end(), good.begin() + static_cast<std::ptrdiff_t>(pages[2].at), good.begin() + static_cast<std::ptrdiff_t>(pages[2].at + 100));
    fixtures::write_bytes(root.host("mixed.ogg"), bytes);
    std::vector<std::pair<size_t, size_t>> theirs;
    for (const fixtures::OggPageSpan& page : fixtures::ogg_pages(bytes)) theirs.emplace_back(page.at, page.size());
    ASSERT_EQ(theirs.size(), pages.size() - 1);

    skinner::File file(fixtures::device_path("mixed.ogg"), skinner::File::read_existing);
    for (const uint32_t chunk : {64u << 10, 1000u, 1u}) {
        SCOPED_TRACE(chunk);
        audio::OggPageReader reader(file, 0, file.size(), chunk);
        std::vector<std::pair<size_t, size_t>> ours;
        ogg_page page;
        uint32_t offset = 0;
        while (reader.next(page, offset, UINT32_MAX)) ours.emplace_back(offset, static_cast<size_t>(page.header_len + page.body_len));
        EXPECT_EQ(ours, theirs);
    }
    // No more than the gap allowed is passed over.
    audio::OggPageReader strict(file, static_cast<uint32_t>(pages[3].at), file.size());
    ogg_page page;
    uint32_t offset = 0;
    EXPECT_FALSE(strict.next(page, offset, static_cast<uint32_t>(junk.size() + pages[4].at - pages[3].at) - 1));
    audio::OggPageReader loose(file, static_cast<uint32_t>(pages[3].at), file.size());
    ASSERT_TRUE(loose.next(page, offset, static_cast<uint32_t>(junk.size() + pages[4].at - pages[3].at)));
    EXPECT_EQ(offset, theirs[3].first);
}
