/*
 * Drives the main form's steps: a file chosen in the list is opened for its length, the start and
 * finish are marked while the preview plays, and the save panel plays, fine-tunes or saves the
 * span. Marks and positions are in the open reader's units. start_ is -1 while no start is set,
 * and pressed_mark_ holds the position heard when a mark button went down. Buttons, keys, menu
 * commands and the position bar mostly lead to on_command, mark, fine_tune or seek_to, and
 * show_panel switches the visible panel. The player pulls its audio through the fade filter.
 */
#include "app/FormMain.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "app/MessageBox.h"
#include "app/ProgramVariant.h"
#include "base/FileSystem.h"
#include "base/Log.h"
#include "platform/kernel/Core.h"
#include "platform/kernel/Time.h"
#include "ui/forms/FormImpl.h"
#include "ui/menus/MenuItem.h"
#include "ui/skin/Properties.h"

namespace app {

namespace {

using skinner::Control;
using skinner::Key;
using skinner::Log;

}  // namespace

// Tests may pass a player of their own; null gives the wave-out player.
FormMain::FormMain(skinner::Form* parent, skinner::Properties* properties, std::unique_ptr<PreviewPlayer> player)
    : Form(parent, properties, u"FormMain"),
      menu_(this, u"MenuMain", KIND_SKIN),
      file_panel_(this),
      start_panel_(this, u"Start"),
      finish_panel_(this, u"Finish"),
      save_panel_(this),
      exact_start_panel_(this, u"Start"),
      exact_finish_panel_(this, u"Finish"),
      position_bar_(this, u"pbPosition"),
      player_(player ? std::move(player) : make_wave_out_player()) {
    show_panel(&file_panel_);
    file_list().refresh_layout();
    position_bar_.set_want_focus(false);
    // These two timers run for the form's life; the play timer is not started here.
    position_timer_ = set_timer(position_period);
    call_timer_ = set_timer(call_period);
}

FormMain::~FormMain() {
    // Playback stops first, while the format and the filter are still linked.
    stop_playing();
    // The player's thread is joined before the filter it pulls from goes.
    fade_.connect(nullptr);
    player_.reset();
}

void FormMain::paint(skinner::Painter& painter, skinner::Point clip_origin, skinner::Point clip_size) {
    Form::paint(painter, clip_origin, clip_size);
    // Logged only once, on the first paint.
    if (painted_) return;
    painted_ = true;
    Log::instance() << u"FormMain first frame painted at tick " << long(GetTickCount()) << u"\n";
}

void FormMain::show_panel(Control* target) {
    const bool file_was_visible = file_panel_.visible_flag();
    // A pending press mark is dropped on every panel change.
    pressed_mark_ = -1;
    // Hidden first, so that the focus can go to the panel that shows.
    for (Control* panel : panels()) {
        if (panel != target) panel->set_visible(false);
    }
    if (target) target->set_visible(true);
    position_bar_.set_visible(is_marking_panel(target) || is_exact_panel(target));
    position_bar_.set_enabled(is_marking_panel(target));
    // The list is reread only when the file panel comes back into view, so files added in the
    // meantime show up.
    if (file_panel_.visible_flag() && !file_was_visible) file_list().refresh();
}

std::array<Control*, 6> FormMain::panels() {
    return {&file_panel_, &start_panel_, &finish_panel_, &save_panel_, &exact_start_panel_, &exact_finish_panel_};
}

Control* FormMain::current_panel() {
    for (Control* panel : panels()) {
        if (panel->visible_flag()) return panel;
    }
    // Null when every panel is hidden.
    return nullptr;
}

bool FormMain::is_marking_panel(Control* panel) { return panel == &start_panel_ || panel == &finish_panel_; }

bool FormMain::is_exact_panel(Control* panel) { return panel == &exact_start_panel_ || panel == &exact_finish_panel_; }

void FormMain::on_control_event(Control* sender, const skinner::ButtonEvent&) {
    if (sender == &start_panel_.button) {
        mark(start_panel_);
    } else if (sender == &finish_panel_.button) {
        mark(finish_panel_);
    } else if (sender == &save_panel_.play) {
        // The play button's checked state decides: unchecked stops, and checked plays the
        // selection from its start.
        if (!save_panel_.play.is_checked()) {
            stop_playing();
        } else {
            fade_.set_ramp(0.0, 0.0, true);
            play_from(file_list().get_selected_path(), start_);
        }
    } else if (sender == &save_panel_.exact) {
        // The exact button starts the fine-tuning loop at the start mark and opens the start's
        // exact panel.
        fade_.set_ramp(fade_span, exact_span, false);
        play_from(file_list().get_selected_path(), start_);
        show_panel(&exact_start_panel_);
    } else if (sender == &save_panel_.save) {
        make_ringtone(false);
    } else if (sender == &save_panel_.assign) {
        on_command(u"Assign");
    } else if (sender == &save_panel_.exit) {
        on_command(u"Exit");
    } else if (sender == &exact_start_panel_.confirm_panel.confirm || sender == &exact_finish_panel_.confirm_panel.confirm) {
        on_command(u"Confirm");
    } else if (sender == &exact_start_panel_.left || sender == &exact_start_panel_.right ||
               sender == &exact_finish_panel_.left || sender == &exact_finish_panel_.right) {
        fine_tune(sender);
    }
}

void FormMain::on_state_changed(Control* sender) {
    Form::on_state_changed(sender);
    for (skinner::ControlButton* button : {&start_panel_.button, &finish_panel_.button}) {
        // Only a press of either mark button is noted; mark uses it and clears it on the click
        // that follows.
        if (sender == button && button->is_pressed()) pressed_mark_ = get_play_position();
    }
}

void FormMain::mark(PanelOneButton& panel) {
    // What was heard as the button went down; a click without a press (a soft key) marks now.
    const int position = pressed_mark_ >= 0 ? pressed_mark_ : get_play_position();
    pressed_mark_ = -1;
    // Any position below 1 marks 0.
    const int32_t marked = position < 1 ? 0 : position;
    if (&panel == &start_panel_) {
        start_ = marked;
        // A start marked before any preview, as by a soft key on a fresh start panel, starts the
        // preview from the beginning.
        if (!format_) play_from(file_list().get_selected_path(), 0);
        if (!is_selection_long_enough()) {
            refuse_short_selection();
        } else {
            show_panel(&finish_panel_);
        }
        return;
    }
    finish_ = marked;
    if (!is_selection_long_enough()) {
        refuse_short_selection();
        return;
    }
    // The finish ends marking: playback stops and the save panel shows.
    stop_playing();
    show_panel(&save_panel_);
}

void FormMain::refuse_short_selection() {
    // Without a format the preview did not start: there is no selection to speak of.
    const bool opened = format_ != nullptr;
    // Stopped first, so that nothing plays behind the message.
    on_command(u"Cancel");
    // opened is read before the Cancel above, which runs stop_playing; with no preview there is no
    // message.
    if (!opened) return;
    skinner::Properties& p = *get_properties();
    message_box(get_hwnd(), p.get_string(u"Too_short_selection"), p.get_string(u"skin_ProgramName", u"Vantrel"),
                MB_OK | MB_ICONEXCLAMATION);
}

void FormMain::fine_tune(Control* arrow) {
    if (!format_) return;
    const int64_t length = format_->get_reader()->get_length();
    // A press moves by one unit at least, also where a unit lasts longer than a step.
    auto step = [this](int position, double seconds) {
        const int moved = position_after(position, seconds);
        // When a tenth of a second gives no move, the step goes one unit in the press's direction:
        // from 100, a left press gives 99.
        if (moved != position) return moved;
        return seconds < 0 ? position - 1 : position + 1;
    };
    if (arrow == &exact_start_panel_.left) {
        const int moved = step(start_, -fine_step);
        // The start cannot go below 0.
        start_ = moved > 0 ? moved : 0;
    } else if (arrow == &exact_start_panel_.right) {
        const int moved = step(start_, fine_step);
        // Moving right, the start stops least_selection seconds before the finish: with a finish
        // at second 10, it goes no further than second 9.5.
        const int limit = position_after(finish_, -least_selection);
        start_ = moved >= limit ? limit : moved;
    } else if (arrow == &exact_finish_panel_.left) {
        const int moved = step(finish_, -fine_step);
        // The finish cannot come closer than least_selection after the start.
        const int least_finish = position_after(start_, least_selection);
        finish_ = least_finish < moved ? moved : least_finish;
    } else if (arrow == &exact_finish_panel_.right) {
        const int moved = step(finish_, fine_step);
        // Nor can the finish go past the reader's length.
        finish_ = static_cast<int32_t>(moved < length ? moved : length);
    }
}

void FormMain::on_command(const std::u16string& command) {
    // The program variant sees each command first and may take it.
    if (program_variant().on_language_command(*this, command)) return;
    if (command == u"Select") {
        select_file();
    } else if (command == u"Cancel") {
        stop_playing();
        // From fine-tuning, Cancel goes back to the save panel; from anywhere else it goes to the
        // file list.
        show_panel(is_exact_panel(current_panel()) ? static_cast<Control*>(&save_panel_) : &file_panel_);
    } else if (command == u"Start") {
        // Cleared so that the click made here marks the present position, not one left from an
        // earlier press.
        pressed_mark_ = -1;
        start_panel_.button.click();
    } else if (command == u"Finish") {
        pressed_mark_ = -1;
        finish_panel_.button.click();
    } else if (command == u"Assign") {
        // An empty path means nothing was saved or assigned, so the save panel stays.
        if (!make_ringtone(true).empty()) {
            close();
        } else {
            show_panel(&save_panel_);
        }
    } else if (command == u"PickUp") {
        // Row 0 is the up item whenever the list is not at the root, and its path is the parent
        // folder.
        if (!file_list().is_at_root()) open_folder(file_list().item_at(0).path);
    } else if (command == u"PickFolder") {
        open_folder(file_list().get_selected_path());
    } else if (command == u"Help") {
        // The page name is read from the properties and resolved under the program's folder.
        const std::u16string page = u"%app_path%/" + get_properties()->get_string(u"Help_link");
        skinner::ShellProcess opener;
        if (skinner::execute_file(page, u"", &opener)) {
            openers_.watch(std::move(opener), page);
        } else {
            tell_when_no_opener(GetLastError(), get_hwnd(), *get_properties());
        }
    } else if (command == u"About") {
        show_about();
    } else if (command == u"Exit") {
        close();
    } else if (command == u"Confirm") {
        confirm();
    } else if (command == u"#ScreenResolution#") {
        reload_skin_for_screen();
    }
}

void FormMain::select_file() {
    const FileListItem item = file_list().item_at(file_list().get_selected());
    // A file that is gone since the listing makes the list reread instead.
    if (!skinner::FileInfo(item.path).exists()) {
        file_list().refresh();
        return;
    }
    if (item.type != FileListItem::AUDIO_FILE) {
        open_folder(item.path);
        return;
    }
    // No start yet: on_keydown uses -1 to let Left restart the preview.
    start_ = -1;
    // Opened here only for the length: the preview opens the file again when it starts.
    std::unique_ptr<audio::AudioFormat> format = open_audio_file(item.path);
    if (!format) {
        skinner::Properties& p = *get_properties();
        message_box(get_hwnd(), p.get_string(u"Invalid_media_type"), p.get_string(u"skin_ProgramName", u"Vantrel"),
                    MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    fade_.set_ramp(0.0, 0.0, true);
    // The finish defaults to the whole file. The local format is dropped on return, and format_ is
    // left as it was.
    finish_ = format->get_reader()->get_length();
    position_bar_.set_markers(0.0, 0.0);
    show_panel(&start_panel_);
    start_play_timer();
}

void FormMain::confirm() {
    Control* panel = current_panel();
    if (panel == &exact_start_panel_) {
        const int begin = exact_finish_begin();
        // A preview that ran out is restarted at the loop's beginning; one still playing only
        // seeks.
        if (player_->is_finished()) {
            play_from(file_list().get_selected_path(), begin);
        } else {
            seek_to(begin);
        }
        fade_.set_ramp(0.0, fade_span, true);
        show_panel(&exact_finish_panel_);
    } else if (panel == &exact_finish_panel_) {
        // Leaving the finish loop stops playback and returns to the save panel.
        stop_playing();
        show_panel(&save_panel_);
    }
}

void FormMain::reload_skin_for_screen() {
    skinner::Properties& p = *get_properties();
    // Reloads the current skin for the present screen size.
    p.load_skin(p.get_skin_path(), skinner::FormImpl::get_screen_size(nullptr), skinner::Point());
}

bool FormMain::on_keydown(Key key) {
    Log::instance() << u"FormMain::on_keydown " << key << u"\n";
    if (Form::on_keydown(key)) return true;
    Control* panel = current_panel();
    const bool left_or_right = key == Key::Left || key == Key::Right;
    // Left and Right on a marking panel jump through the preview by a fixed share of its time.
    if (left_or_right && is_marking_panel(panel) && format_) {
        audio::AudioReader& reader = *format_->get_reader();
        const int position = reader.get_position();
        const int length = reader.get_length();
        // A twentieth of the file's time: its bytes may be a cover's as much as audio.
        const double step = reader.get_duration() / 20;
        if (key == Key::Right) {
            // For a 60-second file the step is 3 seconds: Right moves 3 seconds on, capped at the
            // length.
            seek_to(std::min(position_after(position, step), length));
        } else if (start_ < 0 && reader.position_to_seconds(position) < step) {
            // Only while the start is unset: the preview starts over from the beginning.
            stop_playing();
            start_play_timer();
        } else {
            // Left goes back by the step but not before the start mark; while start_ is -1, this
            // bound lets any position through.
            seek_to(std::max(position_after(position, -step), start_));
        }
        return true;
    }
    // Right on the start panel before any preview starts the preview and jumps a twentieth in; a
    // file that does not play returns to the list.
    if (key == Key::Right && panel == &start_panel_ && !format_) {
        if (!play_from(file_list().get_selected_path(), 0)) {
            show_panel(&file_panel_);
        } else {
            audio::AudioReader& reader = *format_->get_reader();
            seek_to(reader.seconds_to_position(reader.get_duration() / 20));
        }
        return true;
    }
    // Esc on any panel but the file list acts as Cancel.
    if (key == Key::Esc && panel != &file_panel_) {
        on_command(u"Cancel");
        return true;
    }
    return false;
}

void FormMain::create_menu(skinner::MenuItem& menu) {
    // Only the menu with the "Menu" command is filled, by the program variant.
    if (menu.command == u"Menu") program_variant().create_main_menu(*this, menu);
}

void FormMain::on_value_changed(Control* sender, double value) {
    if (sender != &position_bar_ || !format_) return;
    // The bar spans the file's time, not its bytes.
    audio::AudioReader& reader = *format_->get_reader();
    // value is the bar's fraction of the time: 0.5 of a 60-second file seeks to second 30, but not
    // before the start.
    const int target = reader.seconds_to_position(reader.get_duration() * value);
    seek_to(std::max(target, start_));
}

// Going up selects the folder one came from.
void FormMain::open_folder(const std::u16string& path) {
    // Taken before the folder changes and shaped the way set_folder shapes folders; select_path
    // falls back to the nearest sort position when no row matches it.
    const std::u16string came_from = make_folder_path(file_list().get_folder());
    file_list().set_folder(path);
    file_list().select_path(came_from);
}

}  // namespace app
