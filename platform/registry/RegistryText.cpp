/*
 * Reads and writes the registry store's text. parse splits the file into Lines and builds a Key
 * tree under a hidden top key, tagging each line as a key line, a value line or a verbatim line.
 * render replays those lines: it rewrites changed values, drops removed ones, and appends new
 * values and keys. commit then adopts that output and marks what now has a line. PendingChange
 * creates a key path and copies its values so a change can be undone when it ends. Names compare
 * through fold, and escape_into and unescape carry non-printable and delimiter characters as
 * %uXXXX.
 */
#include "platform/registry/RegistryText.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/kernel/Core.h"
#include "platform/text/Text.h"

namespace platform::registry_text {

namespace {

// Each UTF-16 unit that is printable ASCII, other than % and " (and [ or ] inside a key path), is
// copied as one byte. Any other unit becomes %u and four upper-case hex digits, e.g. 0x00E9
// becomes %u00E9; a surrogate pair becomes two escapes.
void escape_into(std::string& out, std::u16string_view text, bool in_key) {
    static const char hex[] = "0123456789ABCDEF";
    for (char16_t c : text) {
        bool plain = c >= 0x20 && c < 0x7F && c != u'%' && c != u'"' && !(in_key && (c == u'[' || c == u']'));
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "%u";
            // Shifts of 12, 8, 4 and 0 give the digits most significant first.
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(hex[(c >> shift) & 0xF]);
            }
        }
    }
}

// Accepts both cases; -1 marks a character that is no hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Needs exactly `digits` characters, e.g. "0000002A" with 8 gives 42; a shorter or longer field,
// or any non-hex character, gives nullopt. Eight digits always fit a uint32_t.
std::optional<uint32_t> parse_hex(std::string_view text, size_t digits) {
    if (text.size() != digits) {
        return std::nullopt;
    }
    uint32_t value = 0;
    for (char c : text) {
        int d = hex_digit(c);
        if (d < 0) {
            return std::nullopt;
        }
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}

// The inverse of escape_into. A % is accepted only as %u and four hex digits; raw control bytes,
// bytes of 0x7F and above, and '"' make the whole text unreadable. Raw '[' and ']' are accepted.
std::optional<std::u16string> unescape(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // An escape needs six characters from i, so a text ending in "%u00" fails here.
            if (i + 6 > text.size() || text[i + 1] != 'u') {
                return std::nullopt;
            }
            auto unit = parse_hex(text.substr(i + 2, 4), 4);
            if (!unit) {
                return std::nullopt;
            }
            out.push_back(static_cast<char16_t>(*unit));
            // Together with the loop's ++i, this skips the six characters of the escape.
            i += 5;
        } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7F || c == '"') {
            return std::nullopt;
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

bool is_root_name(std::u16string_view name) {
    // The root names are folded once, on the first call, so "hkey_current_user" matches
    // HKEY_CURRENT_USER.
    static const std::vector<std::u16string> folded_roots = [] {
        std::vector<std::u16string> roots;
        for (const char16_t* root : root_names) {
            roots.push_back(fold(root));
        }
        return roots;
    }();
    const std::u16string folded = fold(name);
    for (const std::u16string& root : folded_roots) {
        if (folded == root) {
            return true;
        }
    }
    return false;
}

void append_key_line(std::string& out, std::u16string_view path) {
    out += '[';
    escape_into(out, path, true);
    out += ']';
}

bool ends_with_terminator(const std::vector<BYTE>& data) {
    // True when the last two bytes are zero, i.e. the data ends with a null UTF-16 unit.
    return data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0;
}

// Precondition: a REG_DWORD value holds at least 4 bytes, as 4 are read. Every other type is
// written as a string.
std::string value_text(const Value& value) {
    std::string out = "\"";
    escape_into(out, value.name, false);
    out += "\"=";
    if (value.type == REG_DWORD) {
        uint32_t v = 0;
        std::memcpy(&v, value.data.data(), 4);
        char text[16];
        std::snprintf(text, sizeof text, "dword:%08X", v);
        out += text;
    } else {
        // The terminator a string is stored with is no part of its text.
        const bool terminated = ends_with_terminator(value.data);
        // E.g. 6 bytes ending in two zero bytes give 2 units written as text:"..", while 4 bytes
        // without a terminator give 2 units written as sz:"..".
        std::u16string units(value.data.size() / 2 - (terminated ? 1 : 0), u'\0');
        copy_bytes(units.data(), value.data.data(), units.size() * 2);
        out += terminated ? "text:\"" : "sz:\"";
        escape_into(out, units, false);
        out += '"';
    }
    return out;
}

// The string of a text: or sz: value's quoted field, with the terminator text: implies.
std::optional<std::vector<BYTE>> string_data(std::string_view data) {
    const bool terminated = data.starts_with("text:\"");
    if (!terminated && !data.starts_with("sz:\"")) {
        return std::nullopt;
    }
    // The first quote is the one that closes the prefix, since neither prefix holds a quote before
    // it.
    const size_t quote = data.find('"');
    // Both quotes must be present: "sz:\"" alone has size 4 and quote 3, so 4 < 5 fails. Quotes
    // inside the field are refused by unescape.
    if (data.size() < quote + 2 || data.back() != '"') {
        return std::nullopt;
    }
    auto units = unescape(data.substr(quote + 1, data.size() - quote - 2));
    if (!units) {
        return std::nullopt;
    }
    if (terminated) {
        // text: stands for a string stored with its terminator, so the null unit is added back.
        units->push_back(u'\0');
    }
    std::vector<BYTE> bytes(units->size() * 2);
    copy_bytes(bytes.data(), units->data(), bytes.size());
    return bytes;
}

}  // namespace

// A–Z are lowered directly. CharLowerBuffW runs over the whole buffer only when some unit stays at
// 0x80 or above after that.
std::u16string fold(std::u16string_view text) {
    std::u16string folded(text);
    // Most names are ASCII, whose case the platform maps as here: a store of many keys reads faster.
    bool ascii = true;
    for (char16_t& c : folded) {
        if (c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c - u'A' + u'a');
        }
        ascii = ascii && c < 0x80;
    }
    if (!ascii) {
        CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    }
    return folded;
}

void copy_bytes(void* to, const void* from, size_t count) {
    if (count != 0) {
        std::memcpy(to, from, count);
    }
}

// Keeps each component's case. The loop runs while start <= size, so a trailing '\' leaves start
// == size and an empty component. An empty path, a leading '\' and a doubled '\' are refused the
// same way; "HKEY_CURRENT_USER\Software" gives two parts.
std::optional<std::vector<std::u16string>> split_key_path(std::u16string_view path) {
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(u'\\', start);
        if (end == std::u16string_view::npos) {
            end = path.size();
        }
        if (end == start) {
            return std::nullopt;
        }
        parts.emplace_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Moves every child into a local list and drains it, so each key is destroyed with an empty
// children map. Recursion stays one level deep however deep the tree is.
Key::~Key() {
    std::vector<std::unique_ptr<Key>> below;
    auto take_children = [&below](Key& key) {
        for (auto& [name, child] : key.children) {
            below.push_back(std::move(child));
        }
        key.children.clear();
    };
    take_children(*this);
    while (!below.empty()) {
        std::unique_ptr<Key> key = std::move(below.back());
        below.pop_back();
        take_children(*key);
    }
}

namespace {

// The key of a path below `from`, made with every key above it when missing. The first key
// made, if any, is told through its parent and folded name.
Key& make_path(Key& from, const std::vector<std::u16string>& parts, Key** made_under, std::u16string* made) {
    // Only the highest new key is recorded, because made_under is set only while still null.
    // Erasing that key from its parent removes the whole new branch. Maps are keyed by the folded
    // name; name keeps the part as given.
    Key* key = &from;
    for (const std::u16string& part : parts) {
        std::u16string folded = fold(part);
        // One search finds the key or the place a new one goes.
        auto child = key->children.lower_bound(folded);
        if (child == key->children.end() || child->first != folded) {
            if (made_under != nullptr && *made_under == nullptr) {
                *made_under = key;
                *made = folded;
            }
            // The lower_bound result is the hint, so the insertion needs no second search.
            child = key->children.emplace_hint(child, std::move(folded), std::make_unique<Key>());
            child->second->name = part;
        }
        key = child->second.get();
    }
    return *key;
}

}  // namespace

// Each part is folded before lookup. stored_path is appended to, with '\' between names. On a miss
// it may already hold the components that were found.
Key* Document::find(const std::vector<std::u16string>& parts, std::u16string* stored_path) const {
    Key* key = top_.get();
    for (const std::u16string& part : parts) {
        auto child = key->children.find(fold(part));
        if (child == key->children.end()) {
            return nullptr;
        }
        key = child->second.get();
        if (stored_path != nullptr) {
            if (!stored_path->empty()) {
                *stored_path += u'\\';
            }
            *stored_path += key->name;
        }
    }
    return key;
}

Key& Document::add(const std::vector<std::u16string>& parts) {
    return make_path(*top_, parts, nullptr, nullptr);
}

// The values are copied before any change, so the destructor can put them back.
PendingChange::PendingChange(Document& doc, const std::vector<std::u16string>& parts) {
    key_ = &make_path(*doc.top_, parts, &made_under_, &made_);
    values_ = key_->values;
}

PendingChange::~PendingChange() {
    if (kept_) {
        return;
    }
    // When a key was made, erasing the highest new key also frees key_ and every key made with it.
    // Otherwise only the values are restored, and keys that already existed stay.
    if (made_under_ != nullptr) {
        made_under_->children.erase(made_);
    } else {
        key_->values = std::move(values_);
    }
}

Rendering render(const Document& doc) {
    Rendering out;
    out.text.reserve(doc.text.size() + 256);
    out.lines.reserve(doc.lines.size() + 8);
    // Records each emitted line's start, size and line-end length as offsets into the new text.
    auto emit = [&](Line line, std::string_view bytes, std::string_view end) {
        // A last line without a line end is no longer the last.
        if (!out.lines.empty() && out.lines.back().end == 0) {
            out.text += doc.line_end;
            out.lines.back().end = static_cast<uint8_t>(doc.line_end.size());
        }
        line.start = out.text.size();
        line.size = bytes.size();
        line.end = static_cast<uint8_t>(end.size());
        out.text += bytes;
        out.text += end;
        out.lines.push_back(std::move(line));
    };
    auto new_line = [](Line::Kind kind, Key* key, const std::u16string& value) {
        Line line;
        line.kind = kind;
        line.opens_section = kind == Line::key_line;
        line.key = key;
        line.value = value;
        return line;
    };
    // A document without lines starts with a comment line describing the format.
    if (doc.lines.empty()) {
        emit(new_line(Line::verbatim, nullptr, u""),
             "; Vantrel registry: [key], then \"name\"=dword:XXXXXXXX, \"name\"=text:\"string\" (stored with its "
             "terminator) or \"name\"=sz:\"UTF-16 units\"",
             doc.line_end);
    }
    // A key's new values are emitted once only, at the end of its first section; later sections of
    // the same key get none.
    std::set<const Key*> placed;  // keys whose new values have their lines
    auto add_new_values = [&](Key* key) {
        if (!placed.insert(key).second) {
            return;
        }
        for (const auto& [name, value] : key->values) {
            if (!value.has_line) {
                emit(new_line(Line::value_line, key, name), value_text(value), doc.line_end);
            }
        }
    };
    // A section runs to the next line that opens a key, readable or not.
    const std::string_view old_text(doc.text);
    Key* section = nullptr;
    for (const Line& line : doc.lines) {
        // Unreadable lines that start with '[' also close the section, so new values never land
        // under a foreign or broken key line.
        if (line.opens_section && section) {
            add_new_values(section);
            section = nullptr;
        }
        const std::string_view bytes = old_text.substr(line.start, line.size);
        const std::string_view end = old_text.substr(line.start + line.size, line.end);
        if (line.kind == Line::key_line) {
            section = line.key;
        } else if (line.kind == Line::value_line) {
            // Looked up by folded name; a value no longer held drops its line from the output.
            auto value = line.key->values.find(line.value);
            if (value == line.key->values.end()) {
                continue;  // removed
            }
            // A changed value is written anew but keeps its line's original line end.
            if (value->second.changed) {
                emit(line, value_text(value->second), end);
                continue;
            }
        }
        // Verbatim and key lines, and unchanged value lines, keep their exact bytes and line ends.
        emit(line, bytes, end);
    }
    if (section) {
        add_new_values(section);
    }
    // Keys without a line, in order: those that hold values or no keys (the keys above them
    // need none, as reading a key's line makes every key above it).
    std::u16string path;
    // Depth-first in preorder. Children are pushed in reverse, so they pop in folded-name order.
    // path is shared and cut back to the parent's length before each key's name is added.
    std::vector<std::pair<Key*, size_t>> stack;  // a key, and the length of the path above it
    for (auto child = doc.top().children.rbegin(); child != doc.top().children.rend(); ++child) {
        stack.emplace_back(child->second.get(), 0);
    }
    while (!stack.empty()) {
        auto [key, above] = stack.back();
        stack.pop_back();
        path.resize(above);
        if (above != 0) {
            path += u'\\';
        }
        path += key->name;
        // E.g. a new HKEY_CURRENT_USER\A\B holding a value emits only [HKEY_CURRENT_USER\A\B]: A
        // holds a key and no values. A new key with neither values nor children still gets a line.
        if (!key->has_line && (!key->values.empty() || key->children.empty())) {
            std::string text;
            append_key_line(text, path);
            emit(new_line(Line::key_line, key, u""), text, doc.line_end);
            add_new_values(key);
        }
        for (auto child = key->children.rbegin(); child != key->children.rend(); ++child) {
            stack.emplace_back(child->second.get(), path.size());
        }
    }
    return out;
}

// Called once the file holds rendering.text. Marks every key and value with a line as written and
// clears changed, so the next render copies those lines.
void commit(Document& doc, Rendering rendering) {
    doc.text = std::move(rendering.text);
    doc.lines = std::move(rendering.lines);
    for (const Line& line : doc.lines) {
        if (line.kind == Line::key_line) {
            line.key->has_line = true;
        } else if (line.kind == Line::value_line) {
            auto value = line.key->values.find(line.value);
            if (value != line.key->values.end()) {
                value->second.has_line = true;
                value->second.changed = false;
            }
        }
    }
}

// Lines end at LF, CR LF or a lone CR. The first line end found becomes line_end; a file with none
// keeps "\n".
Document parse(std::string text, const std::string& file, bool report) {
    Document result;
    result.text = std::move(text);
    const std::string_view all(result.text);
    Key* current = nullptr;
    std::vector<bool> superseded;
    bool line_end_known = false;
    int first_problem_line = 0;
    const char* first_problem = nullptr;
    size_t next = 0;
    int line_number = 0;
    while (next < all.size()) {
        Line entry;
        entry.start = next;
        const size_t stop = all.find_first_of("\r\n", next);
        if (stop == std::string_view::npos) {
            entry.size = all.size() - next;
            next = all.size();
        } else {
            entry.size = stop - next;
            // substr keeps a CR at the very end of the text from reading past it.
            entry.end = all[stop] == '\r' && all.substr(stop + 1, 1) == "\n" ? 2 : 1;
            if (!line_end_known) {
                result.line_end = std::string(all.substr(stop, entry.end));
                line_end_known = true;
            }
            next = stop + entry.end;
        }
        ++line_number;
        // What is read of the line: without a byte-order mark before the first, nor blanks at its end.
        std::string_view line = all.substr(entry.start, entry.size);
        // A byte-order mark is skipped only at the start of the text; entry still spans its bytes.
        if (entry.start == 0 && line.starts_with("\xEF\xBB\xBF")) {
            line.remove_prefix(3);
        }
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) {
            line.remove_suffix(1);
        }
        // Taken from the trimmed text before any check, so an unreadable "[..." line still opens a
        // section for render.
        entry.opens_section = line.starts_with('[');
        auto problem = [&](const char* what) {
            // Every problem is counted; only the first one's line and reason are kept.
            if (result.problems++ == 0) {
                first_problem_line = line_number;
                first_problem = what;
            }
        };
        // Every line is kept, readable or not. superseded runs parallel to lines.
        auto keep = [&] {
            result.lines.push_back(std::move(entry));
            superseded.push_back(false);
        };
        if (line.empty() || line.front() == ';') {
            keep();
            continue;
        }
        if (line.front() == '[') {
            // Reset first, so values after a bad key line have no key and are kept verbatim with
            // it.
            current = nullptr;
            if (line.back() != ']') {
                problem("key line without ']'");
                keep();
                continue;
            }
            auto path = unescape(line.substr(1, line.size() - 2));
            auto parts = path ? split_key_path(*path) : std::nullopt;
            // parts is never empty, as split_key_path refuses an empty path.
            if (!parts || !is_root_name(parts->front())) {
                problem("bad key path");
                keep();
                continue;
            }
            // Keys above are made without lines; only this key is marked as having one.
            current = &result.add(*parts);
            current->has_line = true;
            entry.kind = Line::key_line;
            entry.key = current;
            keep();
            continue;
        }
        if (current == nullptr) {
            problem("value outside a valid key");
            keep();
            continue;
        }
        // Escaped names hold no raw quote, so the first quote after the opening one ends the name,
        // and '=' must follow it at once.
        size_t name_end = line.size() > 1 && line.front() == '"' ? line.find('"', 1) : std::string_view::npos;
        if (name_end == std::string_view::npos || line.substr(name_end + 1, 1) != "=") {
            problem("bad value name");
            keep();
            continue;
        }
        // Unescaped here, but a bad name is reported only when the data was readable.
        auto name = unescape(line.substr(1, name_end - 1));
        std::string_view data = line.substr(name_end + 2);
        Value value;
        const char* bad = nullptr;
        if (data.starts_with("dword:")) {
            // Exactly 8 hex digits, e.g. dword:0000002A gives 42, stored as 4 bytes in host byte
            // order.
            auto v = parse_hex(data.substr(6), 8);
            if (!v) {
                bad = "bad DWORD";
            } else {
                value.type = REG_DWORD;
                value.data.resize(4);
                std::memcpy(value.data.data(), &*v, 4);
            }
        } else if (data.starts_with("sz:") || data.starts_with("text:")) {
            auto bytes = string_data(data);
            if (!bytes) {
                bad = "bad string";
            } else {
                value.type = REG_SZ;
                value.data = std::move(*bytes);
            }
        } else {
            bad = "unknown value type";
        }
        if (bad == nullptr && !name) {
            bad = "bad value name";
        }
        if (bad != nullptr) {
            problem(bad);
            keep();
            continue;
        }
        value.name = std::move(*name);
        value.has_line = true;
        entry.kind = Line::value_line;
        entry.key = current;
        entry.value = fold(value.name);
        // A name given twice: the later line holds the value, the earlier one is not written back.
        auto [slot, first] = current->values.try_emplace(entry.value);
        if (!first) {
            superseded[slot->second.read_at] = true;
        }
        // The index this line takes, since keep appends it next.
        value.read_at = result.lines.size();
        slot->second = std::move(value);
        keep();
    }
    // Drops superseded lines and keeps the rest in order; read_at is not used after parsing.
    size_t kept = 0;
    for (size_t index = 0; index < result.lines.size(); ++index) {
        if (!superseded[index]) {
            if (kept != index) {
                result.lines[kept] = std::move(result.lines[index]);
            }
            ++kept;
        }
    }
    result.lines.resize(kept);
    // One line per read, however many lines it could not read.
    if (report && result.problems == 1) {
        std::fprintf(stderr, "registry: %s line %d kept as it is: %s\n", file.c_str(), first_problem_line,
                     first_problem);
    } else if (report && result.problems > 1) {
        std::fprintf(stderr, "registry: %s: %d lines kept as they are, the first at line %d: %s\n", file.c_str(),
                     result.problems, first_problem_line, first_problem);
    }
    return result;
}

}  // namespace platform::registry_text
