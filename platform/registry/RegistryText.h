#pragma once
// The registry store's file as text: ASCII lines of "[key path]" and of "name"=dword:, =text:
// or =sz: values; every character outside printable ASCII, and the characters that delimit the
// fields, written as %uXXXX. A string that ends with its terminator is written as text: without
// it; sz: holds a string's units exactly (files written before text: existed hold their strings
// so, terminator and all). Lines it cannot read are kept as they are, in their places: they may
// be another program's. A key needs no line of its own while a key below it has one. Hand-edited
// files read the same: a UTF-8 byte-order mark, blanks at a line's end, and LF, CR LF or CR line
// ends; every line keeps its bytes and its line end.
#include <cstddef>
#include <cstdint>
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
    size_t read_at = 0;     // while the file is read: the place of its line among the lines
};

// One level of the key tree; each key owns the keys below it.
struct Key {
    Key() = default;
    // Releases the keys below one at a time: a key may be thousands of levels deep.
    ~Key();
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    std::u16string name;                                      // as first written, e.g. Software
    bool has_line = false;                                    // the file has a line opening it
    std::map<std::u16string, Value> values;                   // by folded name
    std::map<std::u16string, std::unique_ptr<Key>> children;  // by folded name
};

// memcpy, but an empty copy may have null pointers (an empty vector's data).
void copy_bytes(void* to, const void* from, size_t count);

// Splits a key path at '\'; empty components are refused.
std::optional<std::vector<std::u16string>> split_key_path(std::u16string_view path);

// One line of the store file: its bytes lie in the document's text.
struct Line {
    enum Kind : uint8_t { verbatim, key_line, value_line };
    Kind kind = verbatim;
    bool opens_section = false;  // a key line, or a line the store cannot read that starts like one
    uint8_t end = 0;             // bytes of its line end: 0 only for a last line without one
    size_t start = 0;            // of its bytes in the text
    size_t size = 0;             // without the line end
    Key* key = nullptr;          // of the key line, or the key that holds the value
    std::u16string value;        // folded name of a value line's value
};

// The store: its keys as a tree under the four roots, and the file's text with its lines.
class Document {
public:
    // The key of a path of components (the first a root name), or null. Its path as first
    // written goes to stored_path when asked for.
    Key* find(const std::vector<std::u16string>& parts, std::u16string* stored_path = nullptr) const;
    // The key, made with every key above it when missing.
    Key& add(const std::vector<std::u16string>& parts);
    const Key& top() const { return *top_; }

    std::string text;                // the file as last read or written
    std::vector<Line> lines;         // in the file's order
    std::string line_end = "\n";     // of the lines it adds: the file's own
    int problems = 0;                // lines it could not read

private:
    friend class PendingChange;
    std::unique_ptr<Key> top_ = std::make_unique<Key>();  // holds the roots
};

// A change to one key's values, the key made (with the keys above it) when missing. Unless
// kept, it is undone when it ends: the document then holds what it held before.
class PendingChange {
public:
    PendingChange(Document& doc, const std::vector<std::u16string>& parts);
    ~PendingChange();
    PendingChange(const PendingChange&) = delete;
    PendingChange& operator=(const PendingChange&) = delete;

    Key& key() { return *key_; }
    bool made_key() const { return made_under_ != nullptr; }
    void keep() { kept_ = true; }

private:
    Key* key_ = nullptr;
    Key* made_under_ = nullptr;  // the key below which the first new key was made
    std::u16string made_;        // that new key's folded name
    std::map<std::u16string, Value> values_;  // the key's values before
    bool kept_ = false;
};

// The text a document would be written as, and its lines.
struct Rendering {
    std::string text;
    std::vector<Line> lines;
};

// The lines as they were, each value line as its value is now (unchanged lines keep their
// bytes, removed values drop out), the values new to a key at the end of its first section,
// and new keys that hold values or no keys at the end. The document is not changed.
Rendering render(const Document& doc);

// Makes the rendering the document's text, once the file holds it.
void commit(Document& doc, Rendering rendering);

// Bad lines are kept as they are, and reported (when told to) in one line per read; values
// under a bad key line are kept with it.
Document parse(std::string text, const std::string& file, bool report);

}  // namespace platform::registry_text
