#include "platform/registry/RegistryText.h"

#include <cstdio>
#include <cstring>
#include <set>

#include "platform/kernel/Core.h"
#include "platform/text/Text.h"

namespace platform::registry_text {

namespace {

void escape_into(std::string& out, std::u16string_view text, bool in_key) {
    static const char hex[] = "0123456789ABCDEF";
    for (char16_t c : text) {
        bool plain = c >= 0x20 && c < 0x7F && c != u'%' && c != u'"' && !(in_key && (c == u'[' || c == u']'));
        if (plain) {
            out.push_back(static_cast<char>(c));
        } else {
            out += "%u";
            for (int shift = 12; shift >= 0; shift -= 4) {
                out.push_back(hex[(c >> shift) & 0xF]);
            }
        }
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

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

std::optional<std::u16string> unescape(std::string_view text) {
    std::u16string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            if (i + 6 > text.size() || text[i + 1] != 'u') {
                return std::nullopt;
            }
            auto unit = parse_hex(text.substr(i + 2, 4), 4);
            if (!unit) {
                return std::nullopt;
            }
            out.push_back(static_cast<char16_t>(*unit));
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
    const std::u16string folded = fold(name);
    for (const char16_t* root : root_names) {
        if (folded == fold(root)) {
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
    return data.size() >= 2 && data[data.size() - 1] == 0 && data[data.size() - 2] == 0;
}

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
    const size_t quote = data.find('"');
    if (data.size() < quote + 2 || data.back() != '"') {
        return std::nullopt;
    }
    auto units = unescape(data.substr(quote + 1, data.size() - quote - 2));
    if (!units) {
        return std::nullopt;
    }
    if (terminated) {
        units->push_back(u'\0');
    }
    std::vector<BYTE> bytes(units->size() * 2);
    copy_bytes(bytes.data(), units->data(), bytes.size());
    return bytes;
}

}  // namespace

std::u16string fold(std::u16string_view text) {
    std::u16string folded(text);
    CharLowerBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    return folded;
}

void copy_bytes(void* to, const void* from, size_t count) {
    if (count != 0) {
        std::memcpy(to, from, count);
    }
}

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

Document::Document() {
    keys_.push_back(std::make_unique<Key>());
}

Key* Document::find(const std::vector<std::u16string>& parts, std::u16string* stored_path) const {
    Key* key = &top();
    for (const std::u16string& part : parts) {
        auto child = key->children.find(fold(part));
        if (child == key->children.end()) {
            return nullptr;
        }
        key = child->second;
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
    Key* key = &top();
    for (const std::u16string& part : parts) {
        auto [child, made] = key->children.try_emplace(fold(part), nullptr);
        if (made) {
            keys_.push_back(std::make_unique<Key>());
            child->second = keys_.back().get();
            child->second->name = part;
        }
        key = child->second;
    }
    return *key;
}

std::string serialise(Document& doc) {
    std::string out;
    std::vector<Line> lines;
    lines.reserve(doc.lines.size());
    auto emit = [&](Line::Kind kind, std::string text, Key* key, const std::u16string& value) {
        out += text;
        out += '\n';
        lines.push_back(Line{kind, std::move(text), key, value});
    };
    if (doc.lines.empty()) {
        emit(Line::verbatim,
             "; Vantrel registry: [key], then \"name\"=dword:XXXXXXXX, \"name\"=text:\"string\" (stored with its "
             "terminator) or \"name\"=sz:\"UTF-16 units\"",
             nullptr, u"");
    }
    std::set<const Key*> placed;  // keys whose new values have their lines
    auto add_new_values = [&](Key* key) {
        if (!placed.insert(key).second) {
            return;
        }
        for (auto& [name, value] : key->values) {
            if (!value.has_line) {
                emit(Line::value_line, value_text(value), key, name);
                value.has_line = true;
                value.changed = false;
            }
        }
    };
    // A section runs to the next line that opens a key, readable or not.
    Key* section = nullptr;
    for (Line& line : doc.lines) {
        const bool opens = line.kind == Line::key_line || (line.kind == Line::verbatim && line.text.starts_with('['));
        if (opens && section) {
            add_new_values(section);
            section = nullptr;
        }
        switch (line.kind) {
        case Line::key_line:
            section = line.key;
            emit(line.kind, std::move(line.text), line.key, u"");
            break;
        case Line::value_line: {
            auto value = line.key->values.find(line.value);
            if (value == line.key->values.end()) break;  // deleted
            if (value->second.changed) {
                line.text = value_text(value->second);
                value->second.changed = false;
            }
            value->second.has_line = true;
            emit(line.kind, std::move(line.text), line.key, line.value);
            break;
        }
        case Line::verbatim:
            emit(line.kind, std::move(line.text), nullptr, u"");
            break;
        }
    }
    if (section) {
        add_new_values(section);
    }
    // Keys without a line, in order: those that hold values or no keys (the keys above them
    // need none, as reading a key's line makes every key above it).
    std::u16string path;
    std::vector<std::pair<Key*, size_t>> stack;  // a key, and the length of the path above it
    for (auto child = doc.top().children.rbegin(); child != doc.top().children.rend(); ++child) {
        stack.emplace_back(child->second, 0);
    }
    while (!stack.empty()) {
        auto [key, above] = stack.back();
        stack.pop_back();
        path.resize(above);
        if (above != 0) {
            path += u'\\';
        }
        path += key->name;
        if (!key->has_line && (!key->values.empty() || key->children.empty())) {
            std::string text;
            append_key_line(text, path);
            emit(Line::key_line, std::move(text), key, u"");
            key->has_line = true;
            add_new_values(key);
        }
        for (auto child = key->children.rbegin(); child != key->children.rend(); ++child) {
            stack.emplace_back(child->second, path.size());
        }
    }
    doc.lines = std::move(lines);
    return out;
}

Document parse(const std::string& text, const std::string& file, bool report) {
    Document result;
    Key* current = nullptr;
    std::map<std::pair<const Key*, std::u16string>, size_t> value_lines;  // the line of each value
    std::vector<bool> superseded;
    size_t line_start = 0;
    int line_number = 0;
    while (line_start < text.size()) {
        size_t line_end = text.find('\n', line_start);
        if (line_end == std::string::npos) {
            line_end = text.size();
        }
        Line entry;
        entry.text.assign(text, line_start, line_end - line_start);
        std::string_view line(entry.text);
        line_start = line_end + 1;
        ++line_number;
        auto problem = [&](const char* what) {
            ++result.problems;
            if (report) {
                std::fprintf(stderr, "registry: %s line %d kept as it is: %s\n", file.c_str(), line_number, what);
            }
        };
        auto keep = [&] {
            result.lines.push_back(std::move(entry));
            superseded.push_back(false);
        };
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty() || line.front() == ';') {
            keep();
            continue;
        }
        if (line.front() == '[') {
            current = nullptr;
            if (line.back() != ']') {
                problem("key line without ']'");
                keep();
                continue;
            }
            auto path = unescape(line.substr(1, line.size() - 2));
            auto parts = path ? split_key_path(*path) : std::nullopt;
            if (!parts || !is_root_name(parts->front())) {
                problem("bad key path");
                keep();
                continue;
            }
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
        size_t name_end = line.size() > 1 && line.front() == '"' ? line.find('"', 1) : std::string_view::npos;
        if (name_end == std::string_view::npos || line.substr(name_end + 1, 1) != "=") {
            problem("bad value name");
            keep();
            continue;
        }
        auto name = unescape(line.substr(1, name_end - 1));
        std::string_view data = line.substr(name_end + 2);
        Value value;
        const char* bad = nullptr;
        if (data.starts_with("dword:")) {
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
        auto [earlier, first] = value_lines.try_emplace({current, entry.value}, result.lines.size());
        if (!first) {
            superseded[earlier->second] = true;
            earlier->second = result.lines.size();
        }
        current->values[entry.value] = std::move(value);
        keep();
    }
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
    return result;
}

}  // namespace platform::registry_text
