#pragma once
// The registry store's file as text: ASCII lines of "[key path]" and of "name"=dword:, =text:
// or =sz: values; every character outside printable ASCII, and the characters that delimit the
// fields, written as %uXXXX. A string that ends with its terminator is written as text: without
// it; sz: holds a string's units exactly (files written before text: existed hold their strings
// so, terminator and all). Lines it cannot read are kept as they are, in their places: they may
// be another program's. A key needs no line of its own while a key below it has one.
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Types.h"
#include "platform/registry/Registry.h"

namespace platform::registry_text {

inline constexpr const char16_t* root_names[] = {u"HKEY_CLASSES_ROOT", u"HKEY_CURRENT_USER", u"HKEY_LOCAL_MACHINE",
                                                 u"HKEY_USERS"};

// Key names and value names compare through their folded (lower-case) text.
std::u16string fold(std::u16string_view text);

struct Value {
    std::u16string name;
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    bool has_line = false;  // the file has a line of it
    bool changed = false;   // its line no longer says what it holds
};

// One level of the key tree; the document owns every key.
struct Key {
    std::u16string name;                     // as first written, e.g. Software
    bool has_line = false;                   // the file has a line opening it
    std::map<std::u16string, Value> values;  // by folded name
    std::map<std::u16string, Key*> children;  // by folded name
};

// memcpy, but an empty copy may have null pointers (an empty vector's data).
void copy_bytes(void* to, const void* from, size_t count);

// Splits a key path at '\'; empty components are refused.
std::optional<std::vector<std::u16string>> split_key_path(std::u16string_view path);

// One line of the store file.
struct Line {
    enum Kind { verbatim, key_line, value_line };
    Kind kind = verbatim;
    std::string text;      // as read or written, without its '\n'
    Key* key = nullptr;    // of the key line, or the key that holds the value
    std::u16string value;  // folded name of a value line's value
};

// The store: its keys as a tree under the four roots, and the file's lines in their order.
class Document {
public:
    Document();

    // The key of a path of components (the first a root name), or null. Its path as first
    // written goes to stored_path when asked for.
    Key* find(const std::vector<std::u16string>& parts, std::u16string* stored_path = nullptr) const;
    // The key, made with every key above it when missing.
    Key& add(const std::vector<std::u16string>& parts);
    Key& top() const { return *keys_.front(); }

    std::vector<Line> lines;
    int problems = 0;

private:
    std::vector<std::unique_ptr<Key>> keys_;  // the top (holding the roots) first
};

// The text of the store: the lines as they were, each value line as its value is now
// (unchanged lines keep their bytes, removed values drop out), the values new to a key at the
// end of its first section, and new keys that hold values or no keys at the end. The
// document's lines become those of the text: a document whose text does not reach the file
// must be read again.
std::string serialise(Document& doc);

// Bad lines are reported (when told to) and kept as they are; values under a bad key line are
// kept with it.
Document parse(const std::string& text, const std::string& file, bool report);

}  // namespace platform::registry_text
