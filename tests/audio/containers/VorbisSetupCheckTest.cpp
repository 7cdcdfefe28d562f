#include "audio/containers/VorbisSetupCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/audio/support/OggFiles.h"

namespace {

// A setup header written bit by bit, least significant bit of each byte first.
class SetupWriter {
public:
    SetupWriter() {
        for (char c : std::string("\x05vorbis")) put(static_cast<uint8_t>(c), 8);
    }
    SetupWriter& put(uint64_t value, int bits) {
        bits_.put(value, bits);
        return *this;
    }
    // A codebook header up to its length table.
    SetupWriter& book(uint32_t dimensions, uint32_t entries, bool ordered, uint32_t sync = 0x564342) {
        return put(sync, 24).put(dimensions, 16).put(entries, 24).put(ordered ? 1 : 0, 1);
    }
    SetupWriter& lengths(const std::vector<int>& lengths) {
        bits_.lengths(lengths);
        return *this;
    }
    const std::vector<uint8_t>& bytes() const { return bits_.bytes(); }

private:
    fixtures::BitWriter bits_;
};

// One codebook of the given lengths and no value table, then the rest of a header.
std::vector<uint8_t> one_book(const std::vector<int>& lengths) {
    return SetupWriter().put(0, 8).book(1, static_cast<uint32_t>(lengths.size()), false).lengths(lengths).put(0, 4).put(0, 32).bytes();
}

}  // namespace

TEST(VorbisSetupCheck, TakesCompletePrefixCodesAndRefusesOthers) {
    struct Case {
        const char* what;
        std::vector<int> lengths;
        bool sound;
    } cases[] = {
        {"complete", {1, 2, 3, 3}, true},
        {"complete with unused entries", {2, 0, 2, 0, 2, 2}, true},
        {"single used entry", {0, 0, 5, 0}, true},
        {"single entry", {1}, true},
        {"32-bit codes", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32}, true},
        {"under-populated", {1, 2, 3, 4}, false},
        {"over-populated", {1, 2, 2, 3}, false},
        {"no used entry: nothing to build", {0, 0, 0}, true},
        {"two codes of length 1 and one more", {1, 1, 2}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio::vorbis_codebooks_sound(one_book(c.lengths)), c.sound) << c.what;
    }
}

TEST(VorbisSetupCheck, ChecksEveryFieldOfEveryCodebook) {
    const std::vector<int> complete = {1, 2, 3, 3};
    // A header whose first codebook has these dimensions and lengths, and that has books_after more.
    auto start = [&](uint32_t dimensions, uint32_t books_after = 0) {
        return SetupWriter().put(books_after, 8).book(dimensions, 4, false).lengths(complete);
    };
    // Ordered lengths 1, 2, ... 32 with one entry each, then two of 33 bits: complete, but
    // longer than a code may be.
    auto too_long = [] {
        SetupWriter w;
        w.put(0, 8).book(1, 34, true).put(0, 5);
        for (uint32_t entry = 0; entry < 32; ++entry) {
            int bits = 0;
            for (uint32_t left = 34 - entry; left != 0; left >>= 1) ++bits;
            w.put(1, bits);
        }
        return w.put(2, 2).put(0, 4).bytes();
    };
    struct Case {
        const char* what;
        std::vector<uint8_t> packet;
        bool sound;
    } cases[] = {
        {"two good books", start(1, 1).put(0, 4).book(2, 2, false).lengths({1, 1}).put(0, 4).bytes(), true},
        {"second book under-populated", start(1, 1).put(0, 4).book(2, 2, false).lengths({1, 2}).put(0, 4).bytes(), false},
        {"count promises a book that is not there", start(1, 1).put(0, 4).bytes(), false},
        {"wrong sync pattern", SetupWriter().put(0, 8).book(1, 4, false, 0x564343).lengths(complete).put(0, 4).bytes(), false},
        // Books of no dimensions or no entries are built; values of no dimensions are divided by them.
        {"no dimensions", start(0).put(0, 4).bytes(), true},
        {"no entries", SetupWriter().put(0, 8).book(1, 0, false).put(0, 1).put(0, 4).bytes(), true},
        {"no entries, a value table of type 1", SetupWriter().put(0, 8).book(1, 0, false).put(0, 1).put(1, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 4).bytes(), true},
        {"no dimensions, a value table of type 1", start(0).put(1, 4).put(0, 64).put(15, 4).put(0, 1).bytes(), false},
        {"no dimensions, a value table of type 2", start(0).put(2, 4).put(0, 64).put(15, 4).put(0, 1).bytes(), false},
        {"no dimensions and no used entry, a value table", SetupWriter().put(0, 8).book(0, 2, false).lengths({0, 0}).put(1, 4).put(0, 64).put(15, 4).put(0, 1).bytes(), true},
        {"entries and dimensions of more than 24 bits", SetupWriter().put(0, 8).book(65535, 512, false).put(0, 1).put(0, 64).put(0, 4).bytes(), false},
        // Type 1 of 63 dimensions: 2 to their power overflows the decoder's count of values.
        {"lookup type 1 of 63 dimensions", SetupWriter().put(0, 8).book(63, 1, false).lengths({1}).put(1, 4).put(0, 64).put(0, 4).put(0, 1).put(0, 8).bytes(), false},
        {"lookup type 1 of 62 dimensions", SetupWriter().put(0, 8).book(62, 1, false).lengths({1}).put(1, 4).put(0, 64).put(0, 4).put(0, 1).put(0, 8).bytes(), true},
        {"length table cut short", SetupWriter().put(0, 8).book(1, 4, false).put(0, 1).put(0, 5).bytes(), false},
        {"lookup type 3", start(1).put(3, 4).put(0, 64).bytes(), false},
        // Type 1: 2 values per dimension for 4 entries of 2 dimensions, here of 16 bits.
        {"lookup type 1 inside the packet", start(2).put(1, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 32).bytes(), true},
        {"lookup type 1 beyond the packet", start(2).put(1, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 16).bytes(), false},
        // Type 2: a value for every dimension of every entry.
        {"lookup type 2 inside the packet", start(2).put(2, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 64).put(0, 64).bytes(), true},
        {"lookup type 2 beyond the packet", start(2).put(2, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 64).bytes(), false},
        {"value table of 65535 dimensions", SetupWriter().put(0, 8).book(65535, 1, false).lengths({1}).put(2, 4).put(0, 64).put(15, 4).put(0, 1).put(0, 64).bytes(), false},
        // Ordered: a first length, then how many entries take each next length.
        {"ordered complete", SetupWriter().put(0, 8).book(1, 4, true).put(0, 5).put(1, 3).put(1, 2).put(2, 2).put(0, 4).bytes(), true},
        {"ordered under-populated", SetupWriter().put(0, 8).book(1, 4, true).put(0, 5).put(1, 3).put(1, 2).put(1, 2).put(1, 1).put(0, 4).bytes(), false},
        {"ordered count beyond the entries", SetupWriter().put(0, 8).book(1, 4, true).put(0, 5).put(5, 3).put(0, 4).bytes(), false},
        {"ordered lengths beyond 32 bits", too_long(), false},
        {"not a setup header", [&] { auto b = start(1).put(0, 4).bytes(); b[0] = 3; return b; }(), false},
        {"empty", {}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(audio::vorbis_codebooks_sound(c.packet), c.sound) << c.what;
    }
}
