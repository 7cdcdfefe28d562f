/*
 * Unit tests for the audio filters and the Fraction type they use. The local helpers build
 * interleaved 8-bit or 16-bit AudioBlocks from plain vectors and read 16-bit output back, so each
 * test can state its input and expected output as literal samples. DownmixFilter tests cover
 * mixing to mono 16-bit, gain and clipping, and peak tracking across calls on one filter.
 * FadeFilter tests cover ramps driven by elapsed frame time, 8-bit handling, pass-through of
 * unsupported widths and leaving a shared input buffer untouched.
 */
#include <gtest/gtest.h>

#include <vector>

#include "audio/filters/DownmixFilter.h"
#include "audio/filters/FadeFilter.h"
#include "audio/pipeline/Fraction.h"
#include "audio/pipeline/PcmSamples.h"

using audio::AudioBlock;
using audio::Fraction;

namespace {

// Each sample takes two bytes written by write_s16, so a block of n samples has a 2n-byte buffer;
// the caller gives channel samples already interleaved.
AudioBlock block16(const std::vector<int16_t>& samples, int channels, int rate = 8000) {
    AudioBlock block;
    block.buffer = skinner::SharedBuffer(static_cast<uint32_t>(samples.size() * 2));
    for (size_t i = 0; i < samples.size(); ++i) {
        audio::write_s16(block.buffer.data() + 2 * i, samples[i]);
    }
    block.channels = channels;
    block.bits = 16;
    block.sample_rate = rate;
    return block;
}

AudioBlock block8(const std::vector<uint8_t>& samples, int channels, int rate = 8000) {
    AudioBlock block;
    // 8-bit samples are copied byte for byte with no conversion.
    block.buffer = skinner::SharedBuffer(static_cast<uint32_t>(samples.size()), samples.data());
    block.channels = channels;
    block.bits = 8;
    block.sample_rate = rate;
    return block;
}

std::vector<int16_t> samples16(const AudioBlock& block) {
    // Length is halved with integer division, so an odd trailing byte is ignored.
    std::vector<int16_t> out(block.length() / 2);
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = audio::read_s16(block.const_data() + 2 * i);
    }
    return out;
}

}  // namespace

TEST(Fraction, Comparisons) {
    struct Case {
        Fraction a, b;
        bool greater;
    } cases[] = {
        {{1, 2}, {0, 0}, true},      {{0, 0}, {0, 0}, false},     {{1, 0}, {5, 1}, true},
        {{3, 4}, {1, 2}, true},      {{1, 2}, {3, 4}, false},     {{3, 4}, {-3, -4}, false},
        {{-1, -2}, {1, 3}, true},    {{1, -2}, {0, 1}, false},    {{0, 1}, {1, -2}, true},
        {{5, 1}, {-1, 0}, true},     {{5, 1}, {1, 0}, false},     {{0, 0}, {-1, 2}, true},
        {{0, 0}, {1, 2}, false},     {{-1, 0}, {5, 1}, false},    {{2, 3}, {1, 3}, true},
        {{2, -3}, {1, -3}, false},   {{-32768, -65536}, {32767, 65534}, false},
        {{3, 4}, {-32768, -32768}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a > c.b, c.greater) << c.a.num << "/" << c.a.den << " > " << c.b.num << "/" << c.b.den;
    }
}

TEST(DownmixFilter, MixesToMonoAndMeasuresPeak) {
    {
        audio::DownmixFilter filter;
        AudioBlock out = filter.process(block8({0, 255}, 2));
        EXPECT_EQ(out.channels, 1);
        // Even 8-bit input comes out as 16-bit samples.
        EXPECT_EQ(out.bits, 16);
        EXPECT_EQ(samples16(out), std::vector<int16_t>{-128});
    }
    {
        audio::DownmixFilter filter;
        filter.set_gain({2, 1});
        AudioBlock out = filter.process(block16({32767, 32767}, 2));
        // A gain of 2 on two full-scale channels clips to 32767, while the peak stays the pre-gain
        // sum 65534 over 2 × 32767.
        EXPECT_EQ(samples16(out), std::vector<int16_t>{32767});
        Fraction peak = filter.get_peak();
        EXPECT_EQ(peak.num, 65534);
        EXPECT_EQ(peak.den, 65534);
    }
    {
        audio::DownmixFilter filter;
        filter.process(block16({1000, -3000, -16384, 200}, 1, 22050));
        Fraction peak = filter.get_peak();
        // The loudest sample is -16384, giving -16384 / -32768 = 0.5 in the mono case.
        EXPECT_DOUBLE_EQ(peak.value(), 0.5);
        AudioBlock out = filter.process(block16({-32768, 32767}, 1));
        // At the default gain, the full-scale extremes pass through unchanged.
        EXPECT_EQ(samples16(out), (std::vector<int16_t>{-32768, 32767}));
        EXPECT_DOUBLE_EQ(filter.get_peak().value(), 1.0);
    }
}

// The peak's form sets the gain's form, so an equal peak of the other sign must not replace it.
TEST(DownmixFilter, PeakIsTheLoudestSumInTheFormFirstSeen) {
    // The expected peak is the channel sum over channels times full scale of the same sign, e.g.
    // -32768 / (2 × -32768).
    struct Case {
        const char* name;
        int channels;
        std::vector<std::vector<int16_t>> blocks;
        Fraction peak;
    } cases[] = {
        {"negative louder", 2, {{32000, 0, -16384, -16384}}, {-32768, -65536}},
        {"tie, positive first", 2, {{16384, 16383, -16384, -16384}}, {32767, 65534}},
        {"tie, negative first", 2, {{-16384, -16384, 16384, 16383}}, {-32768, -65536}},
        {"tie across blocks", 2, {{-16384, -16384}, {0, 0, 16384, 16383}}, {-32768, -65536}},
        {"later block louder", 1, {{-100}, {50, 100}}, {100, 32767}},
        {"loudest mid-block", 1, {{10, 30, 20, -5, 30}}, {30, 32767}},
        {"earlier block louder", 1, {{-200, 3}, {150, -150}}, {-200, -32768}},
    };
    for (const Case& c : cases) {
        audio::DownmixFilter filter;
        // One filter sees every block, so the peak carries across process calls.
        for (const auto& samples : c.blocks) filter.process(block16(samples, c.channels));
        EXPECT_EQ(filter.get_peak().num, c.peak.num) << c.name;
        EXPECT_EQ(filter.get_peak().den, c.peak.den) << c.name;
    }
}

TEST(DownmixFilter, SilenceKeepsZeroPeakAndGainIsExact) {
    audio::DownmixFilter filter;
    filter.process(block16(std::vector<int16_t>(100, 0), 2));
    EXPECT_EQ(filter.get_peak().num, 0);
    // With no non-zero sum, the peak stays 0/0 rather than becoming 0 over a scale.
    EXPECT_EQ(filter.get_peak().den, 0);

    filter.set_gain({3 * 32767, 4 * 8192});  // lifts 8192 to 3/4 of full scale
    // 8192 × 98301 / 32768 is 24575.25, and both signs come out as ±24575.
    EXPECT_EQ(samples16(filter.process(block16({8192, -8192}, 1))), (std::vector<int16_t>{24575, -24575}));
}

TEST(DownmixFilter, UnsupportedBlocksPassUnchanged) {
    audio::DownmixFilter filter;
    AudioBlock wide = block8(std::vector<uint8_t>(9, 7), 1);
    wide.bits = 24;
    AudioBlock out = filter.process(wide);
    // The same data pointer comes back, so the 24-bit block is neither copied nor converted.
    EXPECT_EQ(out.const_data(), wide.const_data());
    EXPECT_EQ(out.bits, 24);
    EXPECT_TRUE(filter.process(AudioBlock()).empty());
}

TEST(FadeFilter, FadeOutRamp) {
    audio::FadeFilter fade;
    fade.set_ramp(1.0, 2.0, false);
    std::vector<int16_t> ones(20000, 1000);
    // At 8000 Hz, sample 12000 lies at 1.5 s, midway through the 1 s to 2 s ramp, hence 500.
    AudioBlock out = fade.process(block16(ones, 1, 8000));
    std::vector<int16_t> s = samples16(out);
    EXPECT_EQ(s[0], 1000);
    EXPECT_EQ(s[8000], 1000);
    EXPECT_EQ(s[12000], 500);
    EXPECT_EQ(s[16000], 0);
    EXPECT_EQ(s[19999], 0);
    // 20000 frames at 8000 Hz give 2.5 s of elapsed time.
    EXPECT_DOUBLE_EQ(fade.get_time(), 2.5);
}

TEST(FadeFilter, FadeInWithEqualEndsAndEightBit) {
    audio::FadeFilter fade;
    fade.set_ramp(0.5, 0.5, true);
    std::vector<int16_t> level(8, 2000);
    std::vector<int16_t> s = samples16(fade.process(block16(level, 2, 8)));  // 4 frames at 8 Hz
    // Frames sit at 0 to 0.375 s, all before the 0.5 s step, so every frame is silenced; the next
    // block starts at 0.5 s and passes.
    EXPECT_EQ(s, (std::vector<int16_t>{0, 0, 0, 0, 0, 0, 0, 0}));
    s = samples16(fade.process(block16(level, 2, 8)));
    EXPECT_EQ(s, level);

    fade.set_ramp(0.0, 1.0, true);
    AudioBlock out = fade.process(block8({0, 255, 128, 200}, 1, 4));
    std::vector<uint8_t> bytes(out.const_data(), out.const_data() + out.length());
    // These bytes match frames at 0, 0.25, 0.5 and 0.75 s, so the clock restarts here; e.g. 128 +
    // (255 - 128) × 0.25 = 159.75 truncates to 159.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{128, 159, 128, 182}));
}

TEST(FadeFilter, PassThroughStillCountsFramesAndLeavesSharedInput) {
    audio::FadeFilter fade;
    fade.set_ramp(0.0, 1.0, true);
    AudioBlock wide = block8(std::vector<uint8_t>(30, 9), 1, 10);
    wide.bits = 24;
    AudioBlock out = fade.process(wide);
    // Even when passed through, the 30 bytes count as 10 frames at 10 Hz, so 1.0 s elapses.
    EXPECT_EQ(out.const_data(), wide.const_data());
    EXPECT_DOUBLE_EQ(fade.get_time(), 1.0);

    AudioBlock input = block16({1000, 1000}, 1, 4);
    AudioBlock keep = input;
    fade.reset_position();
    // At position zero the fade-in gain is 0, so writing into the shared buffer would have zeroed
    // the first sample of keep.
    fade.process(input);
    EXPECT_EQ(samples16(keep), (std::vector<int16_t>{1000, 1000}));  // the filter changed its own copy
}
