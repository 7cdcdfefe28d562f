/*
 * Drives Vantrel for the end-to-end journeys. Journey starts one private Xvfb display, launches
 * the program on it through a shell command with an environment of its own, and finds the
 * program's window. It then sends keys, taps, drags and wheel notches with xdotool, and grabs the
 * window with ImageMagick's import to compare it with stored PNG references. The free functions
 * prepare the device root (an installed copy, readers for the settings and the logs, test clips)
 * and wrap common key sequences such as marking a clip, saving over a name and killing the program
 * while it writes. Input, screen and turn calls need a successful start first, because they use
 * the window id and the zoom that start records.
 */
#include "tests/e2e/support/Journey.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "tests/e2e/support/CloseRequest.h"
#include "tests/fixtures/AudioFixtures.h"
#include "tests/fixtures/TempDir.h"

namespace e2e {

namespace {

using fixtures::shell_quoted;
using Clock = std::chrono::steady_clock;

// Shared limit for Xvfb to report its display, for the window to appear and for a turn to show in
// the window's size.
constexpr int window_timeout_ms = 60000;

void pause(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// Only the exact value "1" switches screen_matches into storing new references.
bool updating_references() {
    const char* update = std::getenv("VANTREL_E2E_UPDATE");
    return update && std::string(update) == "1";
}

// References are kept under the source tree, one folder per journey, so that they can be
// committed; the screens actually taken go to the build tree.
std::string reference_path(const std::string& journey, const std::string& shot) {
    return std::string(VANTREL_TEST_SOURCE_DIR) + "/tests/e2e/references/" + journey + "/" + shot + ".png";
}

// A binary PPM ("P6 width height 255", then the pixels) as ImageMagick writes it.
Image parse_ppm(const std::string& bytes) {
    Image image;
    std::istringstream in(bytes);
    std::string magic;
    int max_value = 0;
    in >> magic >> image.width >> image.height >> max_value;
    if (magic != "P6" || image.width <= 0 || image.height <= 0 || max_value != 255) {
        return {};
    }
    // tellg stands just after "255", and the +1 skips the single whitespace byte before the
    // pixels. Example: for "P6\n2 1\n255\n" followed by 6 bytes, the pixels start at offset 11.
    const size_t start = static_cast<size_t>(in.tellg()) + 1;
    const size_t size = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 3;
    if (start + size > bytes.size()) {
        return {};
    }
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                     bytes.begin() + static_cast<std::ptrdiff_t>(start + size));
    return image;
}

// One value of "xdotool getwindowgeometry --shell", a line of its own ("WIDTH=960").
int shell_value(const std::string& text, const std::string& name) {
    // The leading newline lets the first line match like any other. The +2 skips that newline and
    // the "=". A name that is absent gives 0.
    const std::string lines = "\n" + text;
    const size_t at = lines.find("\n" + name + "=");
    return at == std::string::npos ? 0 : std::atoi(lines.c_str() + at + name.size() + 2);
}

// Keeps failure messages short: only the last 2000 characters, marked with a leading "...".
std::string tail_of(const std::string& text) {
    return text.size() > 2000 ? "..." + text.substr(text.size() - 2000) : text;
}

}  // namespace

// Copies the built program folder into the device's Program Files/Vantrel and returns the path of
// the executable there. For legacy, the copy is taken from the legacy subfolder.
std::string install_program(const fixtures::DeviceRoot& root, Program program) {
    namespace fs = std::filesystem;
    fs::path built = fs::path(VANTREL_TEST_BINARY_DIR) / "bin";
    if (program == Program::legacy) built /= "legacy";
    const fs::path folder = fs::path(root.host("Program Files/Vantrel"));
    fs::create_directories(folder);
    for (const fs::directory_entry& entry : fs::directory_iterator(built)) {
        // The older build lives in a folder of its own beside the newer one.
        if (program == Program::vantrel && entry.path().filename() == "legacy") continue;
        // A settings file that a run from the build folder left there is not the journey's.
        if (entry.path().filename() == "Settings.ini") continue;
        // Recursive, so subfolders of the build folder come along too.
        fs::copy(entry.path(), folder / entry.path().filename(), fs::copy_options::recursive);
    }
    return (folder / (program == Program::legacy ? "Vantrel-legacy" : "Vantrel")).string();
}

// Keeps every second byte, starting after the first two, so text stored as two bytes a character,
// low byte first, behind a two-byte mark, comes back one byte a character. Example: FF FE 41 00 42
// 00 gives "AB". High bytes and a trailing odd byte are dropped.
std::string settings_text(const fixtures::DeviceRoot& root) {
    const std::string bytes = fixtures::read_file(root.host("Program Files/Vantrel/Settings.ini"));
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
    return text;
}

::testing::AssertionResult enable_program_log(const fixtures::DeviceRoot& root) {
    // Temp is the folder program_log reads the log files from.
    std::filesystem::create_directories(root.host("Temp"));
    const std::string command = "env " + root.environment() + " " + fixtures::helper_program("registry_tool") +
                                " set-dword 'HKEY_CURRENT_USER\\Software\\ZEPH' Log 1";
    if (fixtures::run_command(command) != 0) {
        return ::testing::AssertionFailure() << "could not switch the log on: " << command;
    }
    return ::testing::AssertionSuccess();
}

Launch installed_launch(const fixtures::DeviceRoot& root, Program program) {
    Launch launch;
    launch.program = install_program(root, program);
    // A fixed zoom of 1 makes find_window insist on a window exactly the size of the screen.
    launch.zoom = 1;
    return launch;
}

// Ten minutes from 220 Hz gives conversions long enough to be watched, cancelled or killed part
// way.
fixtures::ToneSpec ten_minute_sweep(double sweep_to, double amplitude) {
    fixtures::ToneSpec tone;
    tone.seconds = 600.0;
    tone.frequency = 220.0;
    tone.sweep_to = sweep_to;
    tone.amplitude = amplitude;
    return tone;
}

::testing::AssertionResult prepare_clip(const fixtures::DeviceRoot& root, const std::string& name,
                                        const fixtures::ToneSpec& tone) {
    std::filesystem::create_directories(root.host("My Documents"));
    if (!fixtures::make_wav(root.host("My Documents/" + name), tone)) {
        return ::testing::AssertionFailure() << "could not make " << name;
    }
    // Every prepared clip also switches the program log on, because the journeys wait on logged
    // lines.
    return enable_program_log(root);
}

// Polls every 20 ms and checks once more after the deadline, so a timeout of 0 still looks once.
bool wait_until(const std::function<bool()>& condition, int timeout_ms) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    while (Clock::now() < deadline) {
        if (condition()) return true;
        pause(20);
    }
    return condition();
}

// A missing folder gives an empty list, since the error is only recorded. Sorting makes the order
// fixed: ".vantrel-part-…" sorts before "Old.mp3" because '.' comes before 'O'.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(folder, error)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Joins every log file whose name starts with Vantrel.txt or Vantrel-legacy.txt, in name order,
// and decodes them two bytes a character, as settings_text does.
std::string program_log(const fixtures::DeviceRoot& root) {
    std::vector<std::string> files;
    std::error_code error;
    for (const std::filesystem::directory_entry& entry : std::filesystem::directory_iterator(root.host("Temp"), error)) {
        // Vantrel.txt…, or Vantrel-legacy.txt… of the older build.
        const std::string name = entry.path().filename().string();
        if (name.rfind("Vantrel.txt", 0) == 0 || name.rfind("Vantrel-legacy.txt", 0) == 0) {
            files.push_back(entry.path().string());
        }
    }
    std::sort(files.begin(), files.end());
    std::string text;
    for (const std::string& file : files) {
        const std::string bytes = fixtures::read_file(file);
        for (size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
    }
    return text;
}

// Rereads the whole log every 50 ms and counts the occurrences of line in it. times counts over
// all runs together, so the second start of a program waits for 2. The log is read before the
// deadline is checked, so it is always looked at at least once.
bool wait_for_log(const fixtures::DeviceRoot& root, const std::string& line, int timeout_ms, size_t times) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        const std::string log = program_log(root);
        size_t found = 0;
        // Resuming at at+1 counts occurrences that overlap.
        for (size_t at = log.find(line); at != std::string::npos; at = log.find(line, at + 1)) ++found;
        if (found >= times) return true;
        if (Clock::now() >= deadline) return false;
        pause(50);
    }
}

::testing::AssertionResult kill_while_writing(Journey& journey, const std::string& folder, const std::string& kept) {
    // Written means some file other than kept has passed 100000 bytes; a file whose size cannot be
    // read does not count.
    auto written = [&] {
        for (const std::string& name : names_in(folder)) {
            std::error_code error;
            const auto size = std::filesystem::file_size(folder + "/" + name, error);
            if (name != kept && !error && size > 100000) return true;
        }
        return false;
    };
    if (!wait_until(written, 180000)) {
        return ::testing::AssertionFailure() << "nothing written in " << folder << ":\n" << program_log(journey.root());
    }
    // SIGKILL gives the program no chance to clean up, so whatever partial file it was writing
    // stays behind.
    if (!journey.signal(SIGKILL)) return ::testing::AssertionFailure() << "the program could not be killed";
    // Its exit status is not needed; running() below decides whether the kill worked.
    journey.wait_exit(10000);
    if (journey.running()) return ::testing::AssertionFailure() << "the program still runs";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult mark_most_of_the_first_clip(Journey& journey) {
    // Opens the first folder, moves to the clip below the entry that leads up, and chooses it.
    for (const char* key : {"Return", "Down", "Return"}) {
        if (!journey.key(key)) return ::testing::AssertionFailure() << "could not press " << key;
    }
    // The preview starts a second after the clip was chosen; the finish is moved most of the
    // way on by the position keys, a twentieth of the clip a press.
    pause(2000);
    // The first Return marks the start. Eighteen Right presses then move the finish eighteen
    // twentieths of the clip on, and the second Return marks it. pressed stops the loop at the
    // first key that fails.
    bool pressed = journey.key("Return");
    for (int i = 0; pressed && i < 18; ++i) pressed = journey.key("Right");
    // Gives the last position key time to take effect before the finish is marked.
    pause(500);
    if (!pressed || !journey.key("Return")) return ::testing::AssertionFailure() << "could not mark the clip";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult save_over(Journey& journey, const std::string& name) {
    if (!journey.key("Return")) return ::testing::AssertionFailure() << "could not press Save";
    if (auto shown = journey.screen_matches("1-name-dialog", caret_blinks); !shown) return shown;
    if (!journey.type(name) || !journey.key("Return")) return ::testing::AssertionFailure() << "could not name " << name;
    // Naming an existing file must bring up the question about replacing it; if it does not
    // appear, the screen's mismatch is returned as the failure.
    if (auto asked = journey.screen_matches("2-replace-question"); !asked) return asked;
    if (!journey.key("Return")) return ::testing::AssertionFailure() << "could not answer the question";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult heard_from_the_start(const std::string& clip, const std::string& recording,
                                                double more_than_seconds) {
    const fixtures::DecodedAudio source = fixtures::decode_audio(clip);
    const fixtures::DecodedAudio heard = fixtures::decode_audio(recording);
    if (!source.ok || !heard.ok) {
        return ::testing::AssertionFailure() << "could not decode " << (source.ok ? recording : clip);
    }
    if (heard.channels != source.channels || heard.sample_rate != source.sample_rate) {
        return ::testing::AssertionFailure() << "heard " << heard.channels << " channels at " << heard.sample_rate
                                             << " Hz of " << source.channels << " at " << source.sample_rate;
    }
    // Needs strictly more frames than the given seconds at the clip's rate. Example: 3.0 seconds
    // at 44100 Hz needs more than 132300 frames.
    if (heard.frames() <= static_cast<size_t>(more_than_seconds * source.sample_rate)) {
        return ::testing::AssertionFailure() << "heard only " << heard.frames() << " frames";
    }
    // Compares only the overlap, so the recording has to equal the clip sample for sample from the
    // clip's start; a shorter recording is allowed.
    const size_t compared = std::min(heard.samples.size(), source.samples.size());
    size_t differing = 0;
    for (size_t i = 0; i < compared; ++i) differing += heard.samples[i] != source.samples[i];
    if (differing != 0) return ::testing::AssertionFailure() << differing << " samples differ from the clip's";
    return ::testing::AssertionSuccess();
}

// Xvfb, xdotool and import are needed by every journey; more adds the tools a single journey
// needs. The names come back separated by spaces, and an empty string means all were found.
std::string missing_tools(std::initializer_list<const char*> more) {
    std::string missing;
    auto look_for = [&](const char* tool) {
        if (!fixtures::have_program(tool)) missing += std::string(missing.empty() ? "" : " ") + tool;
    };
    for (const char* tool : {"Xvfb", "xdotool", "import"}) look_for(tool);
    for (const char* tool : more) look_for(tool);
    return missing;
}

// Clears what an earlier run of the same journey left in its output folder, so that no stale
// screen or log remains among the new ones.
Journey::Journey(std::string name)
    : name_(std::move(name)), output_(std::string(VANTREL_TEST_BINARY_DIR) + "/tests/e2e/" + name_) {
    std::error_code ignored_error;
    std::filesystem::remove_all(output_, ignored_error);
    std::filesystem::create_directories(output_);
}

Journey::~Journey() {
    // Xvfb removes its lock and socket only when it is let to end.
    for (auto* process : {&program_, &display_}) {
        if (*process) {
            (*process)->stop(5000);
            process->reset();
        }
    }
}

::testing::AssertionResult Journey::start(const Launch& launch) {
    // Kept for screen() and turn(), which compare the window's size with them.
    screen_width_ = launch.screen_width;
    screen_height_ = launch.screen_height;
    // A program started again (after the first one ended) comes up on the same display.
    if (!display_) {
        if (auto started = start_display(launch); !started) {
            return started;
        }
    }
    // The desktop's session bus library keeps a buffer to the end of the process; not ours.
    const std::string suppressions = output_ + "/lsan.supp";
    // Leak reports from that library are suppressed through this file, whose path is passed in
    // LSAN_OPTIONS below.
    std::ofstream(suppressions) << "leak:libdbus-1.so\n";
    std::vector<std::string> environment = {
        "DISPLAY=" + display_name_,
        "VANTREL_DISPLAY=sdl",
        "VANTREL_AUDIO=wav:" + recording(),
        "VANTREL_SCREEN=" + std::to_string(launch.screen_width) + "x" + std::to_string(launch.screen_height),
        "LSAN_OPTIONS=suppressions=" + suppressions + ":print_suppressions=0",
    };
    // With the sandbox, the program gets the device root as its root. Without it, it gets fresh
    // home, config, data, runtime and temporary folders inside the root.
    if (launch.sandbox) {
        // Its own root also keeps it apart from instances of other journeys and of the user.
        environment.push_back("VANTREL_ROOT=" + root_.path());
    } else {
        // Its own home and runtime folder do the same on the desktop.
        const std::string home = root_.host("home");
        const std::string runtime = root_.host("run");
        std::filesystem::create_directories(home);
        std::filesystem::create_directories(root_.host("Temp"));
        std::filesystem::create_directories(runtime);
        // The runtime folder is made private to its owner.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment.insert(environment.end(), {"VANTREL_ROOT=", "HOME=" + home, "XDG_CONFIG_HOME=" + home + "/.config",
                                               "XDG_DATA_HOME=" + home + "/.local/share", "XDG_RUNTIME_DIR=" + runtime,
                                               "TMPDIR=" + root_.host("Temp")});
    }
    if (launch.zoom > 0) {
        environment.push_back("VANTREL_ZOOM=" + std::to_string(launch.zoom));
    }
    // Added after the defaults. env applies its assignments in order, so a later setting for the
    // same name wins.
    environment.insert(environment.end(), launch.environment.begin(), launch.environment.end());
    // exec replaces the shell with env, and env replaces itself with the program, so the process
    // that is signalled and waited on is the program itself.
    std::string command = "exec env";
    for (const std::string& setting : environment) {
        command.append(" ").append(shell_quoted(setting));
    }
    command.append(" ").append(shell_quoted(launch.program));
    for (const std::string& argument : launch.arguments) {
        command.append(" ").append(shell_quoted(argument));
    }
    // Appended, not truncated, so the output of a program started again follows that of the
    // earlier run in the same file.
    command += " >>" + shell_quoted(output_ + "/program.log") + " 2>&1";
    program_ = std::make_unique<fixtures::BackgroundProcess>(command);
    if (!program_->started()) {
        return ::testing::AssertionFailure() << "could not start " << launch.program;
    }
    return find_window(launch);
}

::testing::AssertionResult Journey::start_display(const Launch& launch) {
    // Leaves 32 pixels beyond the zoomed screen each way unless a larger display is asked for.
    // Example: a 480x640 screen at zoom 1 needs at least 512x672.
    const int zoom = std::max(launch.zoom, 1);
    const int width = std::max(launch.display_width, launch.screen_width * zoom + 32);
    const int height = std::max(launch.display_height, launch.screen_height * zoom + 32);
    display_width_ = width;
    display_height_ = height;
    const std::string number_file = output_ + "/display";
    // Xvfb picks a free display and writes its number once it accepts clients.
    display_ = std::make_unique<fixtures::BackgroundProcess>(
        "exec Xvfb -displayfd 3 -nolisten tcp -noreset -screen 0 " + std::to_string(width) + "x" +
        std::to_string(height) + "x24 3>" + shell_quoted(number_file) + " 2>" + shell_quoted(output_ + "/xvfb.log"));
    const auto deadline = Clock::now() + std::chrono::milliseconds(window_timeout_ms);
    while (Clock::now() < deadline && !display_->has_exited()) {
        const std::string number = fixtures::read_file(number_file);
        // Waits for the trailing newline, so that a number read while it is still being written is
        // not used.
        if (!number.empty() && number.back() == '\n') {
            display_name_ = ":" + number.substr(0, number.size() - 1);
            return ::testing::AssertionSuccess();
        }
        pause(20);
    }
    return ::testing::AssertionFailure() << "Xvfb did not start: " << fixtures::read_file(output_ + "/xvfb.log");
}

::testing::AssertionResult Journey::find_window(const Launch& launch) {
    // Cleared so that the id of an earlier run's window is not kept if the search finds nothing.
    window_.clear();
    const auto deadline = Clock::now() + std::chrono::milliseconds(window_timeout_ms);
    while (Clock::now() < deadline) {
        if (program_->has_exited()) {
            return ::testing::AssertionFailure() << launch.program << " ended before it showed a window:\n"
                                                 << tail_of(program_output());
        }
        // Only a visible window named exactly Vantrel counts; the first id printed is taken.
        std::istringstream ids(fixtures::command_output(x_command("xdotool search --onlyvisible --name '^Vantrel$'")));
        if (ids >> window_) {
            break;
        }
        pause(100);
    }
    if (window_.empty()) {
        return ::testing::AssertionFailure() << "no window of " << launch.program << ":\n" << tail_of(program_output());
    }
    const std::string geometry = fixtures::command_output(x_command("xdotool getwindowgeometry --shell " + window_));
    const int width = shell_value(geometry, "WIDTH");
    const int height = shell_value(geometry, "HEIGHT");
    // The zoom is derived from the width and must fit both sides exactly. Example: a 480x640
    // screen in a 960x1280 window gives zoom 2. With launch.zoom above 0, it must also equal that
    // zoom.
    zoom_ = width / std::max(launch.screen_width, 1);
    if (zoom_ < 1 || width != zoom_ * launch.screen_width || height != zoom_ * launch.screen_height ||
        (launch.zoom > 0 && zoom_ != launch.zoom)) {
        return ::testing::AssertionFailure() << "the window is " << width << "x" << height << ", not the screen "
                                             << launch.screen_width << "x" << launch.screen_height << " zoomed";
    }
    // No window manager runs: the keyboard goes where the focus is put.
    fixtures::run_command(x_command("xdotool windowfocus " + window_));
    return ::testing::AssertionSuccess();
}

std::string Journey::x_command(const std::string& command) const {
    // Standard error is discarded, so command_output sees only what the tool prints.
    return "DISPLAY=" + display_name_ + " " + command + " 2>/dev/null";
}

// The middle of the device pixel in window coordinates.
std::string Journey::window_point(int x, int y) const {
    // Example: at zoom 2, device pixel (10, 5) is pointed at window position (21, 11). The 50 ms
    // sleep lets the move land before the next action.
    return "mousemove --window " + window_ + " " + std::to_string(x * zoom_ + zoom_ / 2) + " " +
           std::to_string(y * zoom_ + zoom_ / 2) + " sleep 0.05 ";
}

bool Journey::key(const std::string& keysym) {
    // The focus is set again before every key, because without a window manager nothing keeps it
    // on the window. Each input method returns true only when xdotool exits with 0.
    return fixtures::run_command(x_command("xdotool windowfocus " + window_ + " key --delay 40 " + shell_quoted(keysym))) == 0;
}

bool Journey::key_down(const std::string& keysym) {
    return fixtures::run_command(x_command("xdotool windowfocus " + window_ + " keydown " + shell_quoted(keysym))) == 0;
}

bool Journey::key_up(const std::string& keysym) {
    return fixtures::run_command(x_command("xdotool windowfocus " + window_ + " keyup " + shell_quoted(keysym))) == 0;
}

bool Journey::tap(int x, int y) {
    return fixtures::run_command(x_command("xdotool " + window_point(x, y) + "click 1")) == 0;
}

bool Journey::double_tap(int x, int y) {
    // Two clicks 120 ms apart.
    return fixtures::run_command(x_command("xdotool " + window_point(x, y) + "click --repeat 2 --delay 120 1")) == 0;
}

bool Journey::hold(int x, int y) {
    // Presses for a full second before releasing.
    return fixtures::run_command(x_command("xdotool " + window_point(x, y) + "mousedown 1 sleep 1 mouseup 1")) == 0;
}

bool Journey::type(const std::string& text) {
    return fixtures::run_command(x_command("xdotool windowfocus " + window_ + " type --delay 60 " + shell_quoted(text))) == 0;
}

// Moves through eight evenly spaced points, using integer division, while the button is held. The
// last point is exactly the target. Example: from (0, 0) to (80, 40), the first step is at (10,
// 5).
bool Journey::drag(int from_x, int from_y, int to_x, int to_y) {
    std::string moves = window_point(from_x, from_y) + "mousedown 1 ";
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        moves += window_point(from_x + (to_x - from_x) * i / steps, from_y + (to_y - from_y) * i / steps);
    }
    return fixtures::run_command(x_command("xdotool " + moves + "mouseup 1")) == 0;
}

bool Journey::wheel(int x, int y, int notches) {
    // X reports a notch away from the user as button 4, towards the user as button 5.
    const std::string button = notches > 0 ? "4" : "5";
    return fixtures::run_command(x_command("xdotool " + window_point(x, y) + "click --repeat " +
                                           std::to_string(std::abs(notches)) + " --delay 40 " + button)) == 0;
}

bool Journey::close_window() { return send_close_request(display_name_, window_); }

::testing::AssertionResult Journey::turn() {
    if (!key("F5")) {
        return ::testing::AssertionFailure() << "the turn key could not be pressed";
    }
    // The stored size is swapped before waiting, so the loop looks for the turned size. Example:
    // 480x640 becomes 640x480.
    std::swap(screen_width_, screen_height_);
    const auto deadline = Clock::now() + std::chrono::milliseconds(window_timeout_ms);
    std::string geometry;
    while (Clock::now() < deadline) {
        geometry = fixtures::command_output(x_command("xdotool getwindowgeometry --shell " + window_));
        const int width = shell_value(geometry, "WIDTH");
        const int height = shell_value(geometry, "HEIGHT");
        const int zoom = width / screen_width_;
        // The zoom is found again from the new width and must fit both sides.
        if (zoom >= 1 && width == screen_width_ * zoom && height == screen_height_ * zoom) {
            zoom_ = zoom;
            return ::testing::AssertionSuccess();
        }
        pause(50);
    }
    return ::testing::AssertionFailure() << "the window did not turn to " << screen_width_ << "x" << screen_height_
                                         << ":\n" << geometry;
}

// Fields that xdotool does not print come back as 0.
Area Journey::window_area() const {
    const std::string geometry = fixtures::command_output(x_command("xdotool getwindowgeometry --shell " + window_));
    return {shell_value(geometry, "X"), shell_value(geometry, "Y"), shell_value(geometry, "WIDTH"),
            shell_value(geometry, "HEIGHT")};
}

Image Journey::screen() {
    const Image window = parse_ppm(fixtures::command_output(x_command("import -window " + window_ + " -depth 8 ppm:-")));
    // A grab of another size, such as one taken mid-turn, gives an empty image.
    if (window.width != screen_width_ * zoom_ || window.height != screen_height_ * zoom_) {
        return {};
    }
    // Every device pixel is a zoom-by-zoom square of the window.
    Image device;
    device.width = screen_width_;
    device.height = screen_height_;
    device.rgb.resize(static_cast<size_t>(device.width) * static_cast<size_t>(device.height) * 3);
    for (int y = 0; y < device.height; ++y) {
        for (int x = 0; x < device.width; ++x) {
            // Takes the top-left window pixel of each square. Example: at zoom 2, device pixel (x,
            // y) comes from window pixel (2x, 2y).
            const size_t from = (static_cast<size_t>(y * zoom_) * static_cast<size_t>(window.width) +
                                 static_cast<size_t>(x * zoom_)) * 3;
            const size_t to = (static_cast<size_t>(y) * static_cast<size_t>(device.width) + static_cast<size_t>(x)) * 3;
            std::copy_n(window.rgb.begin() + static_cast<std::ptrdiff_t>(from), 3,
                        device.rgb.begin() + static_cast<std::ptrdiff_t>(to));
        }
    }
    return device;
}

::testing::AssertionResult Journey::screen_matches(const std::string& shot, const Match& match) {
    const std::string reference_file = reference_path(name_, shot);
    const std::string actual_file = output_ + "/" + shot + ".png";
    // In update mode, a timeout of 0 means the loop never runs and the shot is reported as never
    // settled. In compare mode, the do-while still looks once.
    const auto deadline = Clock::now() + std::chrono::milliseconds(match.timeout_ms);
    if (updating_references()) {
        // Stored once two looks in a row agree, so a screen caught mid-paint is not kept.
        Image before = screen();
        while (Clock::now() < deadline) {
            pause(300);
            Image now = screen();
            // Two grabs must agree exactly outside the ignored areas; a failed grab is never
            // stored.
            if (!now.empty() && differing_pixels(before, now, 0, match.ignore) == 0) {
                write_png(actual_file, now);
                // The reference's write decides the result. The copy in the output folder only
                // sits beside the other screens.
                if (!write_png(reference_file, now)) {
                    return ::testing::AssertionFailure() << "could not write " << reference_file;
                }
                return ::testing::AssertionSuccess() << "stored " << reference_file;
            }
            before = std::move(now);
        }
        return ::testing::AssertionFailure() << "the screen for " << shot << " never settled";
    }
    const Image reference = read_png(reference_file);
    if (reference.empty()) {
        return ::testing::AssertionFailure() << "no reference " << reference_file << " (tests/e2e/update-references)";
    }
    Image actual;
    int differing = 0;
    do {
        actual = screen();
        differing = differing_pixels(reference, actual, match.channel_tolerance, match.ignore);
        // Retries every 100 ms until the difference is within the allowed count or the timeout
        // passes.
        if (differing <= match.allowed_pixels) {
            write_png(actual_file, actual);
            return ::testing::AssertionSuccess();
        }
        pause(100);
    } while (Clock::now() < deadline);
    if (actual.empty()) {
        return ::testing::AssertionFailure() << "no screenshot of the window for " << shot;
    }
    const std::string difference_file = output_ + "/" + shot + "-diff.png";
    write_png(actual_file, actual);
    // The difference picture is written next to the screen, so a failure can be inspected after
    // the run.
    write_png(difference_file, fixtures::difference_picture(reference, actual, match.channel_tolerance, match.ignore));
    return ::testing::AssertionFailure() << shot << ": " << differing << " pixels differ from " << reference_file
                                         << " (at most " << match.allowed_pixels << " may); the screen is "
                                         << actual_file << ", the differences " << difference_file;
}

bool Journey::running() {
    return program_ && !program_->has_exited();
}

bool Journey::signal(int signal_number) {
    return program_ && program_->signal(signal_number);
}

int Journey::wait_exit(int timeout_ms) {
    // -1 when no program was ever started.
    return program_ ? program_->wait(timeout_ms) : -1;
}

std::string Journey::program_output() const {
    // Holds the output of every run of this journey, since start appends to it.
    return fixtures::read_file(output_ + "/program.log");
}

}  // namespace e2e
