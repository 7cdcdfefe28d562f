#include "audio/readers/FileReaderVorbis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <unistd.h>

#include "audio/conversion/SpanConverter.h"
#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/OggFiles.h"
#include "tests/fixtures/TempDir.h"
#include "tests/fuzz/AudioDrive.h"

using fixtures::DeviceRoot;
using fixtures::device_path;

namespace {

// A sweep encoded from src_NAME.wav; serial: the stream's serial number (0: oggenc's choice).
bool make_ogg(const DeviceRoot& root, const std::string& name, int rate, int channels, double seconds, int serial = 0) {
    const std::string src = "src_" + name + ".wav";
    const std::string tones = channels == 1 ? "sine 220-2000" : "sine 220-2000 sine 3000-300";
    const std::string serial_option = serial != 0 ? " -s " + std::to_string(serial) : "";
    return fixtures::run_in(root, "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + src +
                    " synth " + std::to_string(seconds) + " " + tones + " vol 0.7") &&
           fixtures::run_in(root, "oggenc -Q -q 4" + serial_option + " -o " + name + " " + src);
}

std::vector<int16_t> oggdec_samples(const DeviceRoot& root, const std::string& name) {
    EXPECT_TRUE(fixtures::run_in(root, "oggdec -Q -R -o " + name + ".raw " + name));
    return fixtures::samples_of(fixtures::read_bytes(root.host(name + ".raw")));
}

bool have_tools() { return fixtures::have_program("sox") && fixtures::have_program("oggenc") && fixtures::have_program("oggdec"); }

uint32_t bits_at(const std::vector<uint8_t>& bytes, size_t bit, int n) {
    uint32_t value = 0;
    for (int i = 0; i < n; ++i, ++bit) value |= static_cast<uint32_t>((bytes[bit / 8] >> (bit % 8)) & 1) << i;
    return value;
}

// The file with one bit of its first codebook's length table flipped, and the page's checksum
// made right again, so that the decoder takes the page: a length one longer (the code is then
// under-populated) or one shorter (over-populated). Empty when the codebook is not laid out as
// oggenc lays it out (unordered and not sparse).
std::vector<uint8_t> with_first_book_length_changed(std::vector<uint8_t> bytes, bool longer) {
    const std::string magic = "\x05vorbis";
    const auto setup = std::search(bytes.begin(), bytes.end(), magic.begin(), magic.end());
    if (setup == bytes.end()) return {};
    const size_t book = (static_cast<size_t>(setup - bytes.begin()) + 8) * 8;
    if (bits_at(bytes, book, 24) != 0x564342 || bits_at(bytes, book + 64, 2) != 0) return {};
    const uint32_t entries = bits_at(bytes, book + 40, 24);
    for (uint32_t entry = 0; entry < entries; ++entry) {
        const size_t bit = book + 66 + 5 * entry;
        if (((bits_at(bytes, bit, 1) == 0) != longer) || bits_at(bytes, bit, 5) == 31) continue;
        for (const fixtures::OggPageSpan& page : fixtures::ogg_pages(bytes)) {
            if (bit / 8 < page.at + page.size()) {
                bytes[bit / 8] ^= static_cast<uint8_t>(1 << (bit % 8));
                fixtures::set_ogg_checksum(bytes, page);
                return bytes;
            }
        }
    }
    return {};
}

// Where each page starts.
std::vector<size_t> page_offsets(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> pages;
    for (const fixtures::OggPageSpan& page : fixtures::ogg_pages(bytes)) pages.push_back(page.at);
    return pages;
}

// The file with the 8 bytes at offset of the page at page_at replaced by value (little-endian,
// as the header stores its numbers) and that page's checksum made right again.
std::vector<uint8_t> with_page_field(std::vector<uint8_t> bytes, size_t page_at, size_t offset, uint64_t value, int size) {
    for (const fixtures::OggPageSpan& page : fixtures::ogg_pages(bytes)) {
        if (page.at != page_at) continue;
        for (int i = 0; i < size; ++i) bytes[page_at + offset + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
        fixtures::set_ogg_checksum(bytes, page);
    }
    return bytes;
}

// Offsets inside the first page: the granule position of every page, and the identification
// header's sample rate and its byte of block sizes (after the lacing value of its one segment).
constexpr size_t kGranuleAt = 6;
constexpr size_t kRateAt = 27 + 1 + 7 + 4 + 1;
constexpr size_t kBlockSizesAt = kRateAt + 4 + 12;

std::vector<uint8_t> joined(std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// The file with one more codebook of unordered lengths (0: an unused entry) and no value table
// at the end of its setup header: no floor or residue uses it.
std::vector<uint8_t> with_book_added(const std::vector<uint8_t>& file, uint32_t dimensions, const std::vector<int>& lengths) {
    fixtures::BitWriter book;
    book.put(0x564342, 24).put(dimensions, 16).put(lengths.size(), 24).put(0, 1).lengths(lengths).put(0, 4);
    return fixtures::with_setup_header(file, [&](const std::vector<uint8_t>& setup) { return fixtures::with_codebook_added(setup, book); });
}

// The ID3v2 tag at the start of a file a tagger wrote (empty when there is none).
std::vector<uint8_t> leading_id3v2_tag(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 10 || !std::equal(bytes.begin(), bytes.begin() + 3, "ID3")) return {};
    size_t size = 0;
    for (size_t i = 6; i < 10; ++i) size = size << 7 | (bytes[i] & 0x7F);
    return std::vector<uint8_t>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), 10 + size)));
}

// A version 2.4 tag with a title frame and a footer after its body, as the format allows.
std::vector<uint8_t> id3v2_tag_with_footer() {
    const std::string title = std::string(1, 0x03) + "Bells";  // UTF-8 text
    std::vector<uint8_t> body = {'T', 'I', 'T', '2', 0, 0, 0, static_cast<uint8_t>(title.size()), 0, 0};
    body.insert(body.end(), title.begin(), title.end());
    const auto size = static_cast<uint8_t>(body.size());
    std::vector<uint8_t> tag = {'I', 'D', '3', 4, 0, 0x10, 0, 0, 0, size};
    tag.insert(tag.end(), body.begin(), body.end());
    for (uint8_t b : {'3', 'D', 'I'}) tag.push_back(b);
    for (uint8_t b : {4, 0, 0x10, 0, 0, 0}) tag.push_back(b);
    tag.push_back(size);
    return tag;
}

// Opens the file as the program does and, when it opens, decodes it all, seeks and decodes
// again; true when it opened. Run in a child process: the damage may kill it.
bool opened_and_decoded(const std::u16string& path) {
    auto format = audio::AudioFormat::create_for_file(path);
    if (format == nullptr) return false;
    fixtures::pull_all(*format->get_source(), 4096);
    format->get_reader()->seek(format->get_reader()->get_length() / 2);
    fixtures::pull_all(*format->get_source(), 4096);
    return true;
}

}  // namespace

TEST(FileReaderVorbis, DecodesCloseToTheReferenceDecoder) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {22050, 1}, {48000, 2}};
    for (const auto& c : cases) {
        std::string name = "v";
        name += std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".ogg";
        ASSERT_TRUE(make_ogg(root, name, c.rate, c.channels, 2.0));
        auto format = audio::AudioFormat::create_for_file(device_path(name));
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(format->get_name(), u"Vorbis");
        EXPECT_EQ(format->get_source(), static_cast<audio::DataSource*>(dynamic_cast<audio::FileReader*>(format->get_reader())));
        audio::AudioReader* reader = format->get_reader();
        EXPECT_EQ(reader->get_channels(), c.channels);
        EXPECT_EQ(reader->get_bits(), 16);
        EXPECT_EQ(reader->get_sample_rate(), c.rate);
        EXPECT_EQ(reader->get_length(), 2 * c.rate);
        EXPECT_GT(reader->get_bitrate(), 0) << name;
        auto pulled = fixtures::pull_all(*format->get_source(), 20000);
        EXPECT_TRUE(pulled.ended);
        EXPECT_EQ(pulled.channels, c.channels);
        EXPECT_EQ(pulled.sample_rate, c.rate);
        const auto ours = fixtures::samples_of(pulled.bytes);
        const auto theirs = oggdec_samples(root, name);
        EXPECT_EQ(ours.size(), theirs.size());
        // Integer and floating-point decoders of the same stream differ by rounding.
        auto diff = fixtures::compare_samples(ours, theirs);
        EXPECT_EQ(diff.compared, theirs.size());
        EXPECT_LE(diff.max_abs, 4) << name;
        EXPECT_TRUE(reader->at_end());
        EXPECT_EQ(reader->get_position(), reader->get_length());
    }
}

TEST(FileReaderVorbis, ReadsAtMost8192FramesAndSeeksToExactFrames) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 3.0));
    audio::FileReaderVorbis whole(device_path("v.ogg"));
    const auto all = fixtures::samples_of(fixtures::pull_all(whole, 8192).bytes);
    ASSERT_EQ(all.size(), 2u * 3 * 44100);

    audio::FileReaderVorbis reader(device_path("v.ogg"));
    ASSERT_TRUE(reader.is_open());
    audio::AudioBlock block;
    reader.read(block, 20000);
    EXPECT_GT(block.frame_count(), 0);
    EXPECT_LE(block.frame_count(), 8192);

    EXPECT_EQ(reader.seconds_to_position(1.5), 66150);
    EXPECT_DOUBLE_EQ(reader.position_to_seconds(66150), 1.5);
    EXPECT_DOUBLE_EQ(reader.get_duration(), 3.0);
    for (int frame : {66150, 1, 100000, 132299, 0}) {
        reader.seek(frame);
        EXPECT_EQ(reader.get_position(), frame);
        std::vector<int16_t> got;
        while (got.size() < 4000) {
            reader.read(block, 1000);
            if (block.empty()) break;
            auto s = fixtures::samples_of(std::vector<uint8_t>(block.const_data(), block.const_data() + block.length()));
            got.insert(got.end(), s.begin(), s.end());
        }
        const size_t rest = all.size() - 2 * static_cast<size_t>(frame);
        ASSERT_LE(got.size(), rest) << frame;
        EXPECT_TRUE(got.size() >= 4000 || got.size() == rest) << frame;
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + 2 * frame)) << frame;
    }
    reader.seek(-5);
    EXPECT_EQ(reader.get_position(), 0);
    reader.seek(1 << 30);
    EXPECT_EQ(reader.get_position(), reader.get_length());
    EXPECT_TRUE(reader.at_end());
}

TEST(FileReaderVorbis, PushesTheRequestedFrames) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 22050, 1, 1.0));
    audio::FileReaderVorbis reader(device_path("v.ogg"));
    struct Collector : audio::DataSink {
        void on_data(const audio::AudioBlock& b) override { frames += b.frame_count(); }
        int frames = 0;
    } sink;
    reader.connect(&sink);
    EXPECT_TRUE(reader.push_units(10000));
    EXPECT_EQ(sink.frames, 10000);
    EXPECT_TRUE(reader.push_time_span(0.5));
    EXPECT_EQ(sink.frames, 10000 + 11025);
    EXPECT_FALSE(reader.push_time_span(1.0));
    EXPECT_EQ(sink.frames, 22050);
    reader.connect(nullptr);
}

TEST(FileReaderVorbis, DamagedStreamsEndWithoutSpinning) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 4.0));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    uint32_t seed = 99;
    auto noise = [&seed](std::vector<uint8_t>& b, size_t from, size_t n) {
        for (size_t i = from; i < from + n && i < b.size(); ++i) {
            seed = seed * 1103515245 + 12345;
            b[i] = static_cast<uint8_t>(seed >> 16);
        }
    };
    // A page whose checksum fails is dropped by the library: a hole, after which the
    // stream goes on.
    auto bad_page = [&good] {
        std::vector<size_t> pages;
        for (size_t i = 0; i + 4 <= good.size(); ++i) {
            if (std::equal(good.begin() + static_cast<std::ptrdiff_t>(i), good.begin() + static_cast<std::ptrdiff_t>(i) + 4, "OggS")) pages.push_back(i);
        }
        auto b = good;
        b[pages[pages.size() / 2] + 40] ^= 0xFF;
        return b;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        size_t at_least;  // bytes of PCM that must still come
    } cases[] = {
        {"hole.ogg", bad_page(), 4 * 44100 * 4 / 2},
        {"half.ogg", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)), 0},
        {"noise.ogg", [&] { auto b = good; noise(b, b.size() / 3, 3000); return b; }(), 0},
        {"garbage_tail.ogg", [&] { auto b = good; noise(b, b.size() / 2, b.size()); return b; }(), 0},
        {"headers_only.ogg", std::vector<uint8_t>(good.begin(), good.begin() + 4500), 0},
    };
    for (auto& c : cases) {
        fixtures::write_bytes(root.host(c.name), c.bytes);
        audio::FileReaderVorbis reader(device_path(c.name));
        if (!reader.is_open()) {
            EXPECT_EQ(c.at_least, 0u) << c.name;
            continue;  // refusing is as good as ending early
        }
        auto pulled = fixtures::pull_all(reader, 4096, 10000);
        EXPECT_TRUE(pulled.ended) << c.name;
        EXPECT_LE(pulled.bytes.size(), 4u * 4 * 44100) << c.name;
        EXPECT_GE(pulled.bytes.size(), c.at_least) << c.name;
        EXPECT_TRUE(reader.at_end()) << c.name;
        // Past the damage the reader reports its end, so a push loop stops.
        EXPECT_FALSE(reader.push_units(1 << 30)) << c.name;
    }
}

TEST(FileReaderVorbis, ADamagedPageNeverMakesASpanLonger) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 4.0));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    std::vector<size_t> pages;
    for (size_t i = 0; i + 4 <= good.size(); ++i) {
        if (std::equal(good.begin() + static_cast<std::ptrdiff_t>(i), good.begin() + static_cast<std::ptrdiff_t>(i) + 4, "OggS")) pages.push_back(i);
    }
    // Every audio page in turn fails its checksum; spans of 0.8 s start all along the file.
    for (size_t k = 2; k < pages.size(); ++k) {
        auto bytes = good;
        bytes[pages[k] + 40] ^= 0xFF;
        fixtures::write_bytes(root.host("hole.ogg"), bytes);
        for (double start = 0.0; start < 3.2; start += 0.3) {
            SCOPED_TRACE("page " + std::to_string(k) + " from " + std::to_string(start));
            audio::SpanConverter converter(device_path("hole.ogg"), device_path("span.mp3"));
            ASSERT_TRUE(converter.has_source());
            converter.set_span_seconds(start, start + 0.8);
            const audio::ConversionResult result = converter.convert();
            // The reader ends at the damage: a span beyond it is no ringtone.
            EXPECT_TRUE(result == audio::ConversionResult::done || result == audio::ConversionResult::no_audio ||
                        result == audio::ConversionResult::read_failed);
            EXPECT_LE(converter.get_frames_encoded(), converter.get_finish() - converter.get_start());
        }
    }
}

TEST(FileReaderVorbis, RefusesOtherFiles) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(fixtures::run_in(root, "sox -n -r 8000 -c 1 -b 16 a.wav synth 0.2 sine 300"));
    fixtures::write_bytes(root.host("text.txt"), std::vector<uint8_t>(5000, 'x'));
    fixtures::write_bytes(root.host("empty.ogg"), {});
    fixtures::write_bytes(root.host("capture.ogg"), {'O', 'g', 'g', 'S', 0, 2, 0, 0});
    for (const char* name : {"a.wav", "text.txt", "empty.ogg", "capture.ogg", "missing.ogg"}) {
        audio::FileReaderVorbis reader(device_path(name));
        EXPECT_FALSE(reader.is_open()) << name;
        EXPECT_TRUE(reader.at_end());
        audio::AudioBlock block;
        reader.read(block, 100);
        EXPECT_TRUE(block.empty());
        EXPECT_EQ(reader.get_length(), 0);
    }
}

TEST(FileReaderVorbis, RefusesCodebooksWhoseLengthsAreNotACompleteCode) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 44100 -c 2 -b 16 src.wav synth 3 sine 220-2000 sine 3000-300 vol 0.7"));
    ASSERT_TRUE(fixtures::run_in(root, "oggenc -Q -s 1 -o one.ogg src.wav && oggenc -Q -s 2 -o two.ogg src.wav"));
    const auto one = fixtures::read_bytes(root.host("one.ogg"));
    const auto two = fixtures::read_bytes(root.host("two.ogg"));
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"under.ogg", with_first_book_length_changed(one, true)},
        {"over.ogg", with_first_book_length_changed(one, false)},
        // The decoder builds every codebook, also one that no floor or residue uses: its first
        // read of the file fails, and a later one may use books it left unbuilt.
        {"unused_under.ogg", with_book_added(one, 1, {1, 2})},
    };
    for (const Case& c : cases) {
        ASSERT_FALSE(c.bytes.empty()) << c.name;
        fixtures::write_bytes(root.host(c.name), c.bytes);
        EXPECT_EXIT(std::_Exit(opened_and_decoded(device_path(c.name)) ? 1 : 0), ::testing::ExitedWithCode(0), "") << c.name;
    }
    // The converter says so and ends, instead of being killed.
    const std::string program = std::string(VANTREL_TEST_BINARY_DIR) + "/bench/convert-span/convert-span";
    const int status = fixtures::run_command(root.environment() + " " + program + " '" + root.host("under.ogg") + "' '" +
                                             root.host("out.mp3") + "' 0 1 2>'" + root.host("err.txt") + "'");
    EXPECT_TRUE(status > 0 && status < 128) << status;
    EXPECT_NE(fixtures::read_file(root.host("err.txt")).find("unreadable or unsupported input"), std::string::npos);
    // The unchanged files and their chain still play.
    for (const char* name : {"one.ogg", "two.ogg"}) {
        EXPECT_EXIT(std::_Exit(opened_and_decoded(device_path(name)) ? 1 : 0), ::testing::ExitedWithCode(1), "") << name;
    }
    const size_t link_bytes = 2u * 2 * 3 * 44100;
    fixtures::write_bytes(root.host("chain.ogg"), joined(one, two));
    auto format = audio::AudioFormat::create_for_file(device_path("chain.ogg"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(fixtures::pull_all(*format->get_source(), 4096).bytes.size(), 2 * link_bytes);
    // Each link of a chained file has codebooks of its own: the file ends where a link with
    // unsound ones begins.
    fixtures::write_bytes(root.host("second_link.ogg"), joined(one, with_first_book_length_changed(two, true)));
    EXPECT_EXIT(
        {
            auto chained = audio::AudioFormat::create_for_file(device_path("second_link.ogg"));
            std::_Exit(chained != nullptr && fixtures::pull_all(*chained->get_source(), 4096).bytes.size() == link_bytes ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(FileReaderVorbis, ReadsAChainedFileAsFarAsItsLinksKeepTheFirstLinksFormat) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "a.ogg", 44100, 2, 1.2, 11) && make_ogg(root, "a2.ogg", 44100, 2, 1.2, 12) &&
                make_ogg(root, "b.ogg", 8000, 1, 1.2, 13));
    const auto a = fixtures::read_bytes(root.host("a.ogg"));
    const auto a2 = fixtures::read_bytes(root.host("a2.ogg"));
    const auto b = fixtures::read_bytes(root.host("b.ogg"));
    const std::vector<int16_t> stereo = oggdec_samples(root, "a.ogg");
    const std::vector<int16_t> mono = oggdec_samples(root, "b.ogg");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int rate, channels, links;
    } cases[] = {
        {"ab.ogg", joined(a, b), 44100, 2, 1},
        {"aab.ogg", joined(joined(a, a2), b), 44100, 2, 2},
        {"aba.ogg", joined(joined(a, b), a2), 44100, 2, 1},
        {"ba.ogg", joined(b, a), 8000, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), c.bytes);
        const int link_frames = c.rate * 6 / 5;
        {
            auto format = audio::AudioFormat::create_for_file(device_path(c.name));
            ASSERT_NE(format, nullptr);
            audio::AudioReader* reader = format->get_reader();
            EXPECT_EQ(reader->get_sample_rate(), c.rate);
            EXPECT_EQ(reader->get_channels(), c.channels);
            EXPECT_EQ(reader->get_length(), c.links * link_frames);
            EXPECT_DOUBLE_EQ(reader->get_duration(), 1.2 * c.links);
            // Every block is of the first link's format, and its samples are the links' own.
            audio::DataSink sink;
            format->get_source()->connect(&sink);
            std::vector<uint8_t> bytes;
            for (audio::AudioBlock block; !(block = sink.pull(4096)).empty();) {
                ASSERT_EQ(block.sample_rate, c.rate);
                ASSERT_EQ(block.channels, c.channels);
                bytes.insert(bytes.end(), block.const_data(), block.const_data() + block.length());
            }
            format->get_source()->connect(nullptr);
            const std::vector<int16_t> ours = fixtures::samples_of(bytes);
            const std::vector<int16_t>& theirs = c.channels == 2 ? stereo : mono;
            ASSERT_EQ(ours.size(), static_cast<size_t>(c.links) * theirs.size());
            for (int link = 0; link < c.links; ++link) {
                const std::vector<int16_t> part(ours.begin() + static_cast<std::ptrdiff_t>(link * theirs.size()),
                                                ours.begin() + static_cast<std::ptrdiff_t>((link + 1) * theirs.size()));
                EXPECT_LE(fixtures::compare_samples(part, theirs).max_abs, 4) << "link " << link;
            }
        }
        // A span inside the first link, and one from there to the end the file reports.
        struct Span {
            double start, finish;
            int frames;
        } spans[] = {{0.4, 0.8, c.rate * 2 / 5}, {0.8, 0.0, c.links * link_frames - c.rate * 4 / 5}};
        for (const Span& span : spans) {
            audio::SpanConverter converter(device_path(c.name), device_path("span.mp3"));
            ASSERT_TRUE(converter.has_source());
            converter.set_span_seconds(span.start, span.finish);
            if (span.finish == 0.0) converter.set_span(converter.get_start(), c.links * link_frames);
            EXPECT_EQ(converter.convert(), audio::ConversionResult::done) << span.start;
            EXPECT_EQ(converter.get_frames_encoded(), span.frames) << span.start;
        }
    }
}

TEST(FileReaderVorbis, TakesLeadingId3v2TagsAndCodebooksNothingUses) {
    if (!have_tools() || !fixtures::have_program("lame") || !fixtures::have_program("ffmpeg")) {
        GTEST_SKIP() << "needs sox, vorbis-tools, lame and ffmpeg";
    }
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 1.2));
    ASSERT_TRUE(fixtures::run_in(root, "ffmpeg -v error -y -i src_v.ogg.wav -c:a vorbis -strict -2 ff.ogg"));
    // Tags as a tagger writes them, one of them padded past the 64 KiB in which the decoder
    // would look for a first page by itself.
    ASSERT_TRUE(fixtures::run_in(root, "lame --quiet --tt Bells --ta Band --add-id3v2 src_v.ogg.wav small.mp3 && "
                                       "lame --quiet --tt Bells --pad-id3v2-size 200000 src_v.ogg.wav padded.mp3"));
    const auto ogg = fixtures::read_bytes(root.host("v.ogg"));
    const auto ff = fixtures::read_bytes(root.host("ff.ogg"));
    const auto small = leading_id3v2_tag(fixtures::read_bytes(root.host("small.mp3")));
    const auto padded = leading_id3v2_tag(fixtures::read_bytes(root.host("padded.mp3")));
    ASSERT_FALSE(small.empty());
    ASSERT_GT(padded.size(), 1u << 16);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool reference_decodes;  // the format's own decoder takes it too
    } cases[] = {
        {"tagged.ogg", joined(small, ogg), false},
        {"padded_tag.ogg", joined(padded, ogg), false},
        {"two_tags.ogg", joined(joined(id3v2_tag_with_footer(), small), ogg), false},
        {"unused_entries.ogg", with_book_added(ogg, 1, {0, 0, 0, 0}), true},
        {"no_dimensions.ogg", with_book_added(ogg, 0, {1, 1}), true},
        {"no_entries.ogg", with_book_added(ogg, 1, {}), true},
        {"ff_unused_entries.ogg", with_book_added(ff, 2, {0, 0}), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.bytes.empty());
        fixtures::write_bytes(root.host(c.name), c.bytes);
        if (c.reference_decodes) {
            EXPECT_TRUE(fixtures::run_in(root, std::string("oggdec -Q -o /dev/null ") + c.name));
        }
        audio::SpanConverter converter(device_path(c.name), device_path("span.mp3"));
        EXPECT_TRUE(converter.has_source());
        if (!converter.has_source()) continue;
        audio::AudioReader* reader = converter.reader();
        // ffmpeg's encoder may round the length up to its block.
        EXPECT_NEAR(reader->get_length(), 52920, std::string(c.name).starts_with("ff") ? 2048 : 0);
        converter.set_span_seconds(0.2, 1.0);
        EXPECT_EQ(converter.convert(), audio::ConversionResult::done);
        EXPECT_EQ(converter.get_frames_encoded(), 35280);
    }
}

TEST(FileReaderVorbis, ALaterLinkThatCannotBeReadEndsTheFileWithNothingLost) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "a.ogg", 44100, 2, 1.2, 21) && make_ogg(root, "a2.ogg", 44100, 2, 1.2, 22));
    const auto a = fixtures::read_bytes(root.host("a.ogg"));
    const auto a2 = fixtures::read_bytes(root.host("a2.ogg"));
    const std::vector<size_t> pages = page_offsets(a2);
    ASSERT_GE(pages.size(), 3u);
    auto second_link = [&](size_t cut_from, size_t cut_to) {
        auto link = a2;
        link.erase(link.begin() + static_cast<std::ptrdiff_t>(cut_from), link.begin() + static_cast<std::ptrdiff_t>(cut_to));
        return joined(a, link);
    };
    // The second link's first page (its identification header) and the page of its other
    // headers, each cut short or lost.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"first_page_cut.ogg", second_link(pages[0] + 30, pages[1])},
        {"first_page_lost.ogg", second_link(pages[0], pages[1])},
        {"header_page_cut.ogg", second_link(pages[1] + 100, pages[2])},
        {"header_page_lost.ogg", second_link(pages[1], pages[2])},
    };
    const std::string program = std::string(VANTREL_TEST_BINARY_DIR) + "/bench/convert-span/convert-span";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), c.bytes);
        if (auto format = audio::AudioFormat::create_for_file(device_path(c.name))) {
            EXPECT_EQ(format->get_reader()->get_length(), 52920);
            EXPECT_EQ(fixtures::pull_all(*format->get_source(), 4096).bytes.size(), 4u * 52920);
        } else {
            ADD_FAILURE() << "refused";
        }
        // In a program of its own, whose sanitizers (where it is built with them) report any
        // memory lost on the way.
        const std::string err = root.host("err.txt");
        const int status = fixtures::run_command(root.environment() + " " + program + " '" + root.host(c.name) + "' '" +
                                                 root.host("out.mp3") + "' 0 1 >/dev/null 2>'" + err + "'");
        EXPECT_EQ(status, 0) << fixtures::read_file(err);
    }
}

TEST(FileReaderVorbis, TakesEveryEncodersStreams) {
    if (!have_tools() || !fixtures::have_program("ffmpeg")) GTEST_SKIP() << "needs sox, vorbis-tools and ffmpeg";
    DeviceRoot root;
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 44100 -c 2 -b 16 src.wav synth 2 sine 220-2000 sine 3000-300 vol 0.7"));
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 8000 -c 1 -b 16 src8.wav synth 2 sine 220-2000 vol 0.7"));
    struct Case {
        const char* name;
        const char* encode;
        int rate, channels;
    } cases[] = {
        {"q-1.ogg", "oggenc -Q -q -1 -o q-1.ogg src.wav", 44100, 2},
        {"q0.ogg", "oggenc -Q -q 0 -o q0.ogg src.wav", 44100, 2},
        {"q5.ogg", "oggenc -Q -q 5 -o q5.ogg src.wav", 44100, 2},
        {"q10.ogg", "oggenc -Q -q 10 -o q10.ogg src.wav", 44100, 2},
        {"ff.ogg", "ffmpeg -v error -y -i src.wav -c:a vorbis -strict -2 ff.ogg", 44100, 2},
        {"mono8k.ogg", "oggenc -Q -o mono8k.ogg src8.wav", 8000, 1},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(fixtures::run_in(root, c.encode)) << c.encode;
        auto format = audio::AudioFormat::create_for_file(device_path(c.name));
        ASSERT_NE(format, nullptr) << c.name;
        EXPECT_EQ(format->get_name(), u"Vorbis") << c.name;
        EXPECT_EQ(format->get_reader()->get_sample_rate(), c.rate) << c.name;
        EXPECT_EQ(format->get_reader()->get_channels(), c.channels) << c.name;
        const auto pulled = fixtures::pull_all(*format->get_source(), 4096);
        EXPECT_TRUE(pulled.ended) << c.name;
        // ffmpeg's encoder may round the length up to its block.
        EXPECT_NEAR(static_cast<double>(pulled.bytes.size()) / (2 * c.channels), 2.0 * c.rate, 2048) << c.name;
    }
}

TEST(FileReaderVorbis, LeavesFilesThatDoNotStartWithAnOggPageToOtherReaders) {
    if (!have_tools() || !fixtures::have_program("lame")) GTEST_SKIP() << "needs sox, vorbis-tools and lame";
    DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("a.mp3"), {.tone = {.seconds = 2.0}}));
    ASSERT_TRUE(make_ogg(root, "b.ogg", 44100, 2, 5.0));
    auto bytes = fixtures::read_bytes(root.host("a.mp3"));
    const auto ogg = fixtures::read_bytes(root.host("b.ogg"));
    bytes.insert(bytes.end(), ogg.begin(), ogg.end());
    fixtures::write_bytes(root.host("both.mp3"), bytes);
    auto format = audio::AudioFormat::create_for_file(device_path("both.mp3"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->get_name(), u"mp3");
    EXPECT_NEAR(format->get_reader()->get_duration(), 2.0, 0.1);

    // A large file of zeros is refused without being searched for a page to its end.
    const std::string zeros = root.host("zeros.ogg");
    { std::ofstream create(zeros); }
    ASSERT_EQ(truncate(zeros.c_str(), 1 << 30), 0);
    const uint64_t before = fixtures::bytes_read_by_process();
    audio::FileReaderVorbis reader(device_path("zeros.ogg"));
    EXPECT_FALSE(reader.is_open());
    EXPECT_LT(fixtures::bytes_read_by_process() - before, 1u << 20);
}

TEST(FileReaderVorbis, NeverGoesPastTheLengthItReports) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 4.0));
    // The last page's granule position says 1 s; the pages hold 4 s. The decoder trims by it no
    // more than the last packet's frames: the length is what it hands out.
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    fixtures::write_bytes(root.host("short.ogg"), with_page_field(good, page_offsets(good).back(), kGranuleAt, 44100, 8));
    const int length = static_cast<int>(oggdec_samples(root, "short.ogg").size() / 2);
    ASSERT_GT(length, 4 * 44100 - 2048);

    audio::FileReaderVorbis reader(device_path("short.ogg"));
    ASSERT_TRUE(reader.is_open());
    ASSERT_EQ(reader.get_length(), length);
    const auto pulled = fixtures::pull_all(reader, 4096);
    EXPECT_TRUE(pulled.ended);
    EXPECT_EQ(pulled.bytes.size(), 4u * length);
    EXPECT_EQ(reader.get_position(), length);
    EXPECT_TRUE(reader.at_end());
    for (int position : {length / 2, length - 1, 0}) {
        reader.seek(position);
        EXPECT_EQ(reader.get_position(), position);
        EXPECT_EQ(fixtures::pull_all(reader, 4096).bytes.size(), 4u * (length - position)) << position;
        EXPECT_EQ(reader.get_position(), length) << position;
    }
}

TEST(FileReaderVorbis, ItsPositionMovesByTheFramesItHandsOut) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 4.0));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    const auto pages = page_offsets(good);
    ASSERT_GE(pages.size(), 5u);
    ASSERT_EQ(good[kRateAt - 12], 0x01);
    ASSERT_EQ(good[kBlockSizesAt], 0xB8);  // 256 and 2048 frames
    const size_t middle = pages[pages.size() / 2];
    // Streams whose pages count fewer frames than their packets decode to: the library then
    // takes its position back to what the page says, behind frames it has handed out.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"granule_back.ogg", with_page_field(good, middle, kGranuleAt, 44100, 8)},
        {"long_blocks.ogg", with_page_field(good, 0, kBlockSizesAt, 0xBB, 1)},
        {"longest_blocks.ogg", with_page_field(good, 0, kBlockSizesAt, 0xCC, 1)},
    };
    struct Collector : audio::DataSink {
        void on_data(const audio::AudioBlock& b) override { frames += b.frame_count(); }
        int frames = 0;
    } sink;
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), c.bytes);
        audio::FileReaderVorbis reader(device_path(c.name));
        if (!reader.is_open()) continue;  // a refused file has no position to keep
        reader.connect(&sink);
        for (int start : {0, reader.get_length() / 3}) {
            reader.seek(start);
            bool pushed = true;
            bool kept = true;
            for (int steps = 0; pushed && kept && steps < 1000; ++steps) {
                const int before = reader.get_position();
                sink.frames = 0;
                pushed = reader.push_units(5000);
                EXPECT_TRUE(!pushed || sink.frames >= 5000);
                kept = reader.get_position() == before + sink.frames;
                EXPECT_TRUE(kept) << "from " << start << ", step " << steps << ": " << before << " + " << sink.frames << " frames gave " << reader.get_position();
            }
            if (kept) {
                EXPECT_FALSE(pushed) << "from " << start;
                EXPECT_TRUE(reader.at_end()) << "from " << start;
                EXPECT_LE(reader.get_position(), reader.get_length()) << "from " << start;
            }
        }
        reader.connect(nullptr);
    }
}

TEST(FileReaderVorbis, RefusesRatesThePlayerCannotPlay) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 1, 0.5));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    ASSERT_EQ(good[kRateAt - 12], 0x01);
    ASSERT_EQ(good[kRateAt] | good[kRateAt + 1] << 8, 44100);
    struct Case {
        uint32_t rate;
        bool opens;
    } cases[] = {{audio::kMinSampleRate, true}, {192000, true}, {192001, false}, {659180676, false}, {UINT32_MAX, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        fixtures::write_bytes(root.host("rate.ogg"), with_page_field(good, 0, kRateAt, c.rate, 4));
        auto format = audio::AudioFormat::create_for_file(device_path("rate.ogg"));
        ASSERT_EQ(format != nullptr, c.opens);
        if (format == nullptr) continue;
        EXPECT_EQ(format->get_reader()->get_sample_rate(), static_cast<int>(c.rate));
        const auto pulled = fixtures::pull_all(*format->get_source(), 4096);
        EXPECT_EQ(pulled.sample_rate, static_cast<int>(c.rate));
        EXPECT_EQ(pulled.bytes.size(), 2u * 22050);
    }
}

// The fuzzer's drive of a file, on a reader that says it is as long as a position can be: it
// seeks past the end as far as an int goes, without overflowing, and ends with no check failing.
// The file's last page says so too (a granule position of 2^63 - 1), which the reader itself
// takes for no more than the end of the packets.
TEST(FileReaderVorbis, TheFuzzHarnessTakesTheLongestLength) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_ogg(root, "v.ogg", 44100, 2, 1.0));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    const auto longest = with_page_field(good, page_offsets(good).back(), kGranuleAt, INT64_MAX, 8);
    fixtures::write_bytes(root.host("longest.ogg"), longest);
    const int decoded = static_cast<int>(oggdec_samples(root, "longest.ogg").size() / 2);
    ASSERT_GE(decoded, 44100);
    // Says the longest length, and records the furthest position the drive seeks to (it owns
    // the reader, and deletes it).
    class SeekRecorder : public audio::FileReaderVorbis {
    public:
        SeekRecorder(const std::u16string& path, int& furthest) : FileReaderVorbis(path), furthest_(furthest) {}
        int get_length() override { return INT_MAX; }
        void seek(int position) override {
            furthest_ = std::max(furthest_, position);
            FileReaderVorbis::seek(position);
        }

    private:
        int& furthest_;
    };
    EXPECT_EXIT(
        {
            int furthest = INT_MIN;
            auto reader = std::make_unique<SeekRecorder>(device_path("longest.ogg"), furthest);
            if (!reader->is_open() || reader->FileReaderVorbis::get_length() != decoded) std::_Exit(2);
            fuzz_audio::drive(std::make_unique<audio::AudioFormatVorbis>(std::move(reader), device_path("longest.ogg")), longest.size());
            std::_Exit(furthest == INT_MAX ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A stream may begin anywhere on its granule timeline (a capture cut from a live stream), or
// have its first samples trimmed by the granule position of its first audio page. Either way its
// positions run from the first sample the decoder hands out, as the format's own decoder counts
// them, and a seek lands where reading from the start gets to.
TEST(FileReaderVorbis, PositionsRunFromTheFirstSampleWhereverTheGranulesStart) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    // Noise takes several pages, so seeks land on pages along the stream.
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 22050 -c 1 -b 16 src.wav synth 3 sine 220-2000 whitenoise vol 0.7 && "
                                       "oggenc -Q -q 4 -s 7 -o v.ogg src.wav"));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    const std::vector<size_t> pages = page_offsets(good);
    ASSERT_GE(pages.size(), 6u);
    auto granule_of = [&](size_t page) {
        int64_t granule = 0;
        for (int b = 0; b < 8; ++b) granule |= int64_t{good[pages[page] + kGranuleAt + static_cast<size_t>(b)]} << (8 * b);
        return granule;
    };
    // The first audio page follows the two of the headers.
    const int64_t first_granule = granule_of(2);
    ASSERT_GT(first_granule, 1000);
    audio::FileReaderVorbis original(device_path("v.ogg"));
    const std::vector<int16_t> all = fixtures::samples_of(fixtures::pull_all(original, 4096).bytes);
    ASSERT_EQ(all.size(), 66150u);
    struct Case {
        const char* name;
        int64_t shift;
    } cases[] = {
        {"from_100000.ogg", 100000 - first_granule},  // its first page ends at granule 100,000
        {"from_far.ogg", int64_t{1} << 40},
        // The first page's granule position is 1000 frames short of its packets: the decoders
        // drop what they still hold of them when they come to it.
        {"trimmed.ogg", -1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), fixtures::with_granules_shifted(good, c.shift));
        const std::vector<int16_t> theirs = oggdec_samples(root, c.name);
        audio::FileReaderVorbis reader(device_path(c.name));
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(reader.get_position(), 0);
        EXPECT_EQ(reader.get_length(), static_cast<int>(theirs.size()));
        const std::vector<int16_t> ours = fixtures::samples_of(fixtures::pull_all(reader, 4096).bytes);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_LE(fixtures::compare_samples(ours, theirs).max_abs, 4);
        EXPECT_EQ(reader.get_position(), reader.get_length());
        if (c.shift > 0) {
            // The same packets as the file they came from, the same samples.
            EXPECT_DOUBLE_EQ(reader.get_duration(), 3.0);
            EXPECT_EQ(ours, all);
        }
        int wrong = 0;
        for (int frame = 0; frame < reader.get_length(); frame += 1499) {
            reader.seek(frame);
            const bool landed = reader.get_position() == frame;
            std::vector<int16_t> got;
            audio::AudioBlock block;
            while (got.size() < 600 && (reader.read(block, static_cast<int>(600 - got.size())), !block.empty())) {
                const auto more = fixtures::samples_of(std::vector<uint8_t>(block.const_data(), block.const_data() + block.length()));
                got.insert(got.end(), more.begin(), more.end());
            }
            const size_t n = std::min<size_t>(600, ours.size() - static_cast<size_t>(frame));
            if (!landed || got.size() != n || !std::equal(got.begin(), got.end(), ours.begin() + frame)) ++wrong;
        }
        EXPECT_EQ(wrong, 0) << "of 45 seeks landed elsewhere";
        // Spans convert to their own length: one that starts just before a page ends (its seek
        // decodes across the page's granule position), and others along the file.
        const int before_page_end = static_cast<int>(granule_of(3)) - 50;
        struct Span {
            int start, finish;
        } spans[] = {{0, 33075}, {33075, 55125}, {before_page_end, before_page_end + 22050}, {44100, 63945}};
        for (const Span& span : spans) {
            audio::SpanConverter converter(device_path(c.name), device_path("span.mp3"));
            ASSERT_TRUE(converter.has_source());
            converter.set_span(span.start, span.finish);
            EXPECT_EQ(converter.convert(), audio::ConversionResult::done) << span.start;
            EXPECT_EQ(converter.get_frames_encoded(), span.finish - span.start) << span.start;
        }
    }
}

namespace {

int64_t granule_at(const std::vector<uint8_t>& bytes, size_t page_at) {
    int64_t granule = 0;
    for (size_t b = 0; b < 8; ++b) granule |= int64_t{bytes[page_at + kGranuleAt + b]} << (8 * b);
    return granule;
}

// The file with the granule position of each audio page (those after the two of the headers, as
// oggenc lays them out) replaced by what change makes of it, each checksum made right again.
std::vector<uint8_t> with_audio_granules(std::vector<uint8_t> bytes, const std::function<int64_t(size_t page, int64_t granule)>& change) {
    const std::vector<fixtures::OggPageSpan> pages = fixtures::ogg_pages(bytes);
    for (size_t page = 2; page < pages.size(); ++page) {
        const int64_t granule = change(page, granule_at(bytes, pages[page].at));
        for (size_t b = 0; b < 8; ++b) bytes[pages[page].at + kGranuleAt + b] = static_cast<uint8_t>(static_cast<uint64_t>(granule) >> (8 * b));
        fixtures::set_ogg_checksum(bytes, pages[page]);
    }
    return bytes;
}

std::vector<uint8_t> with_page_lost(std::vector<uint8_t> bytes, size_t page) {
    const fixtures::OggPageSpan span = fixtures::ogg_pages(bytes)[page];
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(span.at), bytes.begin() + static_cast<std::ptrdiff_t>(span.at + span.size()));
    return bytes;
}

}  // namespace

// A stream whose granule positions disagree with its packets, its audio untouched, has the one
// timeline the decoder hands out: its length is what the format's own decoder gives of the same
// file, and a span before or after the damage holds that decoder's audio there.
TEST(FileReaderVorbis, GranulesThatDisagreeWithThePacketsLeaveTheDecodersTimeline) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and vorbis-tools";
    DeviceRoot root;
    constexpr int kRate = 22050;
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 22050 -c 1 -b 16 src.wav synth 12 sine 220-2000 whitenoise vol 0.7 && "
                                       "oggenc -Q -q 0 -s 31 -o v.ogg src.wav && "
                                       "sox src.wav a.wav trim 0 6 && sox src.wav b.wav trim 6 && "
                                       "oggenc -Q -q 0 -s 32 -o a.ogg a.wav && oggenc -Q -q 0 -s 33 -o b.ogg b.wav"));
    const auto good = fixtures::read_bytes(root.host("v.ogg"));
    const std::vector<fixtures::OggPageSpan> pages = fixtures::ogg_pages(good);
    // The damaged page: the one that ends nearest 6.5 s.
    size_t k = 4;
    for (size_t page = 4; page + 1 < pages.size(); ++page) {
        if (std::abs(granule_at(good, pages[page].at) - 6.5 * kRate) < std::abs(granule_at(good, pages[k].at) - 6.5 * kRate)) k = page;
    }
    ASSERT_LT(k + 2, pages.size());
    const int64_t two_before = granule_at(good, pages[k - 2].at);
    const size_t last = pages.size() - 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"granule_back.ogg", with_audio_granules(good, [&](size_t p, int64_t g) { return p == k ? two_before : g; })},
        {"granule_0.ogg", with_audio_granules(good, [&](size_t p, int64_t g) { return p == k ? 0 : g; })},
        {"page_lost.ogg", with_page_lost(good, k)},
        {"forward_jump.ogg", with_audio_granules(good, [](size_t p, int64_t g) { return p > 2 ? g + 100000 : g; })},
        {"reversed.ogg", with_audio_granules(good, [&](size_t p, int64_t) { return granule_at(good, pages[2 + last - p].at); })},
        // A chain whose second link's first page trims its start.
        {"second_link_trimmed.ogg",
         joined(fixtures::read_bytes(root.host("a.ogg")), fixtures::with_granules_shifted(fixtures::read_bytes(root.host("b.ogg")), -1000))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), c.bytes);
        const std::vector<int16_t> theirs = oggdec_samples(root, c.name);
        ASSERT_GT(theirs.size(), 10u * kRate);
        audio::FileReaderVorbis reader(device_path(c.name));
        ASSERT_TRUE(reader.is_open());
        EXPECT_EQ(reader.get_length(), static_cast<int>(theirs.size()));
        const std::vector<int16_t> ours = fixtures::samples_of(fixtures::pull_all(reader, 4096).bytes);
        EXPECT_EQ(ours.size(), theirs.size());
        EXPECT_LE(fixtures::compare_samples(ours, theirs).max_abs, 4);
        // What the reader gives from a seek to start on.
        auto read_from = [&reader](int start, size_t frames) {
            reader.seek(start);
            EXPECT_EQ(reader.get_position(), start);
            std::vector<int16_t> got;
            for (audio::AudioBlock block; got.size() < frames && (reader.read(block, static_cast<int>(frames - got.size())), !block.empty());) {
                const auto more = fixtures::samples_of(std::vector<uint8_t>(block.const_data(), block.const_data() + block.length()));
                got.insert(got.end(), more.begin(), more.end());
            }
            return got;
        };
        // Every seek lands where reading from the start gets to: at the packets' boundaries (the
        // stream's blocks are all of 1024 frames, the packets 512) and between them.
        int wrong = 0;
        for (const int step : {4096, 7919}) {
            for (int frame = 0; frame < static_cast<int>(ours.size()); frame += step) {
                const std::vector<int16_t> got = read_from(frame, 500);
                const size_t n = std::min<size_t>(500, ours.size() - static_cast<size_t>(frame));
                if (got.size() != n || !std::equal(got.begin(), got.end(), ours.begin() + frame)) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0);
        // Before the damage, just after it and further on, as the reader seeks there and as a
        // span converts.
        for (const int start : {2 * kRate, 7 * kRate, 9 * kRate}) {
            SCOPED_TRACE(start);
            const std::vector<int16_t> got = read_from(start, kRate);
            EXPECT_EQ(got.size(), size_t{kRate});
            const std::vector<int16_t> there(theirs.begin() + start, theirs.begin() + start + kRate);
            EXPECT_LE(fixtures::compare_samples(got, there).max_abs, 4);
            audio::SpanConverter converter(device_path(c.name), device_path("span.mp3"));
            EXPECT_TRUE(converter.has_source());
            converter.set_span(start, start + kRate);
            EXPECT_EQ(converter.convert(), audio::ConversionResult::done);
            EXPECT_EQ(converter.get_frames_encoded(), kRate);
        }
    }
}
