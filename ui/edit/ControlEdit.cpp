/*
 * Implements a one-line edit control whose text_, anchor_ and caret_ are kept in UTF-16 units and
 * snapped to letter (grapheme) boundaries. An EditImplementation made from the control stands
 * beside it. While that implementation reports itself skinned, this class handles keys, typed
 * text, the caret timer and text painting; otherwise those handlers decline or draw only the
 * background. Edits go through replace_selection or edited, which rebuild text_, collapse the
 * selection and notify the form. Painting lays the shown text out through measure, which caches by
 * text and font, then scrolls sideways so the caret stays inside the borders.
 */
#include "ui/edit/ControlEdit.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "base/Log.h"
#include "base/Strings.h"
#include "platform/text/Graphemes.h"
#include "ui/edit/Clipboard.h"
#include "ui/forms/Form.h"
#include "ui/forms/FormImpl.h"
#include "ui/graphics/Painter.h"
#include "ui/menus/PopupMenu.h"

namespace skinner {

namespace {

// Interval passed to set_timer; each tick advances the blink counter, so with blink_period_ 10 the
// caret shows for 5 ticks and hides for 5.
constexpr double blink_seconds = 0.05;
// What a skin string property reads when the skin does not set it.
const std::u16string not_set = u"199901";

// Alignment codes passed to draw_text in paint_text: the text is placed at its left edge, which
// scroll_ moves.
constexpr int h_left = 0;
constexpr int v_centre = 1;

// A single-line field holds no control characters: they are dropped from typed and pasted text.
std::u16string without_control_characters(std::u16string_view text) {
    std::u16string kept;
    kept.reserve(text.size());
    for (char16_t c : text) {
        // Keeps code units from 32 up, so "a\tb" becomes "ab" and a line feed is dropped.
        if (c >= 32) kept.push_back(c);
    }
    return kept;
}

// Positions are int32_t while string sizes are size_t.
int32_t length_of(const std::u16string& text) { return static_cast<int32_t>(text.size()); }

}  // namespace

ControlEditImpl::ControlEditImpl(FormBase* form, const std::u16string& name, int32_t kind) : Control(form, name, kind) {
    for (Color& c : colors_) c = Color{0, 0, 0, 255};
    // Read only here, not on reload, so entered text survives a skin reload; it must be set before
    // load_edit_properties passes it to the new implementation.
    text_ = get_string_property(u"Text", u"");
    set_gestures(true);
    load_edit_properties();
    relayout();
    // The blink timer starts only if the implementation is skinned when the control is built.
    if (is_skinned()) set_timer(blink_seconds);
}

ControlEditImpl::~ControlEditImpl() = default;

void ControlEditImpl::reload_properties() {
    Control::reload_properties();
    // Rebuilds the implementation as well, with the current text, rectangle and mode.
    load_edit_properties();
}

void ControlEditImpl::load_edit_properties() {
    // The old implementation goes first. Until the new one exists, is_skinned is false, so the key
    // and text handlers decline and the focus handlers skip it.
    implementation_.reset();
    border_min_ = get_point_property(u"BorderMin", Point());
    border_max_ = get_point_property(u"BorderMax", Point());
    check_unsupported_string_property(u"InputMode");
    caret_width_ = 1;

    Picture& normal = pictures_[NORMAL];
    normal = get_picture_property(u"Normal", Picture());
    // Each fallback is loaded before it is used: Readonly falls back to Disabled and then Normal,
    // HighlightedFocused to Highlighted, and Selection to nothing.
    pictures_[HIGHLIGHTED] = get_picture_property(u"Highlighted", normal);
    pictures_[DISABLED] = get_picture_property(u"Disabled", normal);
    pictures_[READONLY] = get_picture_property(u"Readonly", pictures_[DISABLED]);
    pictures_[SELECTION] = get_picture_property(u"Selection", Picture());
    pictures_[HIGHLIGHTED_FOCUSED] = get_picture_property(u"HighlightedFocused", pictures_[HIGHLIGHTED]);
    pictures_[NORMAL_FOCUSED] = get_picture_property(u"NormalFocused", normal);

    fonts_[TEXT_NORMAL] = get_font_property(u"Normal", Font());
    // Fonts and colours follow the same chain: Readonly to Disabled to Normal.
    fonts_[TEXT_DISABLED] = get_font_property(u"Disabled", fonts_[TEXT_NORMAL]);
    fonts_[TEXT_READONLY] = get_font_property(u"Readonly", fonts_[TEXT_DISABLED]);

    colors_[TEXT_NORMAL] = get_color_property(u"Normal", Color{0, 0, 0, 255});
    colors_[TEXT_DISABLED] = get_color_property(u"Disabled", colors_[TEXT_NORMAL]);
    colors_[TEXT_READONLY] = get_color_property(u"Readonly", colors_[TEXT_DISABLED]);
    selection_color_ = get_color_property(u"Selection", colors_[TEXT_NORMAL]);
    // SelectionFocused falls back to Selection, which falls back to the normal text colour.
    selection_focused_color_ = get_color_property(u"SelectionFocused", selection_color_);

    readonly_ = get_int_property(u"Readonly", 0) != 0;
    // Only compared with not_set. Any value the skin gives brings up the message box and is never
    // applied; set_password_char is the only setter.
    if (get_string_property(u"PasswordChar", not_set) != not_set) {
        Form* root = get_form_root();
        // The form may be half-built: the box's own loop must not hand it any message.
        std::unique_ptr<FormImpl::FormHold> hold;
        if (root) hold = std::make_unique<FormImpl::FormHold>(root->get_window());
        FormImpl::message_box(root, u"Unsupported", u"PasswordChar");
    }
    // Forces measure to lay out again, as the fonts may have changed.
    measured_ = false;

    implementation_ = make_edit_implementation(this);
    // The new implementation starts with the control's rectangle, input mode, read-only flag, text
    // and visibility.
    implementation_->set_rect(get_position(), get_size());
    implementation_->set_input_mode(input_mode_);
    implementation_->set_readonly(readonly_);
    implementation_->set_text(text_);
    implementation_->set_visible(is_visible());
}

void ControlEditImpl::set_text(const std::u16string& text) {
    if (text == text_) return;
    const int32_t old_end = length_of(text_);
    // Text "abc" with anchor 1 and caret 3, set to "abcdef", keeps anchor 1 and moves the caret to
    // 6.
    const bool anchor_at_end = anchor_ == old_end;
    const bool caret_at_end = caret_ == old_end;
    text_ = text;
    implementation_->set_text(text_);
    const int32_t end = length_of(text_);
    // A shorter text is clamped by set_selection; the repaint below happens even when
    // set_selection returns early.
    set_selection(anchor_at_end ? end : anchor_, caret_at_end ? end : caret_);
    notify_text_changed();
    invalidate();
}

void ControlEditImpl::set_selection(int32_t start, int32_t end) {
    // Clamped before the comparison, so that a text grown shorter never leaves them past its end.
    const int32_t length = length_of(text_);
    const platform::GraphemeSteps steps(text_);
    // With text "abc", start -5 gives 0 and end 9 gives 3.
    const int32_t anchor = steps.floor(std::clamp(start, 0, length));
    const int32_t caret = steps.floor(std::clamp(end, 0, length));
    // An unchanged selection neither reaches the implementation nor repaints.
    if (anchor == anchor_ && caret == caret_) return;
    anchor_ = anchor;
    caret_ = caret;
    implementation_->set_selection(anchor_, caret_);
    invalidate();
}

void ControlEditImpl::set_password_char(char16_t password_char) {
    if (password_char == password_char_) return;
    password_char_ = password_char;
    // The shown text changes, so the cached layout is dropped.
    measured_ = false;
    invalidate();
}

void ControlEditImpl::set_input_mode(const std::u16string& mode) {
    // Kept so that a reload can hand it to the new implementation.
    input_mode_ = mode;
    implementation_->set_input_mode(input_mode_);
}

void ControlEditImpl::notify_text_changed() { on_text_changed(this); }
void ControlEditImpl::fire(const ButtonEvent& event) { on_control_event(this, event); }

// False while there is no implementation, else whether the implementation took the focus.
bool ControlEditImpl::on_form_activated() { return implementation_ && implementation_->take_focus(); }

void ControlEditImpl::on_focus_gained() {
    Form* root = get_form_root();
    // The input panel opens only for an enabled, writable field; losing focus closes it in every
    // case.
    if (root && is_enabled() && !readonly_) root->get_window()->set_input_panel(true);
    invalidate();
    // None only while a reload makes the next one.
    if (implementation_) implementation_->on_focus_gained();
}

void ControlEditImpl::on_focus_lost(Control*) {
    // Counter 0 is in the shown half of the blink, so the caret appears at once when focus
    // returns.
    blink_counter_ = 0;
    if (Form* root = get_form_root()) root->get_window()->set_input_panel(false);
    invalidate();
    if (implementation_) implementation_->on_focus_lost();
}

void ControlEditImpl::on_visibility_changed(bool visible) {
    Control::on_visibility_changed(visible);
    if (implementation_) implementation_->set_visible(visible);
}

void ControlEditImpl::set_rect(Point position, Point size) {
    Control::set_rect(position, size);
    if (implementation_) implementation_->set_rect(position, size);
}

// Positions and measuring.

std::u16string ControlEditImpl::shown_text() const {
    // One mask character per UTF-16 unit keeps the shown text as long as text_, so positions in
    // one are positions in the other; a surrogate pair shows as two.
    return password_char_ ? std::u16string(text_.size(), password_char_) : text_;
}

void ControlEditImpl::measure() {
    const std::u16string shown = shown_text();
    FontRep* font = fonts_[text_state()].rep();
    // The cache holds while the shown text and the state's font stay the same; a switch to
    // disabled or read-only changes the font and lays out again.
    if (measured_ && shown == measured_text_ && font == measured_font_) return;
    // Laid out whole, as it is drawn: shaped, and in the order it is read.
    layout_ = fonts_[text_state()].layout_line(shown);
    measured_text_ = shown;
    measured_font_ = font;
    measured_ = true;
}

int32_t ControlEditImpl::x_of(int32_t position) {
    measure();
    return layout_.caret_x(position);
}

int32_t ControlEditImpl::hit_index(Point point) {
    // The point becomes an offset from the text's left edge: position x 10, border 3, scroll_ -20
    // and a tap at 50 give 57.
    measure();
    // The shown text may be a password's characters, each a letter of its own.
    return platform::GraphemeSteps(text_).floor(layout_.position_at(point.x - get_position().x - border_min_.x - scroll_));
}

int32_t ControlEditImpl::word_start(int32_t position) const {
    const int32_t length = length_of(text_);
    // Past the end counts as no space, so from the end the scan starts in the last word.
    const auto space_at = [&](int32_t i) { return i < length && is_space(text_[size_t(i)]); };
    int32_t i = position;
    while (i > 0 && space_at(i)) --i;
    while (i > 0 && !space_at(i)) --i;
    // Steps past the space the scan stopped on. In "ab cd", position 4 gives 3, and position 2, a
    // space, gives 0, the start of the word before.
    if (space_at(i)) ++i;
    return i;
}

int32_t ControlEditImpl::word_end(int32_t position) const {
    const int32_t length = length_of(text_);
    int32_t i = position;
    while (i < length && !is_space(text_[size_t(i)])) ++i;
    while (i < length && is_space(text_[size_t(i)])) ++i;
    // The word and the spaces after it: in "ab cd", position 0 gives 3.
    return i;
}

// Editing.

void ControlEditImpl::edited(std::u16string text, int32_t position) {
    const bool changed = text != text_;
    text_ = std::move(text);
    // After an insertion, even where it became one letter with the marks after it.
    anchor_ = caret_ = platform::GraphemeSteps(text_).ceil(position);
    // Only a real change notifies; the repaint happens either way.
    if (changed) notify_text_changed();
    invalidate();
}

void ControlEditImpl::replace_selection(const std::u16string& text) {
    const size_t low = size_t(std::min(anchor_, caret_));
    const size_t high = size_t(std::max(anchor_, caret_));
    // "hello" with anchor 4, caret 1 and text "X" becomes "hXo" with the caret at 2. readonly_ is
    // not tested here; the callers test it.
    edited(text_.substr(0, low) + text + text_.substr(high), static_cast<int32_t>(low + text.size()));
}

void ControlEditImpl::delete_selection() {
    if (readonly_) return;
    replace_selection(u"");
}

void ControlEditImpl::delete_next() {
    if (has_selection()) {
        delete_selection();
    } else if (caret_ < length_of(text_)) {
        // The whole letter after the caret goes, marks included.
        const int32_t next = platform::GraphemeSteps(text_).next(caret_);
        edited(text_.substr(0, size_t(caret_)) + text_.substr(size_t(next)), caret_);
    }
}

void ControlEditImpl::delete_previous() {
    if (has_selection()) {
        delete_selection();
    } else if (caret_ > 0) {
        // The caret moves to where backspace_from says the removed piece starts.
        const int32_t previous = platform::GraphemeSteps(text_).backspace_from(caret_);
        edited(text_.substr(0, size_t(previous)) + text_.substr(size_t(caret_)), previous);
    }
}

bool ControlEditImpl::copy() {
    // With nothing selected the clipboard keeps what it holds.
    if (!can_copy()) return false;
    const size_t low = size_t(std::min(anchor_, caret_));
    const std::u16string selected = text_.substr(low, size_t(std::max(anchor_, caret_)) - low);
    // Counts the terminating null: "abc" takes 8 bytes.
    const size_t bytes = (selected.size() + 1) * sizeof(char16_t);
    ClipboardWriter writer(ClipboardFormat::UNICODETEXT, static_cast<UINT>(bytes), true);
    // Without clipboard memory nothing is copied, and cut keeps the selection.
    if (!writer.has_memory()) return false;
    std::memcpy(writer.data(), selected.c_str(), bytes);
    return true;
}

void ControlEditImpl::cut() {
    // Only what reached the clipboard leaves the text.
    if (!readonly_ && copy()) delete_selection();
}

bool ControlEditImpl::clipboard_has_text() {
    ClipboardReader reader(ClipboardFormat::UNICODETEXT);
    if (!reader.has_data()) return false;
    const UINT size = reader.size();
    // A whole number of UTF-16 units, at least one, that keeps something after filtering; so Paste
    // is enabled only when a paste would insert text.
    return size >= 2 && size % 2 == 0 && !without_control_characters(reader.text()).empty();
}

void ControlEditImpl::paste() {
    if (readonly_) return;
    std::u16string text;
    {
        // The reader lives only inside this block, so it is gone before the text changes and the
        // form is notified.
        ClipboardReader reader(ClipboardFormat::UNICODETEXT);
        if (!reader.has_data()) return;
        const UINT size = reader.size();
        if (size < 2 || size % 2 != 0) return;
        text = without_control_characters(reader.text());
    }
    // Nothing to insert leaves the selection as it is.
    if (!text.empty()) replace_selection(text);
}

// Keys and text.

void ControlEditImpl::restart_blink() { blink_counter_ = 0; }

void ControlEditImpl::move_left() {
    // With Ctrl the target moves on to word_start of where it lands.
    int32_t target = platform::GraphemeSteps(text_).previous(caret_);
    if (is_key_down(Key::Ctrl)) target = word_start(target);
    if (!is_key_down(Key::Shift)) {
        // Without Shift the selection collapses at the target; with Shift only the caret moves,
        // and at 0 nothing moves.
        anchor_ = caret_ = target;
    } else if (caret_ != 0) {
        caret_ = target;
    }
}

void ControlEditImpl::move_right() {
    int32_t target = platform::GraphemeSteps(text_).next(caret_);
    // With Ctrl the caret goes past the rest of the word and its spaces.
    if (is_key_down(Key::Ctrl)) target = word_end(target);
    caret_ = target;
    if (!is_key_down(Key::Shift)) anchor_ = target;
}

bool ControlEditImpl::on_keydown(Key key) {
    // Keys go elsewhere when the native edit does the work or while the pen is selecting.
    if (!is_skinned() || selecting_) return false;
    const bool ctrl = is_key_down(Key::Ctrl);
    const bool shift = is_key_down(Key::Shift);
    // Cases that return skip the blink restart and repaint at the end; the caret moves break out
    // of the switch to reach them.
    switch (key) {
    case Key::C:
        if (!ctrl) return false;
        copy();
        return true;
    case Key::Insert:
        // Ctrl+Insert copies and Shift+Insert pastes.
        if (ctrl) {
            copy();
        } else if (shift) {
            paste();
        } else {
            return false;
        }
        return true;
    case Key::V:
        if (!ctrl) return false;
        paste();
        return true;
    case Key::X:
        if (!ctrl) return false;
        cut();
        return true;
    case Key::A:
        // The desktop's select-all, as the context menu's Select All.
        if (!ctrl) return false;
        set_selection(0, length_of(text_));
        return true;
    case Key::Del:
        if (shift) {
            // Shift+Del cuts.
            cut();
        } else if (!readonly_) {
            delete_next();
            invalidate();
        }
        return true;
    case Key::Left:
        move_left();
        break;
    case Key::Right:
        move_right();
        break;
    case Key::Backspace:
        if (!readonly_) {
            delete_previous();
            invalidate();
        }
        return true;
    case Key::Home:
        // Home and End go to the text's ends, and with Shift the anchor stays where it was.
        caret_ = 0;
        if (!shift) anchor_ = 0;
        break;
    case Key::End:
        caret_ = length_of(text_);
        if (!shift) anchor_ = caret_;
        break;
    case Key::ContextMenu: {
        const int32_t inner_height = get_size().y - border_min_.y - border_max_.y;
        // The menu opens at the caret, halfway down the area inside the borders.
        open_context_menu({get_position().x + border_min_.x + scroll_ + x_of(caret_), get_position().y + border_min_.y + inner_height / 2});
        return true;
    }
    default:
        return false;
    }
    restart_blink();
    invalidate();
    return true;
}

bool ControlEditImpl::on_text(const std::u16string& text) {
    if (!is_skinned()) return false;
    // A password field's characters stay out of the log.
    Log::instance() << "on_text" << (password_char_ ? std::u16string(text.size(), u'*') : text) << "\n";
    // A read-only field refuses typed text so it can go elsewhere; during a pen selection the text
    // is swallowed.
    if (readonly_) return false;
    if (selecting_) return true;
    if (text.empty()) {
        // Empty text clears the whole field, not only the selection.
        set_text(u"");
        return true;
    }
    const std::u16string typed = without_control_characters(text);
    // Text made only of control characters is consumed without effect.
    if (typed.empty()) return true;
    replace_selection(typed);
    restart_blink();
    return true;
}

// Pen.

void ControlEditImpl::on_mouse_enter() { invalidate(); }
void ControlEditImpl::on_mouse_leave() { invalidate(); }

void ControlEditImpl::on_mouse_down(Point point, bool double_click) {
    // Pen selection starts; the key and text handlers hold off until the pen comes up.
    selecting_ = true;
    anchor_ = caret_ = hit_index(point);
    if (double_click) {
        caret_ = word_end(caret_);
        // A double tap selects the word with its trailing spaces.
        anchor_ = word_start(anchor_);
    }
    last_down_ = point;
    invalidate();
}

void ControlEditImpl::on_mouse_move(Point point) {
    if (!selecting_) return;
    caret_ = hit_index(point);
    invalidate();
}

void ControlEditImpl::on_mouse_up(Point point, bool double_click) {
    if (!selecting_) return;
    selecting_ = false;
    // The caret moves only if the pen left the down point, so a double tap's word selection
    // survives.
    if (point != last_down_) caret_ = hit_index(point);
    // The form hears the tap, with 1 for a double tap and 0 otherwise.
    fire(ButtonEvent{double_click ? 1 : 0, point.x, point.y});
    invalidate();
    restart_blink();
}

void ControlEditImpl::on_mouse_down_2(Point, bool) {}

// Opens the context menu at the point of release.
void ControlEditImpl::on_mouse_up_2(Point point, bool) { open_context_menu(point); }

// The context menu.

MenuItem ControlEditImpl::make_context_menu() const {
    const bool selection = has_selection();
    const bool password = password_char_ != 0;
    // Everything is selected when the selection spans 0 to the text's length.
    const bool whole = std::min(anchor_, caret_) == 0 && std::max(anchor_, caret_) == length_of(text_);
    MenuItem menu(u"", u"");
    const auto add = [&](const char16_t* command, const char16_t* english, bool enabled) {
        MenuItem item(command, get_language_string(command, english));
        item.enabled = enabled;
        menu.children.push_back(item);
    };
    // A password field disables Cut and Copy, while Delete stays available.
    add(u"menuCut", u"Cut", selection && !readonly_ && !password);
    add(u"menuCopy", u"Copy", selection && !password);
    add(u"menuPaste", u"Paste", !readonly_ && clipboard_has_text());
    add(u"menuDelete", u"Delete", selection && !readonly_);
    menu.children.back().separator_after = true;
    // Select All is off for an empty text or one already wholly selected.
    add(u"menuSelectAll", u"Select All", !text_.empty() && !whole);
    return menu;
}

void ControlEditImpl::run_menu_command(const std::u16string& command) {
    if (command == u"menuCut") {
        cut();
    } else if (command == u"menuCopy") {
        copy();
    } else if (command == u"menuPaste") {
        paste();
    } else if (command == u"menuDelete") {
        delete_selection();
    } else if (command == u"menuSelectAll") {
        set_selection(0, length_of(text_));
    }
}

void ControlEditImpl::open_context_menu(Point point) {
    const MenuItem menu = make_context_menu();
    // Only the chosen command is used; an empty or unknown one does nothing.
    const std::u16string command = track_popup_menu(get_form_root(), menu, point, 0, 0).first;
    run_menu_command(command);
}

// Caret blink and painting.

void ControlEditImpl::on_timer(uint32_t) {
    if (!is_skinned() || !is_focused()) return;
    // The caret shows in the first half of the period; with period 10, repaints happen only at the
    // 4-to-5 step (hide) and the 9-to-0 step (show).
    const bool shown = blink_counter_ < blink_period_ / 2;
    blink_counter_ = (blink_counter_ + 1) % blink_period_;
    if (shown != (blink_counter_ < blink_period_ / 2)) invalidate();
}

ControlEditImpl::TextState ControlEditImpl::text_state() const {
    // Read-only wins over disabled.
    if (readonly_) return TEXT_READONLY;
    return is_enabled() ? TEXT_NORMAL : TEXT_DISABLED;
}

const Picture& ControlEditImpl::background() const {
    if (readonly_) return pictures_[READONLY];
    if (!is_enabled()) return pictures_[DISABLED];
    // Hover picks the highlighted pictures, in their focused variant when focused.
    if (is_hovered()) return pictures_[is_focused() ? HIGHLIGHTED_FOCUSED : HIGHLIGHTED];
    return pictures_[is_focused() ? NORMAL_FOCUSED : NORMAL];
}

const Picture& ControlEditImpl::hit_picture() const {
    if (readonly_) return pictures_[READONLY];
    if (!is_enabled()) return pictures_[DISABLED];
    // Hit testing ignores focus and uses only the unfocused pictures.
    return pictures_[is_hovered() ? HIGHLIGHTED : NORMAL];
}

bool ControlEditImpl::hit_test(Point point) {
    // No implementation, as during a reload, means no hit.
    if (!implementation_) return false;
    // Transparent pixels of the state's picture let the tap through.
    return !hit_picture().is_transparent_at(point, get_position(), get_size());
}

void ControlEditImpl::paint(Painter& painter, Point, Point) {
    background().draw(painter, get_position(), get_size());
    // Text, selection and caret are drawn only when skinned.
    if (is_skinned()) paint_text(painter);
}

void ControlEditImpl::paint_text(Painter& painter) {
    const TextState state = text_state();
    const Font& font = fonts_[state];
    const std::u16string shown = shown_text();
    measure();

    const Point inner_position = get_position() + border_min_;
    const Point inner_size = get_size() - border_min_ - border_max_;
    // The caret's width is kept free at the right, so a caret at the end fits.
    const int32_t usable = inner_size.x - caret_width_;
    const int32_t full = layout_.width;
    // A text end left of the right edge is pulled back to it; then a short text sits at the left,
    // as scroll_ is never positive.
    if (scroll_ + full < usable) scroll_ = usable - full;
    if (scroll_ > 0) scroll_ = 0;
    const int32_t caret_x = scroll_ + x_of(caret_);
    // Keeps the caret in view: usable 100, text width 300, scroll_ 0 and the caret at 250 give
    // scroll_ -150, which puts the caret at 100.
    if (caret_x < 0) {
        scroll_ -= caret_x;
    } else if (caret_x > usable) {
        scroll_ += usable - caret_x;
    }

    // No caret while the pen is selecting, in the hidden half of the blink, or without focus.
    const bool caret_shows = !selecting_ && blink_counter_ < blink_period_ / 2 && is_focused();
    const int32_t low = std::min(anchor_, caret_);
    const int32_t high = std::max(anchor_, caret_);
    const int32_t left = inner_position.x + scroll_;
    const int32_t inner_right = inner_position.x + inner_size.x;
    // Selection pieces, measured from the text's left edge.
    const std::vector<platform::Span> pieces = layout_.spans(low, high);
    painter.push_clip(inner_position, inner_size);
    paint_selection(painter, pieces, inner_position, inner_size, caret_shows);

    // The text is drawn whole, so that its letters stay joined, in the state's colour outside
    // the selection's pieces and in the selection's colour inside them.
    const Color normal = colors_[state];
    const Color selected = is_focused() ? selection_focused_color_ : selection_color_;
    const auto draw_within = [&](int32_t from, int32_t to, Color color) {
        if (to <= from) return;
        painter.push_clip({from, inner_position.y}, {to - from, inner_size.y});
        // The box is at least as wide as the laid-out text and reaches the inner right edge; only
        // the clip limits what shows.
        font.draw_text(painter, color, shown, {left, inner_position.y}, {std::max(full, inner_right - left), inner_size.y}, h_left,
                       v_centre);
        painter.pop_clip();
    };
    // stretches splits the visible range into selected and unselected parts.
    for (const platform::Stretch& s : platform::stretches(pieces, left, inner_position.x, inner_right)) {
        draw_within(s.left, s.right, s.selected ? selected : normal);
    }
    painter.pop_clip();
}

void ControlEditImpl::paint_selection(Painter& painter, std::vector<platform::Span> pieces, Point inner_position, Point inner_size,
                                      bool caret_shows) {
    const int32_t left = inner_position.x + scroll_;
    for (platform::Span& piece : pieces) {
        // Pieces move from text coordinates to painter coordinates.
        piece.left += left;
        piece.right += left;
    }
    if (caret_shows) {
        // The caret is a gap where it stands inside the selection, else one more column of it.
        const int32_t x = left + x_of(caret_);
        auto inside = std::find_if(pieces.begin(), pieces.end(), [&](const platform::Span& p) { return p.left <= x && x < p.right; });
        if (inside != pieces.end()) {
            // Piece [10, 50) with the caret at 30 and width 1 becomes [10, 30) and [31, 50).
            const platform::Span after{x + caret_width_, inside->right};
            inside->right = x;
            if (after.right > after.left) pieces.insert(std::next(inside), after);
        } else {
            // Outside the selection the caret is its own column, passed with the other pieces to
            // join_spans.
            pieces.push_back({x, x + caret_width_});
            platform::join_spans(pieces);
        }
    }
    for (const platform::Span& piece : pieces) {
        if (piece.right > piece.left) {
            // The caret is drawn with the Selection picture too, at the full inner height.
            pictures_[SELECTION].draw(painter, {piece.left, inner_position.y}, {piece.right - piece.left, inner_size.y});
        }
    }
}

}  // namespace skinner
