#pragma once
// Conversions between the program's UTF-16 text and the host's UTF-8 names, and the
// case folding that device paths and masks compare with.
#include <string>
#include <string_view>

namespace platform {

// The character at a unit index and the units it takes (an unpaired surrogate stands for itself).
char32_t code_point_at(std::u16string_view text, size_t index, size_t& units);

// Text (typed, pasted, logged): unpaired surrogates and invalid bytes become U+FFFD.
std::string utf8_from_utf16(std::u16string_view text);
std::u16string utf16_from_utf8(std::string_view text);

// Host file names are bytes, not always UTF-8 (old archives, other systems' disks). A name
// decodes as UTF-8 with each byte outside a valid sequence standing as the lone surrogate
// U+DC00 + byte (U+DC80-U+DCFF). Valid UTF-8 never holds a surrogate, so every name has a text
// of its own and comes back from it byte for byte.
std::u16string utf16_from_host_name(std::string_view name);
// The name a text decodes from; false for a text no name decodes to (another unpaired
// surrogate, or stand-ins for bytes that would form valid UTF-8), which names no file.
bool host_name_from_utf16(std::u16string_view text, std::string& name);
// The text with each unpaired surrogate (a stand-in byte among them) as U+FFFD: what a name
// shows, and a text any host takes as a name.
std::u16string shown_text(std::u16string_view text);

// Simple lower-case mapping of one UTF-16 code unit (ASCII, Latin-1, Latin Extended-A,
// Greek, Cyrillic), enough for file names to compare without regard to case.
char16_t fold_case(char16_t c);
bool equal_ignoring_case(std::u16string_view a, std::u16string_view b);

}  // namespace platform
