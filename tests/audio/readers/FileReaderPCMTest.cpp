/*
 * Tests the WAV PCM reader against sox and ffmpeg output across 8, 16 and 24-bit samples, chunk
 * layouts written by different tools, and data sizes that disagree with the file. Inputs are
 * generated by those tools or built byte by byte with the WaveBytes helpers. This reader's
 * positions and lengths count bytes of the data chunk, not frames. For example, one second of
 * 22050 Hz stereo 16-bit is position 88200. 24-bit input is handed out as 16-bit samples.
 */
#include "audio/readers/FileReaderPCM.h"

#include <gtest/gtest.h>

#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/WaveBytes.h"

using fixtures::DeviceRoot;
using fixtures::device_path;

namespace {

// Collects what a reader pushes.
class Collector : public audio::DataSink {
public:
    // Appends every pushed block's bytes and counts the blocks, so tests can check both the
    // content and how many pushes it took.
    void on_data(const audio::AudioBlock& block) override {
        bytes.insert(bytes.end(), block.const_data(), block.const_data() + block.length());
        ++blocks;
    }
    std::vector<uint8_t> bytes;
    int blocks = 0;
};

// plain_layout false leaves sox's own layout choice above 16 bits.
bool make_sine(const DeviceRoot& root, const std::string& name, int rate, int channels, int bits, double seconds,
               bool plain_layout = true) {
    std::string tones = channels == 1 ? "sine 300" : "sine 300 sine 1234";
    // Above 16 bits sox writes the extensible layout unless told to write format tag 1.
    return fixtures::run_in(root, "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b " +
                    std::to_string(bits) + (bits > 16 && plain_layout ? " -t wavpcm " : " ") + name + " synth " + std::to_string(seconds) + " " + tones + " vol 0.8");
}

// The file with a LIST, a JUNK and a bext chunk put before "fmt ", as recorders write them;
// the LIST and bext chunks have odd sizes and their pad bytes.
void insert_chunks_before_fmt(const std::string& from, const std::string& to) {
    auto file = fixtures::read_bytes(from);
    fixtures::Bytes chunks;
    // The LIST size 13 is "INFO", "INAM", its 4-byte size and one byte of text; the trailing zero
    // is the pad byte an odd size needs.
    chunks.id("LIST").u32(13).id("INFO").id("INAM").u32(1).u8('x').u8(0);
    // 28 zero bytes: an even size, so no pad.
    chunks.id("JUNK").u32(28).zeros(28);
    const std::string history = "A=PCM,F=44100\r\n";
    // The bext size is 602 plus the 15-byte history, 617: odd, hence the pad written after it.
    chunks.id("bext").u32(static_cast<uint32_t>(602 + history.size())).zeros(602);
    chunks.b.insert(chunks.b.end(), history.begin(), history.end());
    chunks.u8(0);  // the coding history's length is odd
    // Offset 12 is right after "RIFF", its size field and "WAVE", so the chunks land before "fmt
    // ".
    file.insert(file.begin() + 12, chunks.b.begin(), chunks.b.end());
    // The RIFF size is rewritten as the grown file's size minus its 8-byte preamble, low byte
    // first.
    const uint32_t riff_size = static_cast<uint32_t>(file.size() - 8);
    for (int i = 0; i < 4; ++i) file[4 + i] = static_cast<uint8_t>(riff_size >> (8 * i));
    fixtures::write_bytes(to, file);
}

}  // namespace

TEST(FileReaderPCM, DecodesExactlyLikeSoxAndTwentyFourBitsLikeFfmpeg) {
    if (!fixtures::have_program("sox") || !fixtures::have_program("ffmpeg")) GTEST_SKIP() << "needs sox and ffmpeg";
    DeviceRoot root;
    struct Case {
        int rate, channels, bits;
    } cases[] = {{8000, 1, 8}, {11025, 2, 8}, {22050, 1, 16}, {44100, 2, 16}, {48000, 2, 16}, {48000, 2, 24}, {44100, 1, 24}};
    for (const auto& c : cases) {
        std::string name = "s";
        name += std::to_string(c.rate) + "_" + std::to_string(c.channels) + "_" + std::to_string(c.bits);
        const std::string ff = "ffmpeg -loglevel error -y -i " + name + ".wav -c:a " +
                               (c.bits == 8 ? "pcm_u8 " : c.bits == 16 ? "pcm_s16le " : "pcm_s24le ");
        ASSERT_TRUE(make_sine(root, name + ".wav", c.rate, c.channels, c.bits, 0.7));
        // sox's own choice: the extensible layout above 16 bits.
        ASSERT_TRUE(make_sine(root, name + "_sox.wav", c.rate, c.channels, c.bits, 0.7, false));
        // ffmpeg writes a LIST chunk before "data", and the extensible layout above 16 bits.
        ASSERT_TRUE(fixtures::run_in(root, ff + name + "_ff.wav"));
        // ... and at any size for a layout of other than front speakers.
        ASSERT_TRUE(fixtures::run_in(root, ff + "-af '" +
                                               (c.channels == 1 ? "channelmap=map=FC-BC:channel_layout=BC"
                                                                : "channelmap=map=FL-SL|FR-SR:channel_layout=SL+SR") +
                                               "' " + name + "_ffext.wav"));
        // A JUNK chunk before "fmt " kept for a later 64-bit header, and a bext chunk after it.
        ASSERT_TRUE(fixtures::run_in(root, ff + "-rf64 auto -write_bext 1 -metadata title=t " + name + "_ffjunk.wav"));
        insert_chunks_before_fmt(root.host(name + ".wav"), root.host(name + "_chunks.wav"));
        // 24-bit samples come as 16-bit ones, their low byte dropped as ffmpeg drops it.
        ASSERT_TRUE(fixtures::run_in(root, c.bits == 24 ? "ffmpeg -loglevel error -y -i " + name + ".wav -f s16le " + name + ".raw"
                                                        : "sox " + name + ".wav -t raw " + name + ".raw"));
        const auto expected = fixtures::read_bytes(root.host(name + ".raw"));
        // 24-bit files report 16 bits, matching the 16-bit reference from ffmpeg.
        const int bits = c.bits == 24 ? 16 : c.bits;
        // The length counts data bytes of the file, not of the output. For 44100 Hz mono 24-bit
        // over 0.7 s, the raw output is 61740 bytes, so the length is 61740 * 24 / 16 = 92610.
        const int length = static_cast<int>(expected.size()) * c.bits / bits;
        for (const char* variant : {"", "_sox", "_ff", "_ffext", "_ffjunk", "_chunks"}) {
            const std::string file = name + variant + ".wav";
            auto format = audio::AudioFormat::create_for_file(device_path(file));
            ASSERT_NE(format, nullptr) << file;
            EXPECT_EQ(format->get_name(), u"PCM");
            audio::AudioReader* reader = format->get_reader();
            EXPECT_EQ(reader->get_channels(), c.channels) << file;
            EXPECT_EQ(reader->get_bits(), bits) << file;
            EXPECT_EQ(reader->get_sample_rate(), c.rate) << file;
            EXPECT_EQ(reader->get_length(), length) << file;
            EXPECT_NEAR(reader->get_duration(), 0.7, 1.0 / c.rate) << file;
            auto pulled = fixtures::pull_all(*format->get_source(), 1000);
            EXPECT_TRUE(pulled.ended);
            EXPECT_EQ(pulled.channels, c.channels);
            EXPECT_EQ(pulled.bits, bits);
            EXPECT_EQ(pulled.sample_rate, c.rate);
            // Every variant, whatever its chunks or layout, must give exactly the reference bytes.
            EXPECT_TRUE(pulled.bytes == expected) << file;
            EXPECT_TRUE(reader->at_end());
        }
    }
}

TEST(FileReaderPCM, TimesAndPositionsInDataBytes) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(make_sine(root, "st.wav", 22050, 2, 16, 2.0));
    ASSERT_TRUE(make_sine(root, "m8.wav", 8000, 1, 8, 2.0));
    audio::FileReaderPCM stereo(device_path("st.wav"));
    audio::FileReaderPCM mono8(device_path("m8.wav"));
    ASSERT_TRUE(stereo.is_open());
    ASSERT_TRUE(mono8.is_open());
    struct Case {
        audio::FileReaderPCM* reader;
        double seconds;
        int position;
    } cases[] = {{&stereo, 1.0, 88200}, {&stereo, 0.5, 44100}, {&stereo, 0.00001, 0}, {&mono8, 1.5, 12000}, {&mono8, 0.25, 2000}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.reader->seconds_to_position(c.seconds), c.position) << c.seconds;
        // Position 0 is not converted back, since it cannot give 0.00001 s.
        if (c.position != 0) {
            EXPECT_DOUBLE_EQ(c.reader->position_to_seconds(c.position), c.seconds);
        }
    }
    EXPECT_DOUBLE_EQ(stereo.get_duration(), 2.0);
    // The bitrate is bits per second of data: 22050 * 4 bytes * 8 = 705600.
    EXPECT_EQ(stereo.get_bitrate(), 22050 * 4 * 8);
    // Times far outside the file stay within the int range.
    EXPECT_GT(stereo.seconds_to_position(1e300), 0);
    EXPECT_LT(stereo.seconds_to_position(-1e300), 0);
}

TEST(FileReaderPCM, SeekLandsOnWholeFramesAndReadsTheSameBytes) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(make_sine(root, "st.wav", 22050, 2, 16, 1.0));
    ASSERT_TRUE(fixtures::run_in(root, "sox st.wav -t raw st.raw"));
    const auto all = fixtures::read_bytes(root.host("st.raw"));
    audio::FileReaderPCM reader(device_path("st.wav"));
    ASSERT_TRUE(reader.is_open());
    struct Case {
        int seek_to, lands_on;
    } cases[] = {{1003, 1000}, {0, 0}, {4, 4}, {88199, 88196}, {-50, 0}, {1 << 30, 88200}};
    for (const auto& c : cases) {
        reader.seek(c.seek_to);
        EXPECT_EQ(reader.get_position(), c.lands_on) << c.seek_to;
        audio::AudioBlock block;
        reader.read(block, 100);
        // 100 frames are 400 bytes, or what remains after the landing point; at the end, nothing.
        const size_t expect = std::min<size_t>(400, all.size() - c.lands_on);
        ASSERT_EQ(block.length(), expect) << c.seek_to;
        EXPECT_TRUE(std::equal(block.const_data(), block.const_data() + expect, all.begin() + c.lands_on)) << c.seek_to;
    }
    EXPECT_TRUE(reader.at_end());
    // 0.5 s is 44100 bytes, and the time read back is the same 0.5.
    reader.set_time(0.5);
    EXPECT_EQ(reader.get_position(), 44100);
    EXPECT_DOUBLE_EQ(reader.get_current_time(), 0.5);
}

TEST(FileReaderPCM, PushesWholeFramesInSteps) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    DeviceRoot root;
    ASSERT_TRUE(make_sine(root, "m.wav", 8000, 1, 16, 2.0));
    ASSERT_TRUE(fixtures::run_in(root, "sox m.wav -t raw m.raw"));
    const auto all = fixtures::read_bytes(root.host("m.raw"));
    audio::FileReaderPCM reader(device_path("m.wav"));
    Collector sink;
    reader.connect(&sink);
    EXPECT_TRUE(reader.push_units(12001));  // 6000 frames: two pushes of at most 5000
    EXPECT_EQ(sink.bytes.size(), 12000u);
    EXPECT_EQ(sink.blocks, 2);
    // 0.25 s of 8000 Hz mono 16-bit is 2000 frames, 4000 bytes, for 16000 in all.
    EXPECT_TRUE(reader.push_time_span(0.25));
    EXPECT_EQ(sink.bytes.size(), 16000u);
    EXPECT_FALSE(reader.push_time_span(10.0));  // the data runs out
    // Everything pushed, in order, is exactly the raw data.
    EXPECT_TRUE(sink.bytes == all);
    reader.connect(nullptr);
}

TEST(FileReaderPCM, LengthComesFromTheFileWhenTheDataSizeIsZeroOrTooLarge) {
    DeviceRoot root;
    std::vector<uint8_t> data(1001, 0x40);  // 500 frames and one stray byte
    const auto fmt = fixtures::fmt_common(1, 1, 8000, 2, 16).b;
    struct Case {
        const char* name;
        uint32_t stated;
        int length;
    } cases[] = {{"zero.wav", 0, 1000}, {"huge.wav", 0xFFFFFFFF, 1000}, {"large.wav", 5000, 1000}, {"small.wav", 600, 600}};
    for (const auto& c : cases) {
        // The data chunk states c.stated as its size while holding the 1001 bytes.
        fixtures::write_bytes(root.host(c.name), fixtures::riff_wave({{"fmt ", fmt}, {"data", data, c.stated}}));
        audio::FileReaderPCM reader(device_path(c.name));
        ASSERT_TRUE(reader.is_open()) << c.name;
        EXPECT_EQ(reader.get_length(), c.length) << c.name;
        auto pulled = fixtures::pull_all(reader, 64);
        EXPECT_TRUE(pulled.ended);
        EXPECT_EQ(pulled.bytes.size(), static_cast<size_t>(c.length)) << c.name;
        EXPECT_TRUE(reader.at_end());
    }
}
