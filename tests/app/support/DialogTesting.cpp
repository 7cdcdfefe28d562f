/*
 * Fixtures for dialog tests: SetUp installs the program files, creates the application and loads
 * the default skin and English strings, and TearDown handles pending messages before freeing them.
 * Script runs its steps one per 10 ms thread timer tick, reached through a single file-wide
 * pointer, so only one Script can drive steps at a time. ToneReader supplies a mono 16-bit sine
 * tone in blocks and records every push_units count, and tone_format wraps it in an AudioFormat.
 * wait_for polls a condition until a deadline.
 */
#include "tests/app/support/DialogTesting.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include "audio/pipeline/PcmSamples.h"
#include "ui/forms/FormImpl.h"

namespace dialog_test {

namespace {

Script* running = nullptr;

}  // namespace

void DialogTest::SetUp() {
    app_test::install_program_files(root);
    application_ = std::make_unique<skinner::Application>(nullptr, u"Vantrel");
    skin_ = std::make_unique<skinner::Properties>(u"\\skins\\default\\default.skin",
                                                  skinner::FormImpl::get_screen_size(nullptr), skinner::Point());
    ASSERT_TRUE(skin_->is_loaded());
    ASSERT_TRUE(skin_->load_strings(u"\\english.lng"));
}

void DialogTest::TearDown() {
    // Messages still queued may refer to the skin or application, so they are handled before
    // either is freed.
    pump();
    skin_.reset();
    application_.reset();
}

Script::Script(std::vector<std::function<void()>> steps) : steps_(std::move(steps)) {
    running = this;
    // The timer has no window, so steps run only while a message loop on this thread dispatches
    // its ticks.
    timer_ = SetTimer(nullptr, 0, 10, tick);
}

Script::~Script() {
    KillTimer(nullptr, timer_);
    running = nullptr;
}

void Script::tick(HWND, UINT, uintptr_t, DWORD) {
    Script* script = running;
    if (!script || script->done()) return;
    // Taken before it runs: a step that opens a modal form runs the next ones from inside it.
    std::function<void()> step = script->steps_[script->next_++];
    step();
}

void ToneReader::read(audio::AudioBlock& out, int) {
    out = audio::AudioBlock();
    // Each block holds at most 1000 frames: with 2500 frames and position 2000, the block has 500
    // frames in 1000 bytes, and once the end is reached the block stays empty.
    const int count = std::min(1000, frames_ - position_);
    if (count <= 0) return;
    out.buffer = skinner::SharedBuffer(static_cast<uint32_t>(count * 2));
    for (int i = 0; i < count; ++i) {
        // The amplitude 8192 is a quarter of the 16-bit range, and the phase moves 0.06 radians
        // per frame.
        audio::write_s16(out.buffer.data() + 2 * i, static_cast<int16_t>(8192 * std::sin((position_ + i) * 0.06)));
    }
    out.channels = 1;
    out.bits = 16;
    out.sample_rate = 44100;
    position_ += count;
}

// Positions outside 0 to frames_ are clamped to the nearest end.
void ToneReader::seek(int position) { position_ = std::clamp(position, 0, frames_); }

bool ToneReader::push_units(int count) {
    {
        // The count is recorded under the lock before the base class handles it.
        std::lock_guard hold(lock);
        pushes.push_back(count);
    }
    return FrameCountedReader::push_units(count);
}

std::unique_ptr<audio::AudioFormat> tone_format(int frames, ToneReader** reader) {
    auto tone = std::make_unique<ToneReader>(frames);
    // The reader stays owned by the returned format, and the out pointer is optional.
    if (reader) *reader = tone.get();
    return std::make_unique<audio::AudioFormat>(std::move(tone), u"\\tone.ogg", u"Vorbis");
}

bool wait_for(const std::function<bool()>& condition, int limit_ms) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(limit_ms);
    // The condition is checked before the deadline, so a condition that is already true returns
    // true even with a zero limit.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

}  // namespace dialog_test
