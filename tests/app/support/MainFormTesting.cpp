/*
 * Supports the main form's tests with fakes in place of real audio and a real player. FakeReader
 * hands out silent 16-bit blocks and keeps its position in the units of a FakeFile. FakePlayer
 * only counts calls, but it can pull audio through its sink. TestFormMain opens these fakes and
 * records its control events. MainFormTest copies the program's skin and strings into the device
 * root, catches message boxes, and walks the form from panel to panel. The FakeJournal counts
 * seeks, opens, resets and readers deleted while still linked, so that tests can check them
 * afterwards.
 */
#include "tests/app/support/MainFormTesting.h"

#include <algorithm>
#include <filesystem>

#include "app/MessageBox.h"
#include "tests/fixtures/DeviceRoot.h"
#include "ui/forms/FormImpl.h"

namespace app_test {

namespace fs = std::filesystem;

// Counts readers deleted while a downstream node is still attached to them, so tests can check
// that the form unlinks a reader before deleting it.
FakeReader::~FakeReader() {
    if (downstream() != nullptr) ++journal_.deleted_while_linked;
}

void FakeReader::read(audio::AudioBlock& out, int frames) {
    out = audio::AudioBlock();
    // Units per sample frame, never below 1. With the defaults 44100 / 44100 this gives 1, and
    // 88200 units a second at 44100 Hz gives 2. A units rate lower than the sample rate divides to
    // 0, which is raised to 1.
    const int units_per_frame = std::max(1, file_.units_per_second / file_.sample_rate);
    // Whole frames left, clamped at 0 for when set_position put the reader past the end. For
    // example, a length of 441000 at position 440500 leaves 500 frames, so a request for 1000
    // frames yields 500.
    const int left = std::max(0, (file_.length() - position_) / units_per_frame);
    const int count = std::min(frames, left);
    // At the end the block stays empty, having been reset above; pull_seconds stops on an empty
    // block.
    if (count <= 0) return;
    // Two bytes a sample for 16 bits: 1000 stereo frames take 4000 bytes, and all of them are zero
    // (silence).
    out.buffer = skinner::SharedBuffer(static_cast<uint32_t>(count * file_.channels * 2));
    out.buffer.fill(0);
    out.channels = file_.channels;
    out.bits = 16;
    out.sample_rate = file_.sample_rate;
    position_ += count * units_per_frame;
}

void FakeReader::seek(int position) {
    // Every seek is counted, even one that lands where the reader already is; the position is
    // clamped to 0..length.
    ++journal_.seeks;
    position_ = std::clamp(position, 0, file_.length());
}

bool FakePlayer::play() {
    ++plays;
    // A refused play is still counted but leaves finished as it was.
    if (!play_works) return false;
    finished = false;
    return true;
}

bool FakePlayer::stop() {
    ++stops;
    finished = true;
    return true;
}

// Asks for seconds × rate frames, at most 16384 per pull, subtracting what each block really held.
// For 1 s at 44100 Hz with full blocks the pulls are 16384, 16384 and 11332 frames.
void FakePlayer::pull_seconds(double seconds, int sample_rate) {
    int frames = static_cast<int>(seconds * sample_rate);
    while (frames > 0) {
        const audio::AudioBlock block = sink_.pull(std::min(frames, 16384));
        if (block.empty()) return;
        frames -= block.frame_count();
    }
}

// The lambda runs at once, so the form receives the player while the test's pointer names the same
// object; that pointer is good only while this form keeps the player.
TestFormMain::TestFormMain(skinner::Properties* properties, FakeFile& file, FakeJournal& journal, FakePlayer*& player)
    : FormMain(nullptr, properties, [&player] {
          auto fake = std::make_unique<FakePlayer>();
          player = fake.get();
          return fake;
      }()),
      file_(file),
      journal_(journal) {}

std::unique_ptr<app::FormConverting> TestFormMain::make_converting_form(const std::u16string& source,
                                                                      const std::u16string& target) {
    // With no converting_form set, the form makes its own.
    return converting_form ? converting_form(source, target) : FormMain::make_converting_form(source, target);
}

void TestFormMain::on_control_event(skinner::Control* sender, const skinner::ButtonEvent& event) {
    events.push_back(sender);
    FormMain::on_control_event(sender, event);
}

std::unique_ptr<audio::AudioFormat> TestFormMain::open_audio_file(const std::u16string& path) {
    if (real_files) return audio::AudioFormat::create_for_file(path);
    // The length check keeps the compare within the string. Such paths fail to open and are not
    // counted in opened.
    if (path.size() >= 8 && path.compare(path.size() - 8, 8, u".bad.wav") == 0) return nullptr;
    ++journal_.opened;
    // The reader copies file_, so changing the fixture's file later does not affect readers that
    // are already open.
    return std::make_unique<FakeFormat>(std::make_unique<FakeReader>(file_, journal_), path, journal_);
}

namespace {

// Shared by every box caught in the process; watch_message_boxes empties it.
std::vector<ShownBox> boxes;

int record_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    boxes.push_back({owner, text, caption, type});
    // Every box is answered with IDOK at once, so the program goes on without waiting for a user.
    return IDOK;
}

}  // namespace

std::vector<ShownBox>& shown_boxes() { return boxes; }

void watch_message_boxes() {
    boxes.clear();
    app::set_message_box_function(record_box);
}

void stop_watching_message_boxes() { app::set_message_box_function(nullptr); }

void install_program_files(const fixtures::DeviceRoot& root, const std::string& folder) {
    // An empty folder installs into the root itself. copy_file fails if english.lng is already in
    // the target.
    const fs::path program = fs::path(VANTREL_TEST_BINARY_DIR) / "bin";
    const fs::path target = folder.empty() ? fs::path(root.path()) : fs::path(root.host(folder));
    fs::create_directories(target / "skins");
    fs::copy(program / "skins", target / "skins", fs::copy_options::recursive);
    fs::copy_file(program / "english.lng", target / "english.lng");
}

void MainFormTest::SetUp() {
    // The files must be in place before the Properties load them by the root-relative paths below.
    // Boxes are watched before the form exists, so boxes shown while it is built are caught too. A
    // failed ASSERT leaves no form behind, which TearDown tolerates.
    install_program_files(root);
    watch_message_boxes();
    application_ = std::make_unique<skinner::Application>(nullptr, u"Vantrel");
    properties_ = std::make_unique<skinner::Properties>(u"\\skins\\default\\default.skin",
                                                        skinner::FormImpl::get_screen_size(nullptr), skinner::Point());
    ASSERT_TRUE(properties_->is_loaded());
    ASSERT_TRUE(properties_->load_strings(u"\\english.lng"));
    make_clips();
    make_form();
}

void MainFormTest::TearDown() {
    // The form goes first because it uses the skin; the application follows it, and the box hook
    // is removed last.
    form_.reset();
    properties_.reset();
    application_.reset();
    stop_watching_message_boxes();
}

TestFormMain& MainFormTest::make_form() {
    // The old form is deleted before the new one is built; player_ then points at the new form's
    // player.
    form_.reset();
    form_ = std::make_unique<TestFormMain>(properties_.get(), file, journal, player_);
    return *form_;
}

FakeReader& MainFormTest::reader() {
    // The format's reader is the FakeReader from open_audio_file only while real_files is off.
    auto* format = form_->get_format();
    EXPECT_NE(format, nullptr);
    return *dynamic_cast<FakeReader*>(format->get_reader());
}

void MainFormTest::make_clips() {
    // Sub gives the folder a subfolder. The clips hold a single byte, which the fakes never read.
    fs::create_directories(root.host("Clips/Sub"));
    for (const char* name : {"a.wav", "b.wav", "c.bad.wav"}) fixtures::write_file(root.host(std::string("Clips/") + name), "x");
}

void MainFormTest::select_clip(const std::u16string& name) {
    // Reopens \Clips so the list is fresh; if names repeat, the last match stays selected.
    form_->open_folder(u"\\Clips");
    for (const app::FileListItem& item : form_->file_list().items()) {
        if (item.name == name) form_->file_list().select_path(item.path);
    }
    ASSERT_EQ(form_->file_list().item_at(form_->file_list().get_selected()).name, name);
}

void MainFormTest::play_reaches(double seconds) {
    // No samples queued means the time heard is the reader's position. With the defaults, 1.0 s
    // gives 44100 units.
    player().unplayed = 0;
    reader().set_position(units(seconds));
}

void MainFormTest::mark_real_clip(const std::u16string& name, double start_seconds, double finish_seconds) {
    form_->real_files = true;
    select_clip(name);
    form_->on_command(u"Select");
    // Fired by hand, since no message loop runs here; the format exists only after this.
    form_->on_timer(form_->get_play_timer());
    ASSERT_NE(form_->get_format(), nullptr);
    // The first pass marks the start and the second the finish; equal times click the start panel
    // twice. Each pass seeks using the reader's own time conversion.
    for (double seconds : {start_seconds, finish_seconds}) {
        audio::AudioReader& playing = *form_->get_format()->get_reader();
        playing.seek(playing.seconds_to_position(seconds));
        player().unplayed = 0;
        (seconds == start_seconds ? form_->start_panel() : form_->finish_panel()).button.click();
    }
    ASSERT_EQ(panel(), "save");
}

// Each reach_ helper builds on the one before it. A failed ASSERT ends only the helper, not the
// test that called it.
void MainFormTest::reach_start_panel() {
    select_clip(u"a.wav");
    form_->on_command(u"Select");
    ASSERT_EQ(panel(), "start");
    form_->on_timer(form_->get_play_timer());
    ASSERT_NE(form_->get_format(), nullptr);
}

void MainFormTest::reach_finish_panel(double start_seconds) {
    reach_start_panel();
    play_reaches(start_seconds);
    form_->start_panel().button.click();
    ASSERT_EQ(panel(), "finish");
}

void MainFormTest::reach_save_panel(double start_seconds, double finish_seconds) {
    reach_finish_panel(start_seconds);
    play_reaches(finish_seconds);
    form_->finish_panel().button.click();
    ASSERT_EQ(panel(), "save");
}

void MainFormTest::reach_exact_start_panel(double start_seconds, double finish_seconds) {
    reach_save_panel(start_seconds, finish_seconds);
    // From the save panel, the exact button leads to exact-start and the Confirm command then
    // leads to exact-finish.
    form_->save_panel().exact.click();
    ASSERT_EQ(panel(), "exact-start");
}

void MainFormTest::reach_exact_finish_panel(double start_seconds, double finish_seconds) {
    reach_exact_start_panel(start_seconds, finish_seconds);
    form_->on_command(u"Confirm");
    ASSERT_EQ(panel(), "exact-finish");
}

std::string MainFormTest::panel() {
    // Matches by identity; "none" when the visible control is none of these panels.
    skinner::Control* current = form_->current_panel();
    if (current == &form_->file_panel()) return "file";
    if (current == &form_->start_panel()) return "start";
    if (current == &form_->finish_panel()) return "finish";
    if (current == &form_->save_panel()) return "save";
    if (current == &form_->exact_start_panel()) return "exact-start";
    if (current == &form_->exact_finish_panel()) return "exact-finish";
    return "none";
}

// Returns as soon as the queue is empty, without waiting; messages posted while dispatching are
// handled in the same call.
void pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

}  // namespace app_test
