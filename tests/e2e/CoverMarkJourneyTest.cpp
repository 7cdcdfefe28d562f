// Vantrel on an MP3 file with a large cover picture in front of its audio, and on WAVE files
// coded in blocks (MS ADPCM as ffmpeg writes it at 8 kHz, 2036 samples a block; GSM, 320): the
// start and the finish marked by key while the preview plays, both ends fine-tuned by three
// presses of the arrows, and the selection saved. The ringtone starts where the wav: device's
// recording says the start was heard as its key went down, plus the three steps, and ends where
// the finish was, less three steps.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/e2e/support/Journey.h"
#include "tests/fixtures/AudioFixtures.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kCompareRate = 8000;
// The recording's header.
constexpr uintmax_t kWaveHeader = 44;
// Three fine steps of a tenth of a second.
constexpr double kSteps = 0.3;

void wait(int milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

// A clip as the preview plays it: its 16-bit samples at its rate.
struct Clip {
    const char* name;  // in My Documents
    const char* make;  // from source.wav (30 s at 44.1 kHz stereo) in Temp to the clip
    int rate, channels;
    size_t cover = 0;  // bytes of a cover picture put in front of it
};

// Frames the wav: device has played so far.
long recorded_frames(const std::string& recording, const Clip& clip) {
    std::error_code error;
    const uintmax_t size = fs::file_size(recording, error);
    return error || size < kWaveHeader ? 0 : static_cast<long>((size - kWaveHeader) / (2u * clip.channels));
}

bool wait_for_frames(const std::string& recording, const Clip& clip, long frames, int timeout_ms) {
    return e2e::wait_until([&] { return recorded_frames(recording, clip) >= frames; }, timeout_ms);
}

// A file that exists and has stopped growing.
bool wait_for_written(const std::string& path, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    uintmax_t last = 0;
    int still = 0;
    while (Clock::now() < deadline) {
        std::error_code error;
        const uintmax_t size = fs::file_size(path, error);
        still = !error && size > 0 && size == last ? still + 1 : 0;
        if (still >= 10) return true;
        last = error ? 0 : size;
        wait(100);
    }
    return false;
}

// Enter pressed as a user does, held a moment; the frames heard as it went down (read just
// after it did) and, in before, just before.
long mark(e2e::Journey& journey, const Clip& clip, long& before) {
    before = recorded_frames(journey.recording(), clip);
    if (!journey.key_down("Return")) return -1;
    const long heard = recorded_frames(journey.recording(), clip);
    wait(150);
    return journey.key_up("Return") ? heard : -1;
}

// The source time at which the recording's last half second before frames ends.
double heard_until(const std::vector<float>& source, const std::vector<float>& recording, long frames, int rate) {
    const long end = static_cast<long>(static_cast<double>(frames) * kCompareRate / rate);
    const long first = end - kCompareRate / 2;
    if (first < 0 || end > static_cast<long>(recording.size())) return -1;
    const std::vector<float> needle(recording.begin() + first, recording.begin() + end);
    const long at = fixtures::find_audio(source, needle, 0, static_cast<long>(source.size()));
    return at < 0 ? -1 : static_cast<double>(at + kCompareRate / 2) / kCompareRate;
}

// The source time of the second of saved audio that begins offset seconds into it.
double source_time_of(const std::vector<float>& source, const std::vector<float>& saved, double offset) {
    const long first = std::lround(offset * kCompareRate);
    if (first < 0 || first + kCompareRate > static_cast<long>(saved.size())) return -1;
    const std::vector<float> needle(saved.begin() + first, saved.begin() + first + kCompareRate);
    const long at = fixtures::find_audio(source, needle, 0, static_cast<long>(source.size()));
    return at < 0 ? -1 : static_cast<double>(at) / kCompareRate;
}

void mark_fine_tune_and_save(const Clip& clip) {
    SCOPED_TRACE(clip.name);
    e2e::Journey journey("cover_mark");
    const fixtures::DeviceRoot& root = journey.root();
    fs::create_directories(root.host("My Documents"));
    fs::create_directories(root.host("Temp"));
    // A sweep with noise over it, so that where a moment of it lies is plain.
    const std::string temp = root.host("Temp");
    const std::string path = root.host("My Documents/" + std::string(clip.name));
    ASSERT_EQ(fixtures::run_command("cd " + fixtures::shell_quoted(temp) +
                                    " && sox -R -n -r 44100 -c 2 -b 16 source.wav synth 30 sine 200-3000 synth 30 "
                                    "pinknoise mix vol 0.5 && " + clip.make),
              0);
    std::vector<uint8_t> file = clip.cover > 0 ? fixtures::id3v2_cover_tag(clip.cover) : std::vector<uint8_t>{};
    const std::vector<uint8_t> audio = fixtures::read_bytes(temp + "/clip");
    file.insert(file.end(), audio.begin(), audio.end());
    fixtures::write_bytes(path, file);
    const int rate = clip.rate;

    ASSERT_TRUE(journey.start(e2e::installed_launch(root)));
    // My Documents, then the clip below the way up; its preview starts a second later.
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(wait_for_frames(journey.recording(), clip, 3 * rate, 60000)) << journey.program_output();
    long start_before = 0;
    const long start_heard = mark(journey, clip, start_before);
    ASSERT_GT(start_heard, 0);
    ASSERT_TRUE(wait_for_frames(journey.recording(), clip, start_heard + 6 * rate, 60000));
    long finish_before = 0;
    const long finish_heard = mark(journey, clip, finish_before);
    ASSERT_GT(finish_heard, 0);
    // The save panel; Fine-tune is the fourth of its controls, below the play switch, Save and
    // Assign.
    ASSERT_TRUE(journey.screen_matches("1-save-panel"));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journey.key("Down"));
    ASSERT_TRUE(journey.key("Return"));
    const e2e::Match loops{.ignore = {{0, 52, 480, 80}}};
    ASSERT_TRUE(journey.screen_matches("2-exact-start", loops));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journey.key("Right"));
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.screen_matches("3-exact-finish", loops));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(journey.key("Left"));
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.screen_matches("4-fine-tuned"));
    // Save, then the proposed name.
    ASSERT_TRUE(journey.key("Up"));
    ASSERT_TRUE(journey.key("Up"));
    ASSERT_TRUE(journey.key("Return"));
    ASSERT_TRUE(journey.key("Return"));
    const std::string title = fs::path(clip.name).stem().string();
    const std::string ringtone = root.host("Windows/Rings/" + title + "_001.mp3");
    ASSERT_TRUE(wait_for_written(ringtone, 180000)) << journey.program_output();

    const std::vector<float> source = fixtures::decode_mono(path, kCompareRate);
    const std::vector<float> heard = fixtures::decode_mono(journey.recording(), kCompareRate);
    const std::vector<float> saved = fixtures::decode_mono(ringtone, kCompareRate);
    ASSERT_FALSE(source.empty());
    ASSERT_FALSE(saved.empty());
    const double start = heard_until(source, heard, start_heard, rate);
    const double finish = heard_until(source, heard, finish_heard, rate);
    const double key_start = static_cast<double>(start_heard - start_before) / rate;
    const double key_finish = static_cast<double>(finish_heard - finish_before) / rate;
    // The ringtone's first and last seconds in the source (a decoder trims the encoder's delay
    // and padding).
    const double saved_seconds = static_cast<double>(saved.size()) / kCompareRate;
    const double saved_start = source_time_of(source, saved, 0.1) - 0.1;
    const double saved_end = source_time_of(source, saved, saved_seconds - 1.2) + 1.2;
    std::printf("%s: start heard at %.3f s (key down took %.0f ms), saved from %.3f s (%+.1f ms); finish heard at %.3f s "
                "(%.0f ms), saved to %.3f s (%+.1f ms)\n",
                clip.name, start, key_start * 1000, saved_start, (saved_start - start - kSteps) * 1000, finish,
                key_finish * 1000, saved_end, (saved_end - finish + kSteps) * 1000);
    // The program takes a mark as the key goes down, somewhere between what was heard just before
    // the key was sent and just after: each saved end lies in that stretch, 40 ms either side.
    const double start_earliest = heard_until(source, heard, start_before, rate);
    const double finish_earliest = heard_until(source, heard, finish_before, rate);
    ASSERT_GE(start_earliest, 0);
    ASSERT_GE(finish_earliest, 0);
    EXPECT_GE(saved_start, start_earliest + kSteps - 0.040);
    EXPECT_LE(saved_start, start + kSteps + 0.040);
    EXPECT_GE(saved_end, finish_earliest - kSteps - 0.040);
    EXPECT_LE(saved_end, finish - kSteps + 0.040);
}

}  // namespace

TEST(CoverMarkJourney, MarksByEarFineTunedAndSavedFromAnMp3BehindACover) {
    if (std::string missing = e2e::missing_tools({"sox", "lame", "ffmpeg"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    mark_fine_tune_and_save({"Cover.mp3", "lame --quiet -V 4 source.wav clip", 44100, 2, 300000});
}

TEST(CoverMarkJourney, MarksByEarFineTunedAndSavedFromWaveFilesCodedInBlocks) {
    if (std::string missing = e2e::missing_tools({"sox", "ffmpeg"}); !missing.empty()) {
        GTEST_SKIP() << "missing: " << missing;
    }
    const Clip clips[] = {
        {"Adpcm.wav", "ffmpeg -loglevel error -y -i source.wav -ar 8000 -ac 1 -c:a adpcm_ms -f wav clip", 8000, 1},
        {"Gsm.wav", "sox source.wav -r 8000 -c 1 -e gsm-full-rate -t wav clip", 8000, 1},
    };
    for (const Clip& clip : clips) mark_fine_tune_and_save(clip);
}
