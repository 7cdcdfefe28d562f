/*
 * Tests the Musepack reader against the reference decoder and against damaged or misleading input.
 * Each test builds its own files: sox synthesizes a sweep and mpcenc encodes it inside a
 * DeviceRoot directory. The reader is reached either through AudioFormat::create_for_file, as the
 * program opens files, or directly as FileReaderMPC. Pulled samples are compared with mpcdec's
 * output, and positions are checked against the frames actually handed out. SpanConverter runs
 * check that no position runs ahead of the audio. Tests that need the command-line tools skip when
 * any of them is missing.
 */
#include "audio/readers/FileReaderMPC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "audio/conversion/SpanConverter.h"
#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/MusepackBytes.h"
#include "tests/audio/support/WithinSeconds.h"

using fixtures::DeviceRoot;
using fixtures::device_path;

namespace {

// Writes a 16-bit sweep of the given seconds to src_NAME.wav and encodes it to name. The && skips
// the encoder when sox fails, so the result is true only when both steps succeed. Mono gets one
// rising sweep; stereo adds a falling one so the two channels differ.
bool make_mpc(const DeviceRoot& root, const std::string& name, int rate, int channels, double seconds) {
    const std::string src = "src_" + name + ".wav";
    const std::string tones = channels == 1 ? "sine 220-2000" : "sine 220-2000 sine 3000-300";
    return fixtures::run_in(root, "sox -R -n -r " + std::to_string(rate) + " -c " + std::to_string(channels) + " -b 16 " + src +
                    " synth " + std::to_string(seconds) + " " + tones + " vol 0.7") &&
           fixtures::run_in(root, "mpcenc --silent --overwrite " + src + " " + name);
}

// Decodes with mpcdec to a WAV, then has sox strip the header to raw 16-bit samples. A failing
// command is recorded as a non-fatal failure, so the comparison that follows still runs.
std::vector<int16_t> mpcdec_samples(const DeviceRoot& root, const std::string& name) {
    EXPECT_TRUE(fixtures::run_in(root, "mpcdec " + name + " " + name + ".wav >/dev/null 2>&1 && sox " + name + ".wav -t raw " + name + ".raw"));
    return fixtures::samples_of(fixtures::read_bytes(root.host(name + ".raw")));
}

// Copies the block's bytes into a vector so the shared byte-to-sample helper can read them.
std::vector<int16_t> samples_of(const audio::AudioBlock& block) {
    return fixtures::samples_of(std::vector<uint8_t>(block.const_data(), block.const_data() + block.length()));
}

bool have_tools() { return fixtures::have_program("sox") && fixtures::have_program("mpcenc") && fixtures::have_program("mpcdec"); }

}  // namespace

// The expected length of 2 * rate rests on the 2.0 s synth, e.g. 96000 frames at 48000 Hz mono.
TEST(FileReaderMPC, DecodesCloseToTheReferenceDecoder) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    struct Case {
        int rate, channels;
    } cases[] = {{44100, 2}, {48000, 1}, {32000, 2}};
    for (const auto& c : cases) {
        const std::string name = "m" + std::to_string(c.rate) + "_" + std::to_string(c.channels) + ".mpc";
        ASSERT_TRUE(make_mpc(root, name, c.rate, c.channels, 2.0));
        auto format = audio::AudioFormat::create_for_file(device_path(name));
        ASSERT_NE(format, nullptr) << name;
        EXPECT_EQ(format->get_name(), u"MPC");
        audio::AudioReader* reader = format->get_reader();
        EXPECT_EQ(reader->get_channels(), c.channels);
        EXPECT_EQ(reader->get_bits(), 16);
        EXPECT_EQ(reader->get_sample_rate(), c.rate);
        // The length equals the source's sample count exactly, so the reader reports neither the
        // decoder delay nor any padding as frames.
        EXPECT_EQ(reader->get_length(), 2 * c.rate);
        EXPECT_GT(reader->get_bitrate(), 0);
        auto pulled = fixtures::pull_all(*format->get_source(), 5000);
        EXPECT_TRUE(pulled.ended);
        EXPECT_EQ(pulled.channels, c.channels);
        EXPECT_EQ(pulled.sample_rate, c.rate);
        const auto ours = fixtures::samples_of(pulled.bytes);
        const auto theirs = mpcdec_samples(root, name);
        EXPECT_EQ(ours.size(), theirs.size()) << name;
        // The reference rounds the float samples, we cut them down as the fixed-point shift did.
        auto diff = fixtures::compare_samples(ours, theirs);
        // Every reference sample must have been compared, so a short output cannot pass by
        // matching only a prefix.
        EXPECT_EQ(diff.compared, theirs.size());
        EXPECT_LE(diff.max_abs, 1) << name;
        // After a full pull the reader must report its end and stand exactly at its length, not
        // short of it or past it.
        EXPECT_TRUE(reader->at_end());
        EXPECT_EQ(reader->get_position(), reader->get_length());
    }
}

// A decoded frame holds 1152 samples per channel; reads smaller than that must be served from what
// is held, without decoding again.
TEST(FileReaderMPC, HandsOutOneDecodedFrameInPiecesCountingWhatItHandedOut) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_mpc(root, "m.mpc", 44100, 2, 1.0));
    audio::FileReaderMPC reader(device_path("m.mpc"));
    ASSERT_TRUE(reader.is_open());
    audio::AudioBlock block;
    reader.read(block, 100);
    EXPECT_EQ(block.frame_count(), 100);
    EXPECT_EQ(reader.get_position(), 100);
    // The rest of the first decoded frame (shorter than 1152: the decoder delay) comes before
    // another is decoded.
    reader.read(block, 5000);
    // first counts every frame of the first decoded frame: the 100 already read plus what the
    // second read returned.
    const int first = 100 + block.frame_count();
    EXPECT_LE(first, 1152);
    EXPECT_EQ(reader.get_position(), first);
    reader.read(block, 5000);
    EXPECT_EQ(block.frame_count(), 1152);
    EXPECT_EQ(reader.get_position(), first + 1152);

    // Near the end the position reaches the length with the last samples handed out, not before.
    reader.seek(reader.get_length() - 100);
    reader.read(block, 10);
    EXPECT_EQ(block.frame_count(), 10);
    EXPECT_EQ(reader.get_position(), reader.get_length() - 90);
    EXPECT_FALSE(reader.at_end());
    // A request for 5000 frames returns only the 90 that remain, and only then does at_end turn
    // true.
    reader.read(block, 5000);
    EXPECT_EQ(block.frame_count(), 90);
    EXPECT_EQ(reader.get_position(), reader.get_length());
    EXPECT_TRUE(reader.at_end());
}

// The conversion pushes until the reader's position reaches the span's finish: a position
// ahead of what was handed out would cut the ringtone short.
TEST(FileReaderMPC, SpansConvertToTheirExactLength) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_mpc(root, "m.mpc", 44100, 2, 4.0));
    // One span ends exactly at the file's 4.0 s end, and one is the last 0.01 s.
    for (auto [from, to] : {std::pair{2.0, 3.0}, std::pair{0.3, 1.7}, std::pair{0.0, 4.0}, std::pair{3.99, 4.0}}) {
        SCOPED_TRACE(std::to_string(from) + ".." + std::to_string(to));
        audio::SpanConverter converter(device_path("m.mpc"), device_path("span.mp3"));
        converter.set_span_seconds(from, to);
        ASSERT_EQ(converter.convert(), audio::ConversionResult::done);
        // Frame counts are rounded per bound, e.g. 0.3..1.7 s gives 74970 - 13230 = 61740 frames.
        EXPECT_EQ(converter.get_frames_encoded(), std::lround(to * 44100) - std::lround(from * 44100));
    }
}

TEST(FileReaderMPC, TimesPositionsAndSeeks) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_mpc(root, "m.mpc", 44100, 2, 3.0));
    audio::FileReaderMPC whole(device_path("m.mpc"));
    // A separate reader decodes the whole file once, as the reference for every seek below.
    const auto all = fixtures::samples_of(fixtures::pull_all(whole, 4096).bytes);
    ASSERT_EQ(all.size(), 2u * 3 * 44100);

    audio::FileReaderMPC reader(device_path("m.mpc"));
    // 1.5 s at 44100 Hz is 66150 frames.
    EXPECT_EQ(reader.seconds_to_position(1.5), 66150);
    EXPECT_DOUBLE_EQ(reader.position_to_seconds(66150), 1.5);
    EXPECT_DOUBLE_EQ(reader.get_duration(), 3.0);
    audio::AudioBlock block;
    reader.read(block, 10);  // leaves samples held: the seek must drop them
    // The targets include 1, 1151 and 1152 around the first decoded-frame boundary, 132299 as the
    // last frame of 3 * 44100, and a return to 0.
    for (int frame : {66150, 1, 100000, 132299, 0, 1151, 1152}) {
        reader.seek(frame);
        EXPECT_EQ(reader.get_position(), frame);
        std::vector<int16_t> got;
        while (got.size() < 6000) {
            reader.read(block, 700);
            if (block.empty()) break;
            auto s = samples_of(block);
            got.insert(got.end(), s.begin(), s.end());
        }
        // rest is the count of samples from frame to the end, two per frame for stereo.
        const size_t rest = all.size() - 2 * static_cast<size_t>(frame);
        // Either enough samples came or the rest of the stream did, never more than the rest.
        ASSERT_LE(got.size(), rest) << frame;
        EXPECT_TRUE(got.size() >= 6000 || got.size() == rest) << frame;
        // The samples must equal the whole-file decode from that frame on, so each seek is exact
        // to the sample.
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin() + 2 * frame)) << frame;
    }
    // A seek far past the end clamps to the length, after which reads return nothing.
    reader.seek(1 << 30);
    EXPECT_EQ(reader.get_position(), reader.get_length());
    reader.read(block, 100);
    EXPECT_TRUE(block.empty());
    EXPECT_TRUE(reader.at_end());

    struct Collector : audio::DataSink {
        void on_data(const audio::AudioBlock& b) override { frames += b.frame_count(); }
        int frames = 0;
    } sink;
    // Pushes count frames: 5000, then 1.0 s adds 44100. A 5.0 s push then asks for more than the
    // 83200 frames left, returns false and delivers exactly the rest, 132300 in all.
    reader.seek(0);
    reader.connect(&sink);
    EXPECT_TRUE(reader.push_units(5000));
    EXPECT_EQ(sink.frames, 5000);
    EXPECT_TRUE(reader.push_time_span(1.0));
    EXPECT_EQ(sink.frames, 5000 + 44100);
    EXPECT_FALSE(reader.push_time_span(5.0));
    EXPECT_EQ(sink.frames, 3 * 44100);
    // Disconnects so the reader keeps no pointer to the sink, which is destroyed before the reader
    // at the end of the test.
    reader.connect(nullptr);
}

TEST(FileReaderMPC, DamagedStreamsEndWithoutSpinning) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_mpc(root, "m.mpc", 44100, 2, 4.0));
    const auto good = fixtures::read_bytes(root.host("m.mpc"));
    // A fixed seed makes the damaged bytes the same on every run.
    uint32_t seed = 7;
    // Takes the bytes by value and returns the changed copy, leaving good intact. The seed is
    // shared, so each case gets different noise.
    auto noise = [&seed](std::vector<uint8_t> b, size_t from, size_t n) {
        for (size_t i = from; i < from + n && i < b.size(); ++i) {
            // A fixed linear congruential step; the byte written comes from its higher bits.
            seed = seed * 1103515245 + 12345;
            b[i] = static_cast<uint8_t>(seed >> 16);
        }
        return b;
    };
    // Cuts the file in half, puts noise a third of the way in, replaces everything from a quarter
    // on, overwrites header bytes 4 to 63, and keeps only 40 bytes. The loop bound stops writes at
    // the vector's end.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
        {"half.mpc", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2))},
        {"noise.mpc", noise(good, good.size() / 3, 2000)},
        {"garbage_tail.mpc", noise(good, good.size() / 4, good.size())},
        {"header_noise.mpc", noise(good, 4, 60)},
        {"tiny.mpc", std::vector<uint8_t>(good.begin(), good.begin() + 40)},
    };
    for (const auto& [name, bytes] : cases) {
        fixtures::write_bytes(root.host(name), bytes);
        audio::FileReaderMPC reader(device_path(name));
        if (!reader.is_open()) {
            continue;  // refusing is as good as ending early
        }
        auto pulled = fixtures::pull_all(reader, 4096, 20000);
        EXPECT_TRUE(pulled.ended) << name;
        // At most the 4 s of stereo 16-bit audio (4 bytes per frame) plus one decoded frame of
        // 1152 frames.
        EXPECT_LE(pulled.bytes.size(), 4u * 4 * 44100 + 4 * 1152) << name;
        EXPECT_TRUE(reader.at_end()) << name;
        // Even a push of 2^30 frames returns false at once, so a push loop over a damaged file
        // stops.
        EXPECT_FALSE(reader.push_units(1 << 30)) << name;
    }
}

TEST(FileReaderMPC, RefusesOtherFiles) {
    if (!fixtures::have_program("sox") || !fixtures::have_program("oggenc")) GTEST_SKIP() << "needs sox and oggenc";
    DeviceRoot root;
    ASSERT_TRUE(fixtures::run_in(root, "sox -n -r 8000 -c 1 -b 16 a.wav synth 0.2 sine 300 && oggenc -Q -o v.ogg a.wav"));
    fixtures::write_bytes(root.host("text.txt"), std::vector<uint8_t>(5000, 'x'));
    fixtures::write_bytes(root.host("empty.mpc"), {});
    // Only eight bytes, too short to hold a stream header.
    fixtures::write_bytes(root.host("magic.mpc"), {'M', 'P', 'C', 'K', 'S', 'H', 0, 0});
    for (const char* name : {"a.wav", "v.ogg", "text.txt", "empty.mpc", "magic.mpc", "missing.mpc"}) {
        audio::FileReaderMPC reader(device_path(name));
        EXPECT_FALSE(reader.is_open()) << name;
        // A refused reader still answers every call: it is at its end, reads give empty blocks, a
        // seek does nothing harmful and the length is 0.
        EXPECT_TRUE(reader.at_end());
        audio::AudioBlock block;
        reader.read(block, 100);
        EXPECT_TRUE(block.empty());
        reader.seek(100);
        EXPECT_EQ(reader.get_length(), 0);
    }
}

namespace {

// An SV7 stream header (the older layout, read as 32-bit little-endian words) stating frames,
// with the given bytes after it for frames.
std::vector<uint8_t> sv7_stream(uint32_t frames, const std::vector<uint8_t>& after) {
    // The SV7 magic followed by the version byte 7.
    std::vector<uint8_t> bytes = {'M', 'P', '+', 7};
    auto word = [&bytes](uint32_t w) {
        // Appends w low byte first.
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(w >> (8 * i)));
    };
    word(frames);
    word(10u << 24 | 10u << 20);  // 10 bands, a profile, 44.1 kHz
    for (int i = 0; i < 4; ++i) word(0);  // gains, peaks, no gapless information, the encoder
    bytes.insert(bytes.end(), after.begin(), after.end());
    return bytes;
}

// The same generator as the damage test, from its own seed, so each call is reproducible.
std::vector<uint8_t> noise_bytes(size_t n, uint32_t seed) {
    std::vector<uint8_t> bytes(n);
    for (auto& b : bytes) {
        seed = seed * 1103515245 + 12345;
        b = static_cast<uint8_t>(seed >> 16);
    }
    return bytes;
}

}  // namespace

// A header may state a length the stream does not hold, or a beginning silence that moves
// the file's seek table off its packets: the library's seek walks past the file's end and never
// returns when asked for such a place. Every span of such a file converts or is refused at once.
TEST(FileReaderMPC, HeadersStatingWhatTheFileDoesNotHoldNeverHang) {
    if (!have_tools()) GTEST_SKIP() << "needs sox and musepack-tools";
    DeviceRoot root;
    ASSERT_TRUE(make_mpc(root, "long.mpc", 44100, 2, 4.0));
    ASSERT_TRUE(make_mpc(root, "tiny.mpc", 44100, 1, 0.02));
    const auto long_file = fixtures::read_bytes(root.host("long.mpc"));
    const auto tiny_file = fixtures::read_bytes(root.host("tiny.mpc"));
    // The tiny file must stay small enough for a stated length of 2^31 to be far beyond its
    // packets.
    ASSERT_LT(tiny_file.size(), 1500u);
    using musepack_bytes::with_header_counts;
    // kLong is the 4 s file's true length, 176400 frames; kHuge, 2^31, lies past the int range of
    // positions.
    constexpr int kLong = 4 * 44100;
    constexpr uint64_t kHuge = uint64_t{1} << 31;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        // The length the reader gives: -1 refused, 0 any length up to what the packets hold.
        int length;
    } cases[] = {
        {"silence576.mpc", with_header_counts(long_file, kLong, 576), kLong - 576},
        {"silence20000.mpc", with_header_counts(long_file, kLong, 20000), kLong - 20000},
        {"silence_past_end.mpc", with_header_counts(long_file, kLong, kLong + 1), -1},
        {"silence_past_packets.mpc", with_header_counts(long_file, kHuge, kHuge - 10), -1},
        {"samples2e31.mpc", with_header_counts(long_file, kHuge, 0), 0},
        {"samples2e40.mpc", with_header_counts(long_file, uint64_t{1} << 40, 0), 0},
        {"tiny2e31.mpc", with_header_counts(tiny_file, kHuge, 0), 0},
        {"sv7_frames2e32.mpc", sv7_stream(UINT32_MAX, noise_bytes(1000, 3)), 0},
        {"sv7_zeros.mpc", sv7_stream(UINT32_MAX, std::vector<uint8_t>(5000, 0)), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::write_bytes(root.host(c.name), c.bytes);
        // Each case runs under a 30 s limit, so a hanging seek or read shows up as a failure
        // rather than a stuck run.
        fixtures::within_seconds(30, [&] {
            std::unique_ptr<audio::AudioFormat> format = audio::AudioFormat::create_for_file(device_path(c.name));
            // Refusal must happen exactly in the cases marked -1: a beginning silence that reaches
            // or passes the stated sample count.
            ASSERT_EQ(format == nullptr, c.length < 0);
            if (format == nullptr) {
                return;
            }
            ASSERT_EQ(format->get_name(), u"MPC");
            audio::AudioReader* reader = format->get_reader();
            const int length = reader->get_length();
            if (c.length > 0) {
                EXPECT_EQ(length, c.length);
            }
            // At most the audio packets the file holds, each of 64 frames of 1152 samples here.
            EXPECT_LE(length, static_cast<int>(c.bytes.size()) * 1152);
            EXPECT_GT(reader->get_bitrate(), 0);
            // Seeks at the start, middle, last frame, end and far beyond; neither the seek nor the
            // read after it may carry the position past length.
            for (int p : {0, length / 2, length - 1, length, 2 * 44100, 1 << 30}) {
                reader->seek(p);
                EXPECT_LE(reader->get_position(), length);
                audio::AudioBlock block;
                format->get_source()->read(block, 5000);
                EXPECT_LE(reader->get_position(), length);
            }
            reader->seek(0);
            const auto pulled = fixtures::pull_all(*format->get_source(), 4096, 20000);
            EXPECT_TRUE(pulled.ended);
            // Frames are bytes divided by 2 bytes per sample times the channels.
            const int64_t frames = static_cast<int64_t>(pulled.bytes.size()) / (2 * reader->get_channels());
            if (c.length > 0) {
                EXPECT_EQ(frames, c.length);
            }
            EXPECT_LE(frames, length);
            for (auto [from, to] : {std::pair{2.0, 3.0}, std::pair{0.5, 1.5}, std::pair{0.0, 100.0}}) {
                audio::SpanConverter converter(device_path(c.name), device_path("span.mp3"));
                converter.set_span_seconds(from, to);
                const audio::ConversionResult result = converter.convert();
                if (result == audio::ConversionResult::done) {
                    // The most a span may encode: its end clamped to the length, minus its start,
                    // never below 0. For silence576 with 2..3 s this is 132300 - 88200 = 44100;
                    // the +1 allows for rounding.
                    const double span = std::max(0.0, std::min<double>(length, to * 44100) - from * 44100);
                    EXPECT_LE(static_cast<double>(converter.get_frames_encoded()), span + 1);
                }
            }
        });
    }
}
