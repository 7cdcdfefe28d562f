/*
 * Every box goes through message_box, which calls the function a test set, or MessageBoxW when
 * none is set; the opener reports take their text from the language's properties and show it with
 * the program's name as caption.
 */
#include "app/MessageBox.h"

#include "base/Strings.h"
#include "platform/kernel/Core.h"
#include "ui/skin/Properties.h"

namespace app {

namespace {

// Null until a test sets it; set_message_box_function overwrites it each time.
MessageBoxFunction replacement = nullptr;

}  // namespace

int message_box(HWND owner, const std::u16string& text, const std::u16string& caption, UINT type) {
    if (replacement) return replacement(owner, text, caption, type);
    return MessageBoxW(owner, text.c_str(), caption.c_str(), type);
}

void set_message_box_function(MessageBoxFunction function) { replacement = function; }

namespace {

void tell_about_opener(HWND owner, const std::u16string& text, skinner::Properties& properties) {
    message_box(owner, text, properties.get_string(u"skin_ProgramName", u"Vantrel"), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace

void tell_when_no_opener(DWORD error, HWND owner, skinner::Properties& properties) {
    if (error != ERROR_NO_ASSOCIATION) return;
    tell_about_opener(owner, properties.get_string(u"No_opener"), properties);
}

void tell_opener_failed(DWORD status, HWND owner, skinner::Properties& properties) {
    // The language's sentence ends with the status, which a line break never parts from it.
    using skinner::operator<<;
    std::u16string text = properties.get_string(u"Opener_failed");
    // int(status) prints the DWORD as a signed number, so a status above 0x7FFFFFFF shows as
    // negative.
    text << u"\u00A0" << int(status) << u".";
    tell_about_opener(owner, text, properties);
}

}  // namespace app
