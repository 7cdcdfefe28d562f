#include "audio/outputs/Mp3Sink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "audio/containers/Mp3FrameHeader.h"
#include "audio/containers/Mp3InfoHeader.h"
#include "audio/pipeline/PcmSamples.h"

using audio::AudioBlock;

namespace {

class ByteCollector : public audio::DataSink {
public:
    std::vector<uint8_t> bytes;
    int blocks = 0;
    void on_data(const AudioBlock& block) override {
        ++blocks;
        bytes.insert(bytes.end(), block.const_data(), block.const_data() + block.length());
    }
};

AudioBlock sine_block(int frames, int channels, int rate, int offset) {
    AudioBlock block;
    block.buffer = skinner::SharedBuffer(static_cast<uint32_t>(frames * channels * 2));
    for (int i = 0; i < frames; ++i) {
        int16_t v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440.0 * (offset + i) / rate));
        for (int c = 0; c < channels; ++c) {
            audio::write_s16(block.buffer.data() + 2 * (i * channels + c), v);
        }
    }
    block.channels = channels;
    block.bits = 16;
    block.sample_rate = rate;
    return block;
}

// The frames of the coded bytes, walked header by header; empty at a broken header or when the
// last frame is cut short.
std::vector<audio::Mp3FrameInfo> frames_of(const std::vector<uint8_t>& bytes) {
    std::vector<audio::Mp3FrameInfo> frames;
    size_t at = 0;
    while (at + 4 <= bytes.size()) {
        audio::Mp3FrameInfo info;
        if (!audio::parse_mp3_frame_header(bytes.data() + at, info)) {
            return {};
        }
        frames.push_back(info);
        at += static_cast<size_t>(info.frame_length);
    }
    return at == bytes.size() ? frames : std::vector<audio::Mp3FrameInfo>{};
}

// The frames after the first, which the encoder leaves for its information frame.
int audio_frame_count(const std::vector<uint8_t>& bytes) {
    const size_t frames = frames_of(bytes).size();
    return frames == 0 ? -1 : static_cast<int>(frames) - 1;
}

}  // namespace

TEST(Mp3Sink, EncodesConstantBitrateFramesOfTheInputFormat) {
    struct Case {
        int rate, channels, bitrate;
        int coded_rate, frame_samples;  // 0: whatever the library chooses
    };
    const Case cases[] = {
        {22050, 1, 32000, 22050, 576},  // frames too small for the information frame's table
        {44100, 1, 64000, 44100, 1152},
        {48000, 2, 64000, 24000, 576},  // the library's own choice of output rate
        {8000, 1, 32000, 8000, 576},
        {44100, 1, 32000, 22050, 576},
        {16000, 2, 64000, 16000, 576},
    };
    // Every rate a source may have and both output bit rates: the library decides where its
    // information frame fits, and the sink follows it.
    std::vector<Case> grid(std::begin(cases), std::end(cases));
    for (int rate : {8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000}) {
        for (int channels : {1, 2}) {
            for (int bitrate : {32000, 64000}) grid.push_back({rate, channels, bitrate, 0, 0});
        }
    }
    for (const Case& c : grid) {
        SCOPED_TRACE(std::to_string(c.rate) + " Hz, " + std::to_string(c.channels) + " channels, " +
                     std::to_string(c.bitrate));
        audio::Mp3Sink sink(c.bitrate);
        ByteCollector file;
        sink.connect(&file);
        EXPECT_EQ(sink.get_bitrate(), c.bitrate);
        const int fed = c.rate * 2 + 123;
        for (int i = 0; i < fed; i += 500) {
            sink.on_data(sine_block(std::min(500, fed - i), c.channels, c.rate, i));
        }
        sink.flush();
        const std::vector<audio::Mp3FrameInfo> frames = frames_of(file.bytes);
        ASSERT_GT(frames.size(), 1u);
        const int coded_rate = c.coded_rate != 0 ? c.coded_rate : frames[1].sample_rate;
        const int frame_samples = c.frame_samples != 0 ? c.frame_samples : frames[1].samples_per_frame;
        for (size_t i = 1; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].sample_rate, coded_rate) << i;
            EXPECT_EQ(frames[i].bitrate, c.bitrate / 1000) << i;
            EXPECT_EQ(frames[i].channels, c.channels) << i;
            EXPECT_EQ(frames[i].samples_per_frame, frame_samples) << i;
        }
        // The first frame is left for the information frame, which takes its place whole and
        // counts the audio frames and the samples around the audio.
        const std::vector<uint8_t> info_frame = sink.get_info_frame();
        ASSERT_EQ(info_frame.size(), static_cast<size_t>(frames[0].frame_length));
        audio::Mp3FrameInfo header;
        ASSERT_TRUE(audio::parse_mp3_frame_header(info_frame.data(), header));
        audio::Mp3InfoHeader info;
        ASSERT_TRUE(audio::parse_mp3_info_header(info_frame, header, info));
        EXPECT_EQ(info.frames, frames.size() - 1);
        EXPECT_EQ(info.bytes, file.bytes.size());
        const int64_t samples = int64_t{info.frames} * frame_samples - info.encoder_delay - info.padding;
        EXPECT_NEAR(static_cast<double>(samples), static_cast<double>(fed) * coded_rate / c.rate,
                    coded_rate == c.rate ? 0 : 2);
        EXPECT_EQ(sink.get_frames_encoded(), fed);
    }
}

TEST(Mp3Sink, NoInformationFrameDescribesAStreamAChangeOfFormatSplit) {
    audio::Mp3Sink sink(32000);
    ByteCollector file;
    sink.connect(&file);
    sink.on_data(sine_block(5000, 1, 22050, 0));
    sink.on_data(sine_block(5000, 1, 11025, 0));
    sink.flush();
    EXPECT_GT(sink.get_frames_encoded(), 0);
    EXPECT_TRUE(sink.get_info_frame().empty());
}

TEST(Mp3Sink, IgnoresUnusableBlocks) {
    audio::Mp3Sink sink(32000);
    ByteCollector file;
    sink.connect(&file);
    AudioBlock three = sine_block(4000, 3, 22050, 0);
    AudioBlock no_rate = sine_block(4000, 1, 22050, 0);
    no_rate.sample_rate = 0;
    AudioBlock negative_rate = sine_block(4000, 1, 22050, 0);
    negative_rate.sample_rate = -22050;
    AudioBlock wide = sine_block(4000, 1, 22050, 0);
    wide.bits = 24;
    // The library's resampler writes past its output far below the lowest rate a file may have.
    AudioBlock crawl = sine_block(4000, 1, 3, 0);
    AudioBlock below = sine_block(4000, 1, audio::kMinSampleRate - 1, 0);
    for (const AudioBlock& b : {three, no_rate, negative_rate, wide, crawl, below, AudioBlock()}) {
        sink.on_data(b);
    }
    sink.flush();
    EXPECT_EQ(file.blocks, 0);
    AudioBlock pulled;
    sink.read(pulled, 100);
    EXPECT_TRUE(pulled.empty());
}

TEST(Mp3Sink, StagesChunksAndFlushEncodesTheRest) {
    // A chunk is one encoder frame of 16-bit mono: 1152 samples at 44100 Hz, 576 at 22050.
    // A block that exactly completes one leaves it staged until more comes or the flush.
    struct Case {
        int rate, frame;
        std::vector<int> blocks;
        int64_t before_flush;
    } cases[] = {
        {44100, 1152, {1152 * 10}, 1152 * 9},
        {44100, 1152, {1152 * 10, 1}, 1152 * 10},
        {44100, 1152, {1000, 152, 1152 * 9, 1}, 1152 * 10},
        {44100, 1152, {500, 500}, 0},
        {44100, 1152, {1153}, 1152},
        {22050, 576, {500}, 0},
        {22050, 576, {500, 500}, 576},  // the second block encodes one frame, 424 samples stay
        {22050, 576, {576}, 0},
    };
    for (const Case& c : cases) {
        audio::Mp3Sink sink(c.rate == 44100 ? 64000 : 32000);  // rates the library keeps as they are
        ByteCollector file;
        sink.connect(&file);
        int64_t total = 0;
        for (int frames : c.blocks) {
            sink.on_data(sine_block(frames, 1, c.rate, static_cast<int>(total)));
            total += frames;
        }
        EXPECT_EQ(sink.get_frames_encoded(), c.before_flush) << c.rate << " " << total;
        sink.flush();
        EXPECT_EQ(sink.get_frames_encoded(), total);
        const std::vector<audio::Mp3FrameInfo> all = frames_of(file.bytes);
        ASSERT_FALSE(all.empty());
        EXPECT_EQ(all.back().samples_per_frame, c.frame);
        const int frames = audio_frame_count(file.bytes);
        // Everything fed comes out after the encoder's delay, in whole frames (the library
        // may pad with one more).
        int needed = static_cast<int>((total + 576 + 529 + c.frame - 1) / c.frame);
        EXPECT_GE(frames, needed) << total;
        EXPECT_LE(frames, needed + 1) << total;
    }
}
