/*
 * Tests SpanConverter, which reads a span of an audio source and writes it as a mono MP3 whose
 * peak is raised to three quarters of full scale unless the source is already louder. A converter
 * is built from a device path or from an AudioFormat it takes over. It is given a span in seconds
 * or in the reader's own position units, and convert then reports a ConversionResult; afterwards
 * the getters give the peak, the frames encoded and the bit rates. A conversion goes over the span
 * twice, in stage 1 (measuring) and stage 2 (encoding), and some tests stop it from another thread
 * with request_stop while polling get_stage and get_progress. Fake readers count positions in
 * frames or blocks, or get stuck or lag behind, so steps and lengths can be checked without a
 * codec, while fixtures and external encoders make real files. expect_ringtone and
 * audio_frame_bitrates check every output: MP3, mono, one frame bit rate, the span's length and
 * level.
 */
#include "audio/conversion/SpanConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

#include "audio/containers/Mp3FrameHeader.h"
#include "audio/containers/Mp3InfoHeader.h"
#include "audio/pipeline/PcmSamples.h"
#include "platform/kernel/Files.h"
#include "tests/audio/support/DecodeFixtures.h"
#include "tests/audio/support/WaveBytes.h"
#include "tests/fixtures/AudioFixtures.h"

using audio::ConversionResult;
using audio::SpanConverter;
using fixtures::Mp3Spec;

namespace {

// A reader that only answers what the bit rate choice asks.
class DescribedReader : public audio::FileReader {
public:
    DescribedReader(int channels, int bits, int rate, int bitrate)
        : channels_(channels), bits_(bits), rate_(rate), bitrate_(bitrate) {}
    // Reading yields an empty block and at_end is already true, so only the format getters can be
    // of use to the bit rate choice.
    void read(audio::AudioBlock& out, int) override { out = audio::AudioBlock(); }
    bool is_open() override { return true; }
    bool at_end() override { return true; }
    int get_channels() override { return channels_; }
    int get_bits() override { return bits_; }
    int get_sample_rate() override { return rate_; }
    int get_bitrate() override { return bitrate_; }
    int seconds_to_position(double) override { return 0; }
    double position_to_seconds(int) override { return 0; }
    int get_length() override { return 0; }
    int get_position() override { return 0; }
    void seek(int) override {}
    bool push_time_span(double) override { return false; }
    bool push_units(int) override { return false; }

private:
    int channels_, bits_, rate_, bitrate_;
};

// The bit rates of the frames of an MP3 file after its first (the encoder's information frame);
// empty at a broken header.
std::set<int> audio_frame_bitrates(const std::vector<uint8_t>& bytes) {
    std::set<int> rates;
    size_t at = 0;
    // Walks frame by frame while a whole 4-byte header remains; a shorter tail is ignored.
    for (int frame = 0; at + 4 <= bytes.size(); ++frame) {
        audio::Mp3FrameInfo info;
        if (!audio::parse_mp3_frame_header(bytes.data() + at, info)) {
            // Any bytes after the frames that do not parse as a header empty the set, so the
            // comparison in expect_ringtone fails for them.
            return {};
        }
        // Frame 0 is the encoder's information frame, whose bit rate is left out of the set.
        if (frame > 0) {
            rates.insert(info.bitrate);
        }
        at += static_cast<size_t>(info.frame_length);
    }
    return rates;
}

// Decoded output of a conversion: mono, every audio frame at the output bit rate, as long as the
// span (a decoder trims the encoder's delay and padding), at the expected level.
void expect_ringtone(const std::string& path, int kbps, double seconds, double peak, double tolerance) {
    fixtures::ProbedAudio probed = fixtures::probe_audio(path);
    ASSERT_TRUE(probed.ok) << path;
    EXPECT_EQ(probed.codec, "mp3");
    EXPECT_EQ(probed.channels, 1);
    // The set must be exactly {kbps}: every audio frame at that one rate, none at another.
    EXPECT_EQ(audio_frame_bitrates(fixtures::read_bytes(path)), std::set<int>{kbps});
    fixtures::DecodedAudio decoded = fixtures::decode_audio(path);
    ASSERT_TRUE(decoded.ok);
    // 2 ms, about 88 samples at 44100 Hz or 16 at 8000 Hz.
    EXPECT_NEAR(static_cast<double>(decoded.frames()) / decoded.sample_rate, seconds, 0.002);
    EXPECT_NEAR(decoded.peak(), peak, tolerance);
    // Strictly below the largest positive 16-bit sample, so a single clipped sample fails.
    EXPECT_LT(decoded.peak(), 32767 / 32768.0);  // never clipped
}

}  // namespace

TEST(SpanConverter, OutputBitrateFollowsSourceQuality) {
    fixtures::DeviceRoot root;
    struct Mp3Case {
        int channels, kbps, expected;
    } mp3_cases[] = {{2, 128, 64000}, {1, 128, 64000}, {1, 64, 32000}, {2, 96, 32000}, {1, 80, 64000}, {2, 160, 64000}};
    for (const Mp3Case& c : mp3_cases) {
        std::string name = "q";
        name += std::to_string(c.channels) + "_" + std::to_string(c.kbps) + ".mp3";
        // Mp3Spec in order: a tone of 1 s at 44100 Hz with the case's channels, then the encoding
        // bit rate in kbit/s.
        ASSERT_TRUE(fixtures::make_mp3(root.host(name), {{1.0, 44100, c.channels}, c.kbps}));
        SpanConverter converter(fixtures::device_path(name), fixtures::device_path("out.mp3"));
        ASSERT_TRUE(converter.has_source()) << name;
        // The source bit rate is reported in bit/s, so 128 kbit/s reads 128000.
        EXPECT_EQ(converter.get_source_bitrate(), c.kbps * 1000) << name;
        EXPECT_EQ(converter.get_output_bitrate(), c.expected) << name;
    }
    struct OtherCase {
        int rate, bits, expected;
    } other_cases[] = {{44100, 16, 64000}, {48000, 16, 64000}, {22050, 16, 32000}, {44100, 8, 32000}};
    for (const OtherCase& c : other_cases) {
        // The AudioFormat owns the reader; only its description is used here, never its audio.
        audio::AudioFormat format(std::make_unique<DescribedReader>(2, c.bits, c.rate, 1411200), u"a.wav", u"PCM");
        EXPECT_EQ(SpanConverter::choose_output_bitrate(&format), c.expected) << c.rate << " " << c.bits;
    }
    // With no format the lower rate, 32000, is chosen, as it is for a converter whose source did
    // not open.
    EXPECT_EQ(SpanConverter::choose_output_bitrate(nullptr), 32000);
    SpanConverter missing(fixtures::device_path("missing.mp3"), fixtures::device_path("out.mp3"));
    EXPECT_FALSE(missing.has_source());
    EXPECT_EQ(missing.get_output_bitrate(), 32000);
    // A converter with no source refuses to convert, and no output file appears.
    EXPECT_EQ(missing.convert(), ConversionResult::no_source);
    EXPECT_FALSE(fixtures::file_exists(root.host("out.mp3")));
}

TEST(SpanConverter, QuietSpanIsRaisedToThreeQuartersLoudIsNotClipped) {
    fixtures::DeviceRoot root;
    struct Case {
        const char* name;
        Mp3Spec spec;
        double start, finish;
        // Spec fields: tone (seconds, rate, channels, bits, frequency, sweep end with 0 for none,
        // amplitude), then kbit/s. An expected_peak of -1 marks a loud span that must keep its own
        // level.
        double expected_peak;
    } cases[] = {
        {"quiet_stereo44.mp3", {{6.0, 44100, 2, 16, 1000, 0, 0.2}, 128}, 1.0, 4.0, 0.75},
        {"quiet_mono22.mp3", {{6.0, 22050, 1, 16, 500, 0, 0.1}, 64}, 0.5, 5.5, 0.75},
        {"sweep48.mp3", {{6.0, 48000, 2, 16, 200, 2000, 0.3}, 160}, 2.0, 6.0, 0.75},
        {"loud44.mp3", {{4.0, 44100, 1, 16, 800, 0, 0.9}, 128}, 0.0, 3.0, -1},  // kept as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(fixtures::make_mp3(root.host(c.name), c.spec));
        SpanConverter converter(fixtures::device_path(c.name), fixtures::device_path("ring.mp3"));
        ASSERT_TRUE(converter.has_source());
        // Seconds are turned into the reader's position units here, before convert.
        converter.set_span_seconds(c.start, c.finish);
        EXPECT_TRUE(converter.has_enough_space());
        ASSERT_EQ(converter.convert(), ConversionResult::done);
        // The measured source peak, as a fraction of full scale, comes out near the tone's
        // amplitude.
        double source_peak = converter.get_peak().value();
        EXPECT_NEAR(source_peak, c.spec.tone.amplitude, 0.05);
        EXPECT_GT(converter.get_frames_encoded(), 0);
        // A second lossy coding moves a loud tone's peak by a few per cent.
        bool kept = c.expected_peak < 0;
        // A kept span is compared with its own measured peak and a wider tolerance of 0.06; a
        // raised one must come out at 0.75 ± 0.04. The length is finish minus start, e.g. 3.0 s
        // for the first row.
        expect_ringtone(root.host("ring.mp3"), converter.get_output_bitrate() / 1000, c.finish - c.start,
                        kept ? source_peak : c.expected_peak, kept ? 0.06 : 0.04);
    }
}

TEST(SpanConverter, SpansWithoutSound) {
    fixtures::DeviceRoot root;
    // Amplitude 0: the whole file is silence.
    ASSERT_TRUE(fixtures::make_mp3(root.host("silent.mp3"), {{3.0, 44100, 1, 16, 440, 0, 0.0}, 128}));
    ASSERT_TRUE(fixtures::make_mp3(root.host("tone.mp3"), {{3.0, 44100, 1}, 128}));
    {
        SpanConverter converter(fixtures::device_path("silent.mp3"), fixtures::device_path("silent_out.mp3"));
        converter.set_span_seconds(0.5, 2.5);
        ASSERT_EQ(converter.convert(), ConversionResult::done);
        // A silent span measures a peak of 0 and gets no gain: the output stays silent within
        // 0.001 and still holds the full 2 s.
        EXPECT_EQ(converter.get_peak().num, 0);
        expect_ringtone(root.host("silent_out.mp3"), 64, 2.0, 0.0, 0.001);
    }
    struct Case {
        const char* what;
        int start, finish;
        ConversionResult expected;
    } cases[] = {
        {"start after finish", 20000, 10000, ConversionResult::empty_span},
        {"empty span", 10000, 10000, ConversionResult::empty_span},
        // A span the file does not hold, as one that has been shortened since it was marked.
        {"past the end", 1 << 24, (1 << 24) + 50000, ConversionResult::read_failed},
    };
    for (const Case& c : cases) {
        SpanConverter converter(fixtures::device_path("tone.mp3"), fixtures::device_path("none.mp3"));
        converter.set_span(c.start, c.finish);
        EXPECT_EQ(converter.convert(), c.expected) << c.what;
        // None of these runs creates the output file.
        EXPECT_FALSE(fixtures::file_exists(root.host("none.mp3"))) << c.what;
    }
}

TEST(SpanConverter, StoppedRunLeavesNoFile) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("long.mp3"), {{60.0, 44100, 2}, 128}));
    {
        SpanConverter converter(fixtures::device_path("long.mp3"), fixtures::device_path("out.mp3"));
        converter.set_span_seconds(0, 60);
        // A stop asked for before convert is kept: convert returns stopped without writing
        // anything.
        converter.request_stop();
        EXPECT_EQ(converter.convert(), ConversionResult::stopped);
        EXPECT_FALSE(fixtures::file_exists(root.host("out.mp3")));
    }
    SpanConverter converter(fixtures::device_path("long.mp3"), fixtures::device_path("out.mp3"));
    converter.set_span_seconds(0, 60);
    std::thread canceller([&] {
        // Waits until the encoding stage (2) has done a fifth of its work, so the stop lands
        // part-way through the second pass.
        while (converter.get_stage() != 2 || converter.get_progress() < 0.2) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        converter.request_stop();
    });
    EXPECT_EQ(converter.convert(), ConversionResult::stopped);
    canceller.join();
    EXPECT_FALSE(fixtures::file_exists(root.host("out.mp3")));
}

TEST(SpanConverter, FailedWritesLeaveNoFile) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("src.mp3"), {{20.0, 44100, 2}, 128}));
    {
        // The target's folder does not exist; the device path uses a backslash, and the host-side
        // check uses the same name with a slash.
        SpanConverter converter(fixtures::device_path("src.mp3"), fixtures::device_path("no_such_folder\\out.mp3"));
        converter.set_span_seconds(0, 5);
        EXPECT_EQ(converter.convert(), ConversionResult::write_failed);
        EXPECT_FALSE(fixtures::file_exists(root.host("no_such_folder/out.mp3")));
    }
    {
        // A disk that fills up after 40000 bytes: 20 s at 64 kbit/s would need 160000.
        SpanConverter converter(fixtures::device_path("src.mp3"), fixtures::device_path("full.mp3"));
        converter.set_span_seconds(0, 20);
        ConversionResult result;
        {
            fixtures::FileSizeLimit full_disk(40000);
            result = converter.convert();
        }
        EXPECT_EQ(result, ConversionResult::write_failed);
        EXPECT_FALSE(fixtures::file_exists(root.host("full.mp3")));
    }
}

// Whatever ends a conversion before its end, a ringtone already under the target's name stays
// as it was, and nothing is left beside it; one that finishes replaces it whole.
TEST(SpanConverter, AnExistingTargetOutlivesEveryRunThatDoesNotFinish) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("src.mp3"), {{20.0, 44100, 2}, 128}));
    std::filesystem::create_directories(root.host("Rings"));
    const std::string target = root.host("Rings/ring.mp3");
    struct Case {
        const char* what;
        ConversionResult result;
        // Stage numbers as get_stage reports them; 0 asks for the stop before convert is called,
        // and -1 never stops.
        int stop_in_stage = -1;  // 0: before it begins; 1 while measuring, 2 while encoding
        // Bytes the platform lets the run write; -1 sets no limit.
        int64_t write_room = -1;
        // A finish of 0 with the start at 0 makes an empty span.
        double finish = 20;
    };
    const Case cases[] = {
        {"stopped before it began", ConversionResult::stopped, 0},
        {"stopped while measuring", ConversionResult::stopped, 1},
        {"stopped while encoding", ConversionResult::stopped, 2},
        // 20 s at 64 kbit/s take 160000 bytes.
        {"a write that fails part-way", ConversionResult::write_failed, -1, 40000},
        {"an empty span", ConversionResult::empty_span, -1, -1, 0},
        {"finished", ConversionResult::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The target holds text before every row, so the row's outcome can be read from its
        // contents afterwards.
        fixtures::write_file(target, "old ringtone");
        SpanConverter converter(fixtures::device_path("src.mp3"), fixtures::device_path("Rings/ring.mp3"));
        converter.set_span_seconds(0, c.finish);
        if (c.stop_in_stage == 0) converter.request_stop();
        std::atomic<bool> ended{false};
        std::thread stopper;
        if (c.stop_in_stage > 0) {
            stopper = std::thread([&] {
                // ended lets the stopper give up once convert has returned, so it cannot wait for
                // a stage the run never showed at 20 %; its stop then reaches a converter that has
                // already finished.
                while (!ended && (converter.get_stage() != c.stop_in_stage || converter.get_progress() < 0.2)) {
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
                converter.request_stop();
            });
        }
        // The room is set just around convert and reset to -1 at once, so the checks below and
        // later rows write without a limit.
        platform::set_write_room(c.write_room);
        EXPECT_EQ(converter.convert(), c.result);
        ended = true;
        platform::set_write_room(-1);
        if (stopper.joinable()) stopper.join();
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root.host("Rings"))) {
            names.push_back(entry.path().filename().string());
        }
        // The folder must hold the target alone: no temporary or partial file is left beside it
        // after any run.
        EXPECT_EQ(names, std::vector<std::string>{"ring.mp3"});
        if (c.result == ConversionResult::done) {
            // A finished run replaces the target with a 20 s mono ringtone at 64 kbit/s raised to
            // 0.75.
            expect_ringtone(target, 64, 20.0, 0.75, 0.05);
        } else {
            EXPECT_EQ(fixtures::read_file(target), "old ringtone");
        }
    }
}

TEST(SpanConverter, BrokenSourcesEndWithoutSpinning) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("good.mp3"), {{10.0, 44100, 2}, 128}));
    std::vector<uint8_t> good = fixtures::read_bytes(root.host("good.mp3"));
    // A third of the bytes: the span over the full length then reaches past the end.
    std::vector<uint8_t> truncated(good.begin(), good.begin() + static_cast<long>(good.size() / 3));
    fixtures::write_bytes(root.host("truncated.mp3"), truncated);
    std::vector<uint8_t> holed = good;
    // 40000 bytes in the middle are overwritten; the file keeps its length, so the span still fits
    // in it.
    std::fill(holed.begin() + 50000, holed.begin() + 90000, 0xFF);
    fixtures::write_bytes(root.host("holed.mp3"), holed);

    struct Case {
        const char* name;
        ConversionResult result;
    } cases[] = {
        // The span reaches beyond what a truncated file holds: no ringtone of a part of it.
        {"truncated.mp3", ConversionResult::read_failed},
        {"holed.mp3", ConversionResult::done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SpanConverter converter(fixtures::device_path(c.name), fixtures::device_path("out.mp3"));
        ASSERT_TRUE(converter.has_source());
        // The span covers the intact file's length, given as its byte count, for both broken
        // copies.
        converter.set_span(0, static_cast<int>(good.size()));
        auto began = std::chrono::steady_clock::now();
        EXPECT_EQ(converter.convert(), c.result);
        // A conversion that stops making progress shows up as a run longer than 30 s.
        EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(30));
        fixtures::DecodedAudio decoded = fixtures::decode_audio(root.host("out.mp3"));
        // Only a finished run leaves a decodable file; after read_failed there must be none.
        EXPECT_EQ(decoded.ok, c.result == ConversionResult::done);
        if (decoded.ok) {
            EXPECT_EQ(decoded.channels, 1);
        }
    }
}

namespace {

// A reader counting its positions in sample frames (as the Vorbis and Musepack readers do):
// 16-bit mono at 8000 Hz, a 500 Hz tone at a fixed level, 1000 frames per read.
class FrameCountingReader : public audio::FileReader {
public:
    FrameCountingReader(int frames, double level) : frames_(frames), level_(level) {}
    void read(audio::AudioBlock& out, int) override {
        out = audio::AudioBlock();
        // At most 1000 frames a read, and nothing once the position reaches the end.
        int count = std::min(1000, frames_ - position_);
        if (count <= 0) {
            return;
        }
        // Two bytes for each mono 16-bit frame.
        out.buffer = skinner::SharedBuffer(static_cast<uint32_t>(count * 2));
        for (int i = 0; i < count; ++i) {
            // The phase comes from the absolute frame number, so blocks join without a break and a
            // seek back gives the same samples again.
            double v = level_ * 32767 * std::sin(2 * M_PI * 500.0 * (position_ + i) / 8000.0);
            audio::write_s16(out.buffer.data() + 2 * i, static_cast<int16_t>(v));
        }
        out.channels = 1;
        out.bits = 16;
        out.sample_rate = 8000;
        position_ += count;
    }
    bool is_open() override { return true; }
    bool at_end() override { return position_ >= frames_; }
    int get_channels() override { return 1; }
    int get_bits() override { return 16; }
    int get_sample_rate() override { return 8000; }
    int get_bitrate() override { return bitrate_; }
    // Positions are frames, so 2.0 s is 16000.
    int seconds_to_position(double s) override { return static_cast<int>(s * 8000); }
    double position_to_seconds(int p) override { return p / 8000.0; }
    int get_length() override { return frames_; }
    int get_position() override { return position_; }
    // A seek outside the file lands at its start or end.
    void seek(int p) override { position_ = std::clamp(p, 0, frames_); }
    bool push_time_span(double) override { return false; }
    // Reads and pushes whole blocks until at least count frames have moved, so it can move up to
    // 999 frames more than asked; it fails if the reader runs out first.
    bool push_units(int count) override {
        int start = position_;
        while (position_ - start < count) {
            audio::AudioBlock block;
            read(block, 0);
            if (block.empty()) {
                return false;
            }
            push(block);
        }
        return true;
    }
    // Public so frame_counted can set it; 0 leaves the size estimate without a rate.
    int bitrate_ = 128000;

private:
    int frames_;
    double level_;
    int position_ = 0;
};

// The name and label present the reader as a Vorbis file; the format takes ownership of the
// reader.
std::unique_ptr<audio::AudioFormat> frame_counted(int frames, double level, int bitrate = 128000) {
    auto reader = std::make_unique<FrameCountingReader>(frames, level);
    reader->bitrate_ = bitrate;
    return std::make_unique<audio::AudioFormat>(std::move(reader), u"\\tone.ogg", u"Vorbis");
}

}  // namespace

TEST(SpanConverter, SpansAndSpaceGoThroughTheReadersOwnUnits) {
    fixtures::DeviceRoot root;
    SpanConverter converter(frame_counted(8000 * 10, 0.25), fixtures::device_path("ring.mp3"));
    ASSERT_TRUE(converter.has_source());
    // An 8000 Hz source gets 32000, as the 22050 Hz row above does.
    EXPECT_EQ(converter.get_output_bitrate(), 32000);  // 8000 Hz
    converter.set_span_seconds(2.0, 7.0);
    // 2.0 s × 8000 = 16000 and 7.0 s × 8000 = 56000, in the reader's frame units, not bytes.
    EXPECT_EQ(converter.get_start(), 16000);
    EXPECT_EQ(converter.get_finish(), 56000);
    EXPECT_TRUE(converter.has_enough_space());
    ASSERT_EQ(converter.convert(), ConversionResult::done);
    // 5 s are 40000 frames; the tolerance is one 1000-frame read.
    EXPECT_NEAR(converter.get_frames_encoded(), 5 * 8000, 1000);
    expect_ringtone(root.host("ring.mp3"), 32, 5.0, 0.75, 0.04);

    // Five seconds at 32 kbit/s, although the span covers 40000 units.
    EXPECT_DOUBLE_EQ(converter.get_estimated_size(), 5 * 32000 / 8.0);

    // A reader reporting a bit rate of 0 leaves no rate to estimate from.
    SpanConverter no_rate(frame_counted(8000, 0.25, 0), fixtures::device_path("x.mp3"));
    no_rate.set_span(0, 8000);
    EXPECT_FALSE(no_rate.has_enough_space());  // the estimate is then unbounded
    EXPECT_TRUE(std::isinf(no_rate.get_estimated_size()));
}

namespace {

// A reader whose pushes report success and move nothing (as a header with a frame larger
// than a push step once made the PCM reader do); it ends itself after many calls, so a loop
// that does not stop shows up as a count instead of a hang.
class StuckReader : public FrameCountingReader {
public:
    StuckReader() : FrameCountingReader(8000, 0.25) {}
    // Ends only after 1000 pushes, whatever its position.
    bool at_end() override { return calls >= 1000; }
    // Claims success but never reads, so the position stays where it was.
    bool push_units(int) override {
        ++calls;
        return true;
    }
    int calls = 0;
};

}  // namespace

TEST(SpanConverter, PushesThatMoveNothingEndTheSpan) {
    fixtures::DeviceRoot root;
    {
        auto reader = std::make_unique<StuckReader>();
        StuckReader* stuck = reader.get();
        SpanConverter converter(std::make_unique<audio::AudioFormat>(std::move(reader), u"\\s.ogg", u"Vorbis"),
                                fixtures::device_path("stuck.mp3"));
        converter.set_span(0, 8000);
        EXPECT_EQ(converter.convert(), ConversionResult::no_audio);
        // A converter that kept pushing while success was reported would reach 1000 calls, where
        // at_end stops it.
        EXPECT_EQ(stuck->calls, 2);  // one step in each pass
        EXPECT_FALSE(fixtures::file_exists(root.host("stuck.mp3")));
    }
    // A finish that is not on a frame: the last two bytes are less than the reader can move.
    std::vector<uint8_t> data(4000 * 4);
    for (size_t i = 0; i < data.size(); i += 2) {
        audio::write_s16(data.data() + i, static_cast<int16_t>(8000 * std::sin(i * 0.01)));
    }
    fixtures::write_bytes(root.host("pcm.wav"),
                          fixtures::riff_wave({{"fmt ", fixtures::fmt_common(1, 2, 8000, 4, 16).b}, {"data", data}}));
    SpanConverter converter(fixtures::device_path("pcm.wav"), fixtures::device_path("pcm.mp3"));
    ASSERT_TRUE(converter.has_source());
    // Units here are bytes: 2000 frames × 4 = 8000, plus 2 bytes that are half a frame. Exactly
    // 2000 frames come out, and the half frame neither adds one nor stalls the pass.
    converter.set_span(0, 2000 * 4 + 2);
    EXPECT_EQ(converter.convert(), ConversionResult::done);
    EXPECT_EQ(converter.get_frames_encoded(), 2000);
}

namespace {

// A reader whose position falls back once it has passed a frame, as a library's may when it
// finds its place again after a damaged page: it hands out more audio than its positions say.
class LaggingReader : public FrameCountingReader {
public:
    // Past lag_after frames the reported position is lag frames behind the audio actually handed
    // out.
    LaggingReader(int frames, int lag_after, int lag) : FrameCountingReader(frames, 0.25), lag_after_(lag_after), lag_(lag) {}
    int get_position() override {
        const int p = FrameCountingReader::get_position();
        // With lag 7000, after 13000 frames read the position reads 6000.
        return p > lag_after_ ? p - lag_ : p;
    }

private:
    int lag_after_;
    int lag_;
};

}  // namespace

TEST(SpanConverter, OutputIsNeverLongerThanTheSpanWhateverThePositionsSay) {
    fixtures::DeviceRoot root;
    for (const int lag : {0, 1500, 7000}) {
        SCOPED_TRACE(lag);
        // The format owns the reader; the .ogg name and label only describe it.
        SpanConverter converter(std::make_unique<audio::AudioFormat>(std::make_unique<LaggingReader>(80000, 12000, lag),
                                                                     u"\\lag.ogg", u"Vorbis"),
                                fixtures::device_path("lag.mp3"));
        // Units are frames: 8000 to 24000 are 16000 frames, 2 s at 8000 Hz. Exactly 16000 are
        // encoded for every lag, though a lagging position would let more audio through before it
        // reaches the finish.
        converter.set_span(8000, 24000);
        ASSERT_EQ(converter.convert(), ConversionResult::done);
        EXPECT_EQ(converter.get_frames_encoded(), 16000);
        expect_ringtone(root.host("lag.mp3"), 32, 2.0, 0.75, 0.04);
    }
}

namespace {

// Counts its positions in blocks of 1000 frames (8 to a second here), units far longer than a
// byte, and notes every step it is asked for.
class BlockCountingReader : public FrameCountingReader {
public:
    // 100 blocks are 100000 frames, 12.5 s at 8000 Hz.
    explicit BlockCountingReader(int blocks) : FrameCountingReader(blocks * 1000, 0.25) {}
    int seconds_to_position(double s) override { return static_cast<int>(s * 8); }
    double position_to_seconds(int p) override { return p / 8.0; }
    int get_length() override { return FrameCountingReader::get_length() / 1000; }
    int get_position() override { return FrameCountingReader::get_position() / 1000; }
    void seek(int p) override { FrameCountingReader::seek(p * 1000); }
    // Records the step in blocks before moving that many thousand frames.
    bool push_units(int count) override {
        steps.push_back(count);
        return FrameCountingReader::push_units(count * 1000);
    }
    std::vector<int> steps;
};

}  // namespace

TEST(SpanConverter, StepsHoldAQuarterOfASecondAtMostWhateverTheUnits) {
    fixtures::DeviceRoot root;
    auto reader = std::make_unique<BlockCountingReader>(100);
    BlockCountingReader* blocks = reader.get();
    SpanConverter converter(std::make_unique<audio::AudioFormat>(std::move(reader), u"\\b.wav", u"ADPCM"),
                            fixtures::device_path("blocks.mp3"));
    // Blocks 10 to 30: 20 blocks, 2.5 s.
    converter.set_span(10, 30);
    EXPECT_EQ(converter.convert(), ConversionResult::done);
    // Two blocks a step (a quarter of a second), ten steps in each pass; 5000 blocks would be
    // ten minutes.
    EXPECT_EQ(blocks->steps, std::vector<int>(20, 2));
}

namespace {

// Everything pushed into it, as it came.
class SampleCollector : public audio::DataSink {
public:
    std::vector<uint8_t> bytes;
    void on_data(const audio::AudioBlock& block) override {
        bytes.insert(bytes.end(), block.const_data(), block.const_data() + block.length());
    }
};

// Counts samples at or beyond ±32767, the ones at the edge of the 16-bit range that a raised span
// must never reach.
int full_scale_samples(const fixtures::DecodedAudio& decoded) {
    return static_cast<int>(std::count_if(decoded.samples.begin(), decoded.samples.end(),
                                          [](int16_t s) { return s >= 32767 || s <= -32767; }));
}

}  // namespace

TEST(SpanConverter, BothPassesOfASpanDecodeTheSameSamplesInEveryFormat) {
    for (const char* tool : {"sox", "ffmpeg", "oggenc", "mpcenc", "lame"}) {
        if (!fixtures::have_program(tool)) GTEST_SKIP() << "needs " << tool;
    }
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_other_format_files(root, 4.0));
    ASSERT_TRUE(fixtures::run_in(root, "ffmpeg -loglevel error -y -i src8k.wav -c:a gsm_ms -ar 8000 -ac 1 gsm_ff.wav && "
                                       "ffmpeg -loglevel error -y -i src8k.wav -c:a adpcm_ms adpcm_ff.wav"));
    ASSERT_TRUE(fixtures::make_mp3(root.host("s.mp3"), {{4.0, 44100, 2, 16, 300, 900, 0.5}, 128}));
    std::vector<std::string> files(std::begin(fixtures::kOtherFormatFiles), std::end(fixtures::kOtherFormatFiles));
    files.insert(files.end(), {"gsm_ff.wav", "adpcm_ff.wav", "s.mp3"});
    for (const std::string& name : files) {
        for (const double start : {0.0, 1.3}) {
            SCOPED_TRACE(name + " from " + std::to_string(start));
            // The raw pointer is kept before the converter takes ownership, to reach the format's
            // source and reset it between passes.
            std::unique_ptr<audio::AudioFormat> opened = audio::AudioFormat::create_for_file(fixtures::device_path(name));
            ASSERT_NE(opened, nullptr);
            audio::AudioFormat* format = opened.get();
            SpanConverter converter(std::move(opened), fixtures::device_path("unused.mp3"));
            converter.set_span_seconds(start, start + 1.5);
            // As the converter goes over a span: seek to its start, drop decoder state, push.
            std::vector<uint8_t> passes[2];
            for (std::vector<uint8_t>& pass : passes) {
                SampleCollector collector;
                // The collector is cut off again after each pass, before it goes out of scope.
                format->get_source()->connect(&collector);
                converter.reader()->seek(converter.get_start());
                format->reset();
                EXPECT_TRUE(converter.push_selection());
                format->get_source()->connect(nullptr);
                pass = std::move(collector.bytes);
            }
            // More than 2000 bytes, i.e. over 1000 16-bit samples, so an empty pass cannot pass as
            // a match.
            ASSERT_GT(passes[0].size(), 2000u);
            ASSERT_EQ(passes[0].size(), passes[1].size());
            fixtures::SampleDiff diff =
                fixtures::compare_samples(fixtures::samples_of(passes[0]), fixtures::samples_of(passes[1]));
            // Both passes must be identical sample for sample; state carried over from the first
            // pass would show as a difference.
            EXPECT_EQ(diff.max_abs, 0);
        }
    }
}

TEST(SpanConverter, ACodedWaveSpanIsRaisedWithoutClippingWhereverItStarts) {
    for (const char* tool : {"sox", "ffmpeg"}) {
        if (!fixtures::have_program(tool)) GTEST_SKIP() << "needs " << tool;
    }
    fixtures::DeviceRoot root;
    // A plain sine at 0.3 of full scale, coded as another program codes it.
    ASSERT_TRUE(fixtures::make_wav(root.host("sine.wav"), {3.0, 8000, 1, 16, 440, 0, 0.3}));
    ASSERT_TRUE(fixtures::run_in(root, "ffmpeg -loglevel error -y -i sine.wav -c:a gsm_ms -ar 8000 -ac 1 gsm.wav && "
                                       "ffmpeg -loglevel error -y -i sine.wav -c:a adpcm_ms adpcm.wav"));
    struct Case {
        const char* name;
        double start, finish;
    } cases[] = {
        {"gsm.wav", 0.0, 1.0}, {"gsm.wav", 0.04, 1.04}, {"gsm.wav", 1.0, 2.5},
        {"adpcm.wav", 0.0, 1.0}, {"adpcm.wav", 0.04, 1.04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " from " + std::to_string(c.start));
        SpanConverter converter(fixtures::device_path(c.name), fixtures::device_path("ring.mp3"));
        converter.set_span_seconds(c.start, c.finish);
        ASSERT_EQ(converter.convert(), ConversionResult::done);
        fixtures::DecodedAudio decoded = fixtures::decode_audio(root.host("ring.mp3"));
        ASSERT_TRUE(decoded.ok);
        EXPECT_EQ(full_scale_samples(decoded), 0);
        // Raised to 0.75 without reaching full scale: a peak of 0.70 to 0.76 and no sample at
        // ±32767.
        EXPECT_GE(decoded.peak(), 0.70);
        EXPECT_LE(decoded.peak(), 0.76);
    }
}

TEST(SpanConverter, TheRingtonePlaysExactlyTheSpanAtEveryRate) {
    for (const char* tool : {"sox", "ffmpeg", "ffprobe"}) {
        if (!fixtures::have_program(tool)) GTEST_SKIP() << "needs " << tool;
    }
    fixtures::DeviceRoot root;
    constexpr double kMark = 0.5;
    for (const int rate : {8000, 11025, 22050, 44100, 48000}) {
        // A sweep, so that only one place of the source matches the ringtone's start; and a
        // plain sine, whose ringtones of a few frames another program's probe took for no MP3.
        const std::string sweep = "sweep" + std::to_string(rate) + ".wav";
        const std::string sine = "sine" + std::to_string(rate) + ".wav";
        ASSERT_TRUE(fixtures::make_wav(root.host(sweep), {2.0, rate, 1, 16, 300, 3000, 0.3}));
        ASSERT_TRUE(fixtures::make_wav(root.host(sine), {2.0, rate, 1, 16, 440, 0, 0.3}));
        const std::vector<float> heard = fixtures::decode_mono(root.host(sweep), rate);
        struct Span {
            const std::string& source;
            double seconds;
        } spans[] = {{sweep, 1.01}, {sweep, 0.1}, {sine, 0.01}, {sine, 0.02}, {sine, 0.05}};
        for (const auto& [source, seconds] : spans) {
            SCOPED_TRACE(source + ", " + std::to_string(seconds) + " s");
            SpanConverter converter(fixtures::device_path(source), fixtures::device_path("ring.mp3"));
            converter.set_span_seconds(kMark, kMark + seconds);
            ASSERT_EQ(converter.convert(), ConversionResult::done);
            const double span = static_cast<double>(converter.get_frames_encoded()) / rate;
            // Within one sample of the asked length at every rate.
            EXPECT_NEAR(span, seconds, 1.0 / rate);

            fixtures::ProbedAudio probed = fixtures::probe_audio(root.host("ring.mp3"));
            EXPECT_TRUE(probed.ok);
            EXPECT_EQ(probed.codec, "mp3");
            // A decoder that honours the encoder's information plays the span and nothing more.
            fixtures::DecodedAudio decoded = fixtures::decode_audio(root.host("ring.mp3"));
            EXPECT_TRUE(decoded.ok);
            if (decoded.ok) {
                EXPECT_NEAR(static_cast<double>(decoded.frames()) / decoded.sample_rate, span, 0.002);
            }
            if (seconds > 1) {
                // From the mark on, not some way after it.
                const std::vector<float> ring = fixtures::decode_mono(root.host("ring.mp3"), rate);
                // The first fifth of a second of the ringtone is searched for in the decoded
                // sweep, where only one place matches it.
                const std::vector<float> opening(ring.begin(), ring.begin() + rate / 5);
                const long found = fixtures::find_audio(heard, opening, 0, rate);
                EXPECT_NEAR(static_cast<double>(found) / rate, kMark, 0.002);
            }

            // The program's own reader times it alike, and plays the frames the information frame
            // counts, not that frame itself.
            const std::vector<uint8_t> bytes = fixtures::read_bytes(root.host("ring.mp3"));
            audio::Mp3FrameInfo first;
            audio::Mp3InfoHeader info;
            ASSERT_TRUE(bytes.size() > 4 && audio::parse_mp3_frame_header(bytes.data(), first));
            const bool described = audio::parse_mp3_info_header(bytes, first, info);
            EXPECT_TRUE(described);
            if (described) {
                // Frames times samples per frame, less the encoder delay and the padding, must
                // equal the span in samples, e.g. 4410 for 0.1 s at 44100 Hz.
                EXPECT_EQ(static_cast<int64_t>(info.frames) * first.samples_per_frame - info.encoder_delay - info.padding,
                          std::llround(span * first.sample_rate));
            }
            std::unique_ptr<audio::AudioFormat> ringtone =
                audio::AudioFormat::create_for_file(fixtures::device_path("ring.mp3"));
            ASSERT_NE(ringtone, nullptr);
            audio::AudioReader* reader = ringtone->get_reader();
            // The reader's length in its own units, turned into seconds, is the span.
            EXPECT_NEAR(reader->position_to_seconds(reader->get_length()), span, 0.002);
            fixtures::Pulled pulled = fixtures::pull_all(*ringtone->get_source(), 4096);
            ASSERT_TRUE(pulled.ended);
            if (described) {
                // Mono 16-bit, so bytes / 2 are samples: every counted frame in full, delay and
                // padding included, and none from the information frame.
                EXPECT_EQ(pulled.bytes.size() / 2, static_cast<size_t>(info.frames) * first.samples_per_frame);
            }
        }
    }
}

// MS ADPCM and GSM files code whole blocks of samples (2036 of them in ffmpeg's 8 kHz MS ADPCM,
// 500 in sox's, 1012 in sox's at 22.05 kHz, 320 in GSM); a span is cut to its samples wherever
// it falls among them, and begins where it was marked.
TEST(SpanConverter, CodedWaveSpansAreExactToTheSample) {
    for (const char* tool : {"sox", "ffmpeg"}) {
        if (!fixtures::have_program(tool)) GTEST_SKIP() << "needs " << tool;
    }
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_wav(root.host("src8k.wav"), {3.0, 8000, 1, 16, 300, 3000, 0.5}));
    ASSERT_TRUE(fixtures::make_wav(root.host("src22k.wav"), {3.0, 22050, 2, 16, 300, 3000, 0.5}));
    ASSERT_TRUE(fixtures::run_in(root, "ffmpeg -loglevel error -y -i src8k.wav -c:a adpcm_ms adpcm_ff.wav && "
                                       "sox src8k.wav -e ms-adpcm adpcm_sox.wav && sox src22k.wav -e ms-adpcm adpcm_sox22.wav && "
                                       "sox src8k.wav -e gsm-full-rate gsm_sox.wav"));
    struct Span {
        double start, finish;
    } spans[] = {{0, 0.5}, {0, 1.64}, {0.3, 0.8}, {0.77, 2.41}};
    for (const char* name : {"adpcm_ff.wav", "adpcm_sox.wav", "adpcm_sox22.wav", "gsm_sox.wav"}) {
        // Only the sox file made from the 22050 Hz source has that rate; the others are at 8000
        // Hz.
        const int rate = std::string(name) == "adpcm_sox22.wav" ? 22050 : 8000;
        const std::vector<float> source = fixtures::decode_mono(root.host(name), rate);
        for (const Span& span : spans) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(span.start) + " to " + std::to_string(span.finish));
            SpanConverter converter(fixtures::device_path(name), fixtures::device_path("ring.mp3"));
            converter.set_span_seconds(span.start, span.finish);
            ASSERT_EQ(converter.convert(), ConversionResult::done);
            const double asked = span.finish - span.start;
            // Within one sample of the asked length, both as counted and as another decoder plays
            // it.
            EXPECT_NEAR(static_cast<double>(converter.get_frames_encoded()) / rate, asked, 1.0 / rate);
            fixtures::DecodedAudio decoded = fixtures::decode_audio(root.host("ring.mp3"));
            ASSERT_TRUE(decoded.ok);
            EXPECT_NEAR(static_cast<double>(decoded.frames()) / decoded.sample_rate, asked, 1.0 / rate);
            // Where its first fifth of a second lies in the source.
            const std::vector<float> ring = fixtures::decode_mono(root.host("ring.mp3"), rate);
            ASSERT_GT(ring.size(), static_cast<size_t>(rate / 5));
            const std::vector<float> opening(ring.begin(), ring.begin() + rate / 5);
            // The opening is searched for in the first 3 s of the decoded source and must sit at
            // the span's start within 2 ms.
            const long found = fixtures::find_audio(source, opening, 0, 3 * rate);
            EXPECT_NEAR(static_cast<double>(found) / rate, span.start, 0.002);
        }
    }
}

// A file whose samples fill less than one coded block is as long as its samples, and converts
// whole.
TEST(SpanConverter, CodedWaveFilesShorterThanABlockKeepTheirSamples) {
    if (!fixtures::have_program("sox")) GTEST_SKIP() << "needs sox";
    fixtures::DeviceRoot root;
    struct Case {
        const char* name;
        const char* encoding;
        int samples;  // fewer than a block's 500 (MS ADPCM) or 320 (GSM)
    } cases[] = {{"short_adpcm.wav", "ms-adpcm", 400}, {"short_gsm.wav", "gsm-full-rate", 240}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A length of samples / 8000 seconds: 400 samples are 0.05 s.
        ASSERT_TRUE(fixtures::make_wav(root.host("short.wav"), {c.samples / 8000.0, 8000, 1, 16, 440, 0, 0.5}));
        ASSERT_TRUE(fixtures::run_in(root, std::string("sox short.wav -e ") + c.encoding + " " + c.name));
        std::unique_ptr<audio::AudioFormat> format = audio::AudioFormat::create_for_file(fixtures::device_path(c.name));
        ASSERT_NE(format, nullptr);
        // The reported length is the samples' own, not that of a whole block.
        EXPECT_DOUBLE_EQ(format->get_reader()->get_duration(), c.samples / 8000.0);
        EXPECT_EQ(fixtures::pull_all(*format->get_source(), 4096).bytes.size(), static_cast<size_t>(c.samples) * 2);

        SpanConverter converter(std::move(format), fixtures::device_path("ring.mp3"));
        // The span is the reader's whole length, whatever its units.
        converter.set_span(0, converter.reader()->get_length());
        ASSERT_EQ(converter.convert(), ConversionResult::done);
        EXPECT_EQ(converter.get_frames_encoded(), c.samples);
    }
}

// The source was made shorter after the span was marked: the span's end is no longer in it,
// and what is left of the span is no ringtone. An earlier ringtone of the name stays.
TEST(SpanConverter, ASpanPastTheEndOfAShortenedSourceFails) {
    for (const char* tool : {"sox", "lame", "oggenc", "mpcenc"}) {
        if (!fixtures::have_program(tool)) GTEST_SKIP() << "needs " << tool;
    }
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_wav(root.host("long.wav"), {14.0, 44100, 2, 16, 300, 900, 0.5}));
    ASSERT_TRUE(fixtures::make_wav(root.host("short.wav"), {2.1, 44100, 2, 16, 300, 900, 0.5}));
    std::filesystem::create_directories(root.host("Rings"));
    struct Case {
        const char* name;
        const char* make;  // from in.wav to the name
        bool truncate;     // shortened by cutting its bytes, not by writing it anew
    } cases[] = {
        {"pcm.wav", "cp in.wav pcm.wav", false},
        {"pcm.wav", "cp in.wav pcm.wav", true},
        {"adpcm.wav", "sox in.wav -e ms-adpcm adpcm.wav", false},
        {"adpcm.wav", "sox in.wav -e ms-adpcm adpcm.wav", true},
        {"gsm.wav", "sox in.wav -r 8000 -c 1 -e gsm-full-rate gsm.wav", false},
        {"tone.mp3", "lame --quiet -b 128 in.wav tone.mp3", false},
        {"tone.mp3", "lame --quiet -b 128 in.wav tone.mp3", true},
        {"v.ogg", "oggenc -Q -o v.ogg in.wav", false},
        {"m.mpc", "mpcenc --silent --overwrite in.wav m.mpc", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.truncate ? " cut" : " written anew"));
        // The 14 s source is coded into the case's format first.
        ASSERT_TRUE(fixtures::run_in(root, std::string("cp long.wav in.wav && ") + c.make));
        int start = 0, finish = 0;
        {
            SpanConverter marked(fixtures::device_path(c.name), fixtures::device_path("unused.mp3"));
            ASSERT_TRUE(marked.has_source());
            // The span is marked on the long file and its positions kept for use after the source
            // shrinks.
            marked.set_span_seconds(0.0, 13.9);
            start = marked.get_start();
            finish = marked.get_finish();
        }
        if (c.truncate) {
            const std::vector<uint8_t> bytes = fixtures::read_bytes(root.host(c.name));
            // 3/20 of the bytes, about 2.1 s of a 14 s file, as long as short.wav.
            fixtures::write_bytes(root.host(c.name), std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() * 3 / 20));
        } else {
            ASSERT_TRUE(fixtures::run_in(root, std::string("cp short.wav in.wav && ") + c.make));
        }
        fixtures::write_file(root.host("Rings/ring.mp3"), "old ringtone");
        SpanConverter converter(fixtures::device_path(c.name), fixtures::device_path("Rings\\ring.mp3"));
        ASSERT_TRUE(converter.has_source());
        converter.set_span(start, finish);
        // The finish at 13.9 s is no longer in the file, so reading fails rather than converting
        // what is left.
        EXPECT_EQ(converter.convert(), ConversionResult::read_failed);
        EXPECT_TRUE(fixtures::read_file(root.host("Rings/ring.mp3")) == "old ringtone") << "the old ringtone kept";
        // Nothing was added to the folder beside the kept ringtone.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root.host("Rings")), {}), 1) << "no other file";
    }
}
