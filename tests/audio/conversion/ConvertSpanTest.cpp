// The convert-span driver: its output line, its failures, and the comparison run.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <regex>
#include <string>

#include "tests/audio/support/WaveBytes.h"
#include "tests/fixtures/AudioFixtures.h"

namespace {

// The driver is run as its own process through the shell, from the binary directory fixed at build
// time; every test here reaches it only through run.
const std::string kProgram = std::string(VANTREL_TEST_BINARY_DIR) + "/bench/convert-span/convert-span";

// One finished run: the exit status and everything the driver wrote to stdout and to stderr, read
// back from files after it ended.
struct Outcome {
    int status;
    std::string out;
    std::string err;
};

// Arguments go into the shell command as they are, so callers put single quotes around each path
// themselves. Each run overwrites stdout.txt and stderr.txt in the root, so an Outcome must be
// taken before the next run.
Outcome run(const fixtures::DeviceRoot& root, const std::string& arguments) {
    std::string out = root.host("stdout.txt");
    std::string err = root.host("stderr.txt");
    // A time limit, so that a run that hangs fails rather than holding the suite.
    int status = fixtures::run_command(root.environment() + " timeout 600 " + kProgram + " " + arguments + " >'" + out + "' 2>'" +
                                       err + "'");
    return {status, fixtures::read_file(out), fixtures::read_file(err)};
}

}  // namespace

TEST(ConvertSpan, ConvertsSpanAndPrintsOneLine) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("in.mp3"), {.tone = {.seconds = 8.0, .channels = 2, .amplitude = 0.25}}));
    // The span is given in seconds, 2 to 6, so 4 s of the 8 s stereo tone are converted.
    Outcome result = run(root, "'" + root.host("in.mp3") + "' '" + root.host("out.mp3") + "' 2 6");
    ASSERT_EQ(result.status, 0) << result.err;
    std::smatch match;
    ASSERT_TRUE(std::regex_match(result.out, match,
                                 std::regex(R"(seconds=[0-9.]+ frames=([0-9]+) peak=([0-9.]+) kbps=64\n)")))
        << result.out;
    // From the asked start (to the few samples a byte stands for), to the end of the frame the
    // finish lies in.
    EXPECT_GE(std::stod(match[1]), 4.0 * 44100 - 4);
    // 4 s at 44100 Hz are 176400 frames; the count may be 4 below that and up to one 1152-sample
    // MP3 frame above it.
    EXPECT_LT(std::stod(match[1]), 4.0 * 44100 + 1152);
    // The printed peak is the source's, near the tone's 0.25 amplitude, not the raised level of
    // the output.
    EXPECT_NEAR(std::stod(match[2]), 0.25, 0.03);
    fixtures::DecodedAudio decoded = fixtures::decode_audio(root.host("out.mp3"));
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.channels, 1);
    // What was encoded and no more: a decoder trims the encoder's delay and padding.
    EXPECT_NEAR(static_cast<double>(decoded.frames()), std::stod(match[1]), 2);
    // The output is raised to three quarters of full scale, whatever the source's level.
    EXPECT_NEAR(decoded.peak(), 0.75, 0.04);
}

TEST(ConvertSpan, FailuresLeaveNoOutput) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("in.mp3"), {.tone = {.seconds = 3.0}}));
    fixtures::write_file(root.host("notes.txt"), "plain words, no audio at all\n");
    // Three samples a second: the encoder cannot take it, so the input is refused.
    fixtures::write_bytes(root.host("crawl.wav"), fixtures::riff_wave({{"fmt ", fixtures::fmt_common(1, 1, 3, 2, 16).b},
                                                                        {"data", std::vector<uint8_t>(120, 0x40)}}));
    // A named pipe in place of an input file; the 600 s limit in run turns a driver that blocks
    // opening it into a failure instead of a stalled suite.
    ASSERT_EQ(mkfifo(root.host("pipe.mp3").c_str(), 0666), 0);
    const std::string in = "'" + root.host("in.mp3") + "' ";
    const std::string out = "'" + root.host("out.mp3") + "' ";
    struct Case {
        const char* what;
        std::string arguments;
        // The default empty text is found at offset 0 of any message, so a case without one only
        // needs some message on stderr.
        const char* says = "";
    } cases[] = {
        {"missing input", "'" + root.host("missing.mp3") + "' " + out + "0 1"},
        {"a FIFO", "'" + root.host("pipe.mp3") + "' " + out + "0 1", "is not a regular file"},
        {"not audio", "'" + root.host("notes.txt") + "' " + out + "0 1"},
        {"span beyond the end", in + out + "2 9"},
        {"start beyond the end", in + out + "5 6"},
        {"finish before start", in + out + "2 1"},
        {"negative start", in + out + "-1 1"},
        {"not a number", in + out + "zero 1"},
        {"rate the encoder cannot take", "'" + root.host("crawl.wav") + "' " + out + "0 10", "unsupported input"},
        {"unwritable output", in + "'" + root.host("no/such/dir/out.mp3") + "' 0 1"},
        {"too few arguments", in + out},
    };
    for (const Case& c : cases) {
        Outcome result = run(root, c.arguments);
        EXPECT_NE(result.status, 0) << c.what;
        EXPECT_TRUE(result.out.empty()) << c.what;
        EXPECT_FALSE(result.err.empty()) << c.what;
        // Exactly one line: the first newline is the last character. An empty stderr would also
        // pass this check (npos equals size() - 1 when the size is 0), which is why the line
        // before checks for text.
        EXPECT_EQ(result.err.find('\n'), result.err.size() - 1) << c.what << ": " << result.err;
        EXPECT_NE(result.err.find(c.says), std::string::npos) << c.what << ": " << result.err;
        // No case may create out.mp3, not even the one that writes to another name.
        EXPECT_FALSE(fixtures::file_exists(root.host("out.mp3"))) << c.what;
    }
}

// Names from other systems' disks: the input read and the output replaced are the files the
// command line names, byte for byte, beside files whose names differ in those bytes alone.
TEST(ConvertSpan, NamesInAnyBytesAreReadAndReplacedAsGiven) {
    // Each row pairs names that differ in one byte only, and the second row swaps the bytes, so
    // reading or writing the neighbour's name shows up in either case.
    struct Case {
        const char* in;
        const char* in_beside;
        const char* out;
        const char* out_beside;
    } cases[] = {
        {"in\xE9.mp3", "in\xFF.mp3", "out\xFF.mp3", "out\xE9.mp3"},
        {"in\xFF.mp3", "in\xE9.mp3", "out\xE9.mp3", "out\xFF.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        // A fresh root for each row, so the swapped names of the second row meet none of the first
        // row's files.
        fixtures::DeviceRoot root;
        ASSERT_TRUE(fixtures::make_mp3(root.host(c.in), {.tone = {.seconds = 3.0}}));
        fixtures::write_file(root.host(c.in_beside), "not audio");
        // The target already holds text, so a decodable file there afterwards shows it was
        // replaced.
        fixtures::write_file(root.host(c.out), "old");
        fixtures::write_file(root.host(c.out_beside), "kept");
        std::string arguments = "'";
        arguments += root.host(c.in) + "' '" + root.host(c.out) + "' 0 2";
        Outcome result = run(root, arguments);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(fixtures::decode_audio(root.host(c.out)).ok);
        // The neighbours keep their contents: the driver neither wrote the output under the other
        // name nor took it as its input.
        EXPECT_EQ(fixtures::read_file(root.host(c.out_beside)), "kept");
        EXPECT_EQ(fixtures::read_file(root.host(c.in_beside)), "not audio");
    }
}

TEST(ConvertSpan, CompareRunsTheSameJobWithFfmpeg) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("long.mp3"),
                                   {.tone = {.seconds = 32.0, .channels = 2, .sweep_to = 3000, .amplitude = 0.3}}));
    // The comparison form takes only an input path and prints the timings of both conversions,
    // their ratio and the bit rate used.
    Outcome result = run(root, "--compare '" + root.host("long.mp3") + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(std::regex_match(result.out, std::regex(R"(ours=[0-9.]+ ffmpeg=[0-9.]+ ratio=[0-9.]+ kbps=64\n)")))
        << result.out;
}

TEST(ConvertSpan, CompareThroughTheConvertingFormAlsoTimesCancel) {
    fixtures::DeviceRoot root;
    ASSERT_TRUE(fixtures::make_mp3(root.host("long.mp3"),
                                   {.tone = {.seconds = 32.0, .channels = 2, .sweep_to = 3000, .amplitude = 0.3}}));
    Outcome result = run(root, "--compare-form '" + root.host("long.mp3") + "'");
    ASSERT_EQ(result.status, 0) << result.err;
    // The cancel check must report that a cancelled run left no file: the pattern takes only the
    // literal cancel_left_file=0.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("form=[0-9.]+ worker=[0-9.]+ ffmpeg=[0-9.]+ ratio=[0-9.]+ "
                                                        "worker_ratio=[0-9.]+ cancel_ms=[0-9.]+ cancel_left_file=0 kbps=64\n")))
        << result.out;
}
