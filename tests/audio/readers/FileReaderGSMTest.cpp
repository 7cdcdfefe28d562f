/*
 * Tests the GSM reader and decoder against real files that sox and ffmpeg write into a temporary
 * device root. Each file is opened through AudioFormat, and its decode is compared sample for
 * sample with what sox and ffmpeg decode from it. Positions count sample frames: 320 per 65-byte
 * block at 8000 Hz. The tests also cover seeking inside a block, pushing units and time spans to a
 * sink, decoding partial input, and how the fact chunk and the data size set the length.
 */
#include "audio/readers/FileReaderGSM.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/WaveBytes.h"

using fixtures::DeviceRoot;
using fixtures::device_path;

namespace {

// Makes 1.3 s of 8 kHz mono 16-bit sweep plus pink noise, then encodes it with sox's gsm-full-rate
// or ffmpeg's gsm_ms. Returns false if either command fails. 1.3 × 8000 = 10400 samples, so the
// data ends in half a block.
bool make_gsm(const DeviceRoot& root, const std::string& name, const std::string& encoder) {
    if (!fixtures::run_in(root, "sox -R -n -r 8000 -c 1 -b 16 src_" + name + " synth 1.3 sine 200-3000 pinknoise vol 0.6")) {
        return false;
    }
    return fixtures::run_in(root, encoder == "sox" ? "sox src_" + name + " -e gsm-full-rate " + name
                                     : "ffmpeg -loglevel error -y -i src_" + name + " -c:a gsm_ms " + name);
}

// The raw file's name carries the tool, so the sox and ffmpeg references for one input never
// overwrite each other.
std::vector<int16_t> reference(const DeviceRoot& root, const std::string& tool, const std::string& file) {
    const std::string raw = file + "." + tool + ".raw";
    const std::string cmd = tool == "sox" ? "sox " + file + " -t raw -e signed -b 16 " + raw
                                          : "ffmpeg -loglevel quiet -y -i " + file + " -f s16le " + raw;
    fixtures::run_in(root, cmd);  // ffmpeg reports the final partial block as an error but writes the rest
    return fixtures::samples_of(fixtures::read_bytes(root.host(raw)));
}

}  // namespace

TEST(FileReaderGSM, DecodesExactlyLikeIndependentDecoders) {
    if (!fixtures::have_program("sox") || !fixtures::have_program("ffmpeg")) GTEST_SKIP() << "needs sox and ffmpeg";
    DeviceRoot root;
    // Each encoder's file is checked against both decoders, so a mismatch in any of the four
    // pairings fails.
    for (const std::string encoder : {"sox", "ffmpeg"}) {
        const std::string name = "g_" + encoder + ".wav";
        ASSERT_TRUE(make_gsm(root, name, encoder));
        auto format = audio::AudioFormat::create_for_file(device_path(name));
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(format->get_name(), u"GSM");
        audio::AudioReader* reader = format->get_reader();
        EXPECT_EQ(reader->get_channels(), 1);
        EXPECT_EQ(reader->get_bits(), 16);
        EXPECT_EQ(reader->get_sample_rate(), 8000);
        auto* gsm = dynamic_cast<audio::FileReaderGSM*>(reader);
        ASSERT_NE(gsm, nullptr);
        // The sample count stored in the wave format is the expected length for the reader and for
        // the pulled data.
        const int samples = static_cast<int>(gsm->get_wave_format().fact_samples);
        EXPECT_GE(samples, 10400);  // or 10560 where ffmpeg counts its padding
        EXPECT_EQ(reader->get_length(), samples);
        auto pulled = fixtures::pull_all(*format->get_source(), 1000);
        EXPECT_TRUE(pulled.ended);
        EXPECT_EQ(pulled.channels, 1);
        EXPECT_EQ(pulled.bits, 16);
        EXPECT_EQ(pulled.sample_rate, 8000);
        const auto ours = fixtures::samples_of(pulled.bytes);
        ASSERT_EQ(ours.size(), static_cast<size_t>(samples));
        for (const std::string tool : {"sox", "ffmpeg"}) {
            auto diff = fixtures::compare_samples(ours, reference(root, tool, name));
            EXPECT_EQ(diff.compared, ours.size()) << name << " by " << tool;
            // A largest difference of 0 means the decode is bit-exact with the reference.
            EXPECT_EQ(diff.max_abs, 0) << name << " by " << tool;
        }
    }
}

TEST(FileReaderGSM, PositionsAreSampleFramesSeeksAndPushes) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(make_gsm(root, "g.wav", "sox"));
    auto whole = audio::AudioFormat::create_for_file(device_path("g.wav"));
    ASSERT_NE(whole, nullptr);
    const auto all = fixtures::pull_all(*whole->get_source(), 700).bytes;
    // 10400 frames of 2 bytes each.
    ASSERT_EQ(all.size(), 10400u * 2);

    audio::FileReaderGSM reader(device_path("g.wav"));
    ASSERT_TRUE(reader.is_open());
    EXPECT_EQ(reader.get_length(), 10400);  // 32.5 blocks
    EXPECT_EQ(reader.seconds_to_position(1.0), 8000);
    EXPECT_DOUBLE_EQ(reader.position_to_seconds(8000), 1.0);
    EXPECT_DOUBLE_EQ(reader.get_duration(), 1.3);
    // 25 blocks a second (8000 / 320) of 65 bytes each is 1625 bytes/s, or 13000 bit/s.
    EXPECT_EQ(reader.get_bitrate(), 1625 * 8);
    // A tenth of a second is a tenth of a second, never before the first sample.
    EXPECT_EQ(reader.position_after(3200, 0.1), 4000);
    EXPECT_EQ(reader.position_after(3200, -0.1), 2400);
    // 0.01 s is 80 frames, a quarter block, so moved positions are not rounded to block starts. At
    // the start, 960 − 4000 clamps to 0.
    EXPECT_EQ(reader.position_after(3200, 0.01), 3280);
    EXPECT_EQ(reader.position_after(960, -0.5), 0);

    audio::DecoderGSM decoder;
    reader.connect(&decoder);
    // 20 whole blocks plus 100 samples, so the seek lands inside block 20 and the reported
    // position is still the exact frame.
    const int target = 20 * 320 + 100;
    reader.seek(target);
    EXPECT_EQ(reader.get_position(), target);
    const auto tail = fixtures::pull_all(decoder, 333).bytes;
    // The output starts exactly at the target, so the first 100 decoded samples of block 20 are
    // not delivered.
    ASSERT_EQ(tail.size(), all.size() - target * 2);
    // The decoder's filters carry state from block to block, so a fresh decoder after a
    // seek starts a little off and then converges to the very same samples.
    const auto ours = fixtures::samples_of(tail);
    const auto from_start = fixtures::samples_of(std::vector<uint8_t>(all.begin() + target * 2, all.end()));
    // Ten blocks (3200 samples) are allowed for the fresh decoder to converge.
    const size_t settle = 10 * 320;
    EXPECT_TRUE(std::equal(ours.begin() + settle, ours.end(), from_start.begin() + settle));
    EXPECT_TRUE(reader.at_end());

    struct Collector : audio::DataSink {
        void on_data(const audio::AudioBlock& b) override {
            bytes += b.length();
            ++blocks;
        }
        size_t bytes = 0;
        int blocks = 0;
    } sink;
    reader.seek(0);
    decoder.connect(&sink);
    // 25 × 320 = 8000 frames. The result is true because data remains after them.
    EXPECT_TRUE(reader.push_units(25 * 320));
    EXPECT_EQ(sink.blocks, 3);  // 10 + 10 + 5 blocks
    EXPECT_EQ(sink.bytes, 25u * 640);
    EXPECT_FALSE(reader.push_time_span(1.0));  // 8000 more frames, only 2400 left
    // Every frame of the file has now reached the sink: 8000 from the first push and the 2400 left
    // after it.
    EXPECT_EQ(sink.bytes, 10400u * 2);
    decoder.connect(nullptr);
    reader.connect(nullptr);
}

TEST(DecoderGSM, DecodesWhole65ByteBlocksOnly) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(make_gsm(root, "g.wav", "sox"));
    audio::FileReaderGSM reader(device_path("g.wav"));
    ASSERT_TRUE(reader.is_open());
    audio::AudioBlock two;
    // Asking for 640 frames reads exactly two 65-byte coded blocks.
    reader.read(two, 2 * 320);
    ASSERT_EQ(two.length(), 130u);

    struct Case {
        uint32_t bytes, samples;
    } cases[] = {{65, 320}, {100, 320}, {130, 640}, {64, 0}, {0, 0}};
    std::vector<uint8_t> first_pair;
    for (const auto& c : cases) {
        audio::DecoderGSM decoder;  // a fresh state for each, as the block is the file's first
        audio::AudioBlock coded;
        // The coded input is a view of the first c.bytes bytes of the two blocks just read.
        coded.buffer = skinner::SharedBuffer(two.buffer, 0, c.bytes);
        audio::AudioBlock pcm = decoder.convert(coded);
        EXPECT_EQ(pcm.length(), c.samples * 2) << c.bytes;
        if (c.samples == 0) {
            EXPECT_EQ(pcm.channels, 0);
            continue;
        }
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.bits, 16);
        EXPECT_EQ(pcm.sample_rate, 8000);
        // Only the first block's 320 samples are compared, since every case with output has at
        // least that block.
        std::vector<uint8_t> head(pcm.const_data(), pcm.const_data() + 640);
        if (first_pair.empty()) first_pair = head;
        EXPECT_EQ(head, first_pair) << "the first block decodes the same whatever follows it";
    }
    // A pull of 1000 frames reads the four blocks that hold them, not twice as many.
    audio::FileReaderGSM pulled(device_path("g.wav"));
    audio::DecoderGSM decoder;
    pulled.connect(&decoder);
    audio::DataSink sink;
    decoder.connect(&sink);
    // 1000 frames need ceil(1000 / 320) = 4 blocks, so the reader stops at 1280.
    EXPECT_EQ(sink.pull(1000).frame_count(), 1000);
    EXPECT_EQ(pulled.get_position(), 4 * 320);
    decoder.connect(nullptr);
    pulled.connect(nullptr);
}

TEST(FileReaderGSM, FactCountBeyondTheDataEndsAtTheLastWholeBlock) {
    DeviceRoot root;
    // The fact chunk claims 320000 samples and the data chunk's size field claims 0x7FFFFFFF
    // bytes. The data actually holds four whole blocks plus 30 bytes, so the length is 4 × 320 and
    // the 30-byte tail is dropped.
    fixtures::write_bytes(root.host("lying.wav"),
                         fixtures::riff_wave({{"fmt ", fixtures::fmt_gsm().b},
                                              {"fact", fixtures::u32_bytes(320 * 1000)},
                                              {"data", std::vector<uint8_t>(65 * 4 + 30, 0x5A), 0x7FFFFFFF}}));
    auto format = audio::AudioFormat::create_for_file(device_path("lying.wav"));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->get_reader()->get_length(), 4 * 320);
    auto pulled = fixtures::pull_all(*format->get_source(), 1000);
    EXPECT_TRUE(pulled.ended);
    EXPECT_EQ(pulled.bytes.size(), 4u * 640);
    EXPECT_TRUE(format->get_reader()->at_end());
    // Once at the end, a push delivers nothing and reports false.
    EXPECT_FALSE(format->get_reader()->push_units(1000));
}

// A fact chunk that counts 0 samples beside whole blocks of data (a writer that never came back
// to fill it in) counts nothing: the blocks are the length, as other decoders take them. A count
// above 0 and below the data stays the length.
TEST(FileReaderGSM, AFactCountOf0TakesTheLengthFromTheData) {
    if (!fixtures::have_program("sox") || !fixtures::have_program("ffmpeg")) GTEST_SKIP() << "needs sox and ffmpeg";
    DeviceRoot root;
    // 12 s: 300 whole blocks.
    ASSERT_TRUE(fixtures::run_in(root, "sox -R -n -r 8000 -c 1 -b 16 src.wav synth 12 sine 200-3000 pinknoise vol 0.6 && "
                                       "sox src.wav -e gsm-full-rate g.wav"));
    const std::vector<uint8_t> made = fixtures::read_bytes(root.host("g.wav"));
    const std::string fact = "fact";
    const auto at = std::search(made.begin(), made.end(), fact.begin(), fact.end());
    ASSERT_NE(at, made.end());
    // The count sits after the 4-byte chunk id and the 4-byte chunk size.
    const auto count_at = static_cast<size_t>(at - made.begin()) + 8;
    struct Case {
        const char* name;
        uint32_t count;
        int length;
    } cases[] = {{"fact0.wav", 0, 96000}, {"fact1000.wav", 1000, 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> bytes = made;
        const std::vector<uint8_t> count = fixtures::u32_bytes(c.count);
        std::copy(count.begin(), count.end(), bytes.begin() + static_cast<std::ptrdiff_t>(count_at));
        fixtures::write_bytes(root.host(c.name), bytes);
        auto format = audio::AudioFormat::create_for_file(device_path(c.name));
        ASSERT_NE(format, nullptr);
        EXPECT_EQ(format->get_reader()->get_length(), c.length);
        const auto ours = fixtures::samples_of(fixtures::pull_all(*format->get_source(), 1000).bytes);
        ASSERT_EQ(ours.size(), static_cast<size_t>(c.length));
        // The cut-short case checks only its length. The full-length case must also match sox and
        // ffmpeg exactly.
        if (c.count != 0) continue;
        for (const std::string tool : {"sox", "ffmpeg"}) {
            const auto diff = fixtures::compare_samples(ours, reference(root, tool, c.name));
            EXPECT_EQ(diff.compared, ours.size()) << tool;
            EXPECT_EQ(diff.max_abs, 0) << tool;
        }
    }
}
