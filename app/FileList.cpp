/*
 * Lists one folder for picking an audio file: an up item when not at the root, then the folder's
 * subfolders and audio files, found through find_files and sorted by FolderReader. refresh
 * rebuilds the items, keeps the selection by its path and rebuilds the grid, and select_path picks
 * a row by exact path or else by sort position. Cells draw the type's icon in column 0 and the
 * name in column 2. Enter, Esc and clicks become the form's Select, PickFolder and PickUp
 * commands.
 */
#include "app/FileList.h"

#include <algorithm>

#include "base/FileSystem.h"
#include "base/Path.h"
#include "base/Strings.h"
#include "platform/kernel/Unicode.h"
#include "ui/graphics/Alignment.h"
#include "ui/graphics/Painter.h"

namespace app {

using skinner::Point;

namespace {

// Both slash kinds count, so paths of either style are trimmed and rooted alike.
bool is_separator(char16_t c) { return c == u'\\' || c == u'/'; }

// Collects the audio files and the folders of one folder, each with its sort key.
class FolderReader : public skinner::FileVisitor {
public:
    struct Entry {
        std::u16string key;
        FileListItem item;
    };

    bool on_file(const std::u16string& path) override {
        if (is_audio_file(path)) add(path, FileListItem::AUDIO_FILE);
        return true;
    }
    bool on_directory(const std::u16string& path) override {
        add(path, FileListItem::FOLDER);
        return true;
    }

    // By type (folders before files), then by name as path_less orders them; names that only
    // differ in case (a case-sensitive host) keep one order whatever the folder's.
    std::vector<Entry>& sorted() {
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            if (a.item.type != b.item.type) return a.item.type < b.item.type;
            if (a.key != b.key) return a.key < b.key;
            return a.item.name < b.item.name;
        });
        return entries_;
    }

private:
    void add(const std::u16string& path, int32_t type) {
        std::u16string name = skinner::get_file_name(path);
        // One key per item rather than one per comparison: a folder of thousands sorts at once.
        std::u16string key = skinner::normalize_path(name);
        entries_.push_back({std::move(key), {path, std::move(name), type}});
    }

    std::vector<Entry> entries_;
};

}  // namespace

// Matches the text after the dot that find_extension_dot reports, lowercased first: "Song.MP3"
// passes, and a name with no dot fails.
bool is_audio_file(std::u16string_view path) {
    const size_t dot = skinner::find_extension_dot(path);
    if (dot == std::u16string_view::npos) return false;
    const std::u16string extension = skinner::to_lower(std::u16string(path.substr(dot + 1)));
    return extension == u"mp3" || extension == u"wav" || extension == u"ogg" || extension == u"mpc";
}

// Drops one trailing separator and makes sure of a leading one. Where expansion leaves the text as
// it is, "/a/b/" gives "/a/b", "music" gives "\music", and an empty path gives "\", which
// is_at_root takes as the root.
std::u16string make_folder_path(std::u16string_view path) {
    // Expanded first: a path that begins with a macro keeps it at its start.
    std::u16string folder = skinner::expand_path(path);
    if (!folder.empty() && is_separator(folder.back())) folder.pop_back();
    if (folder.empty() || !is_separator(folder.front())) folder.insert(folder.begin(), u'\\');
    return folder;
}

// Compares the normalized forms, made the way FolderReader makes its sort keys.
bool path_less(std::u16string_view a, std::u16string_view b) {
    return skinner::normalize_path(a) < skinner::normalize_path(b);
}

FileList::FileList(skinner::FormBase* form, const std::u16string& name) : ControlGrid(form, name, KIND_SKIN) {
    load_properties();
}

void FileList::load_properties() {
    icon_width_ = get_scaled_int_property(u"IconWidth", 1);
    indent_width_ = get_scaled_int_property(u"IndentWidth", 0);
    icon_up_ = get_picture_property(u"IconUp", skinner::Picture());
    icon_folder_ = get_picture_property(u"IconFolder", skinner::Picture());
    icon_audio_file_ = get_picture_property(u"IconAudioFile", skinner::Picture());
}

void FileList::reload_properties() {
    ControlGrid::reload_properties();
    load_properties();
}

void FileList::set_folder(const std::u16string& path) {
    // A folder that no longer exists falls back to the root rather than to an empty list.
    folder_ = skinner::FileInfo(path).exists() ? make_folder_path(path) : u"/";
    refresh();
}

bool FileList::is_at_root() const { return folder_.empty() || folder_ == u"/" || folder_ == u"\\"; }

void FileList::refresh() {
    // Read before items_ is cleared, because the selected path comes from items_.
    const std::u16string selected = get_selected_path();
    items_.clear();
    // The up item carries the parent folder as its path and has no name; PickUp reads it from row
    // 0.
    if (!is_at_root()) items_.push_back({skinner::get_parent_directory(folder_), u"", FileListItem::UP});
    FolderReader reader;
    skinner::find_files(reader, folder_, u"*", u"*", false);
    std::vector<FolderReader::Entry>& entries = reader.sorted();
    items_.reserve(items_.size() + entries.size());
    for (FolderReader::Entry& e : entries) items_.push_back(std::move(e.item));
    // The grid's rows and page first: bringing the selection into view needs them.
    ControlGrid::refresh();
    select_path(selected);
}

std::u16string FileList::get_selected_path() const { return item_at(get_selected()).path; }

FileListItem FileList::item_at(int32_t index) const {
    // Any index outside the list, such as -1 for no selection, gives a value-initialized item
    // instead of failing.
    if (index < 0 || size_t(index) >= items_.size()) return {};
    return items_[size_t(index)];
}

void FileList::select_path(const std::u16string& path) {
    const int32_t rows = row_count();
    int32_t index = -1;
    // An empty path, as when nothing was selected, selects the first row.
    if (path.empty()) index = 0;
    for (int32_t i = rows - 1; i >= 0 && index < 0; --i) {
        if (items_[size_t(i)].path == path) index = i;
    }
    if (index < 0) {
        const std::u16string key = skinner::normalize_path(path);
        // With no exact match, the last row whose key sorts before the path's is chosen, so a
        // removed item leaves the selection where it stood. With rows up, A, B, C and the path
        // "Bb", C fails and B at row 2 is taken. Row 0 is left to the clamp below.
        for (int32_t i = rows - 1; i >= 1 && index < 0; --i) {
            if (skinner::normalize_path(items_[size_t(i)].path) < key) index = i;
        }
    }
    // Nothing found (index -1) falls back to row 0.
    index = std::max(index, 0);
    set_selected(index);
    // The item after it comes into view too, so that the list shows there is more.
    ensure_row_visible(std::min(index + 1, rows - 1));
    // The selected row comes last, so its call has the final say on scrolling.
    ensure_row_visible(index);
    invalidate();
}

void FileList::activate_item(int32_t index) {
    switch (item_at(index).type) {
    case FileListItem::AUDIO_FILE: on_command(u"Select"); break;
    case FileListItem::FOLDER: on_command(u"PickFolder"); break;
    case FileListItem::UP: on_command(u"PickUp"); break;
    default: break;
    }
}

int32_t FileList::column_width(int32_t column) {
    // Column 0 holds the icon and column 1 only the indent; the name's column and any other get
    // -1.
    if (column == 0) return icon_width_;
    if (column == 1) return indent_width_;
    return -1;
}

const skinner::Picture* FileList::icon_of(int32_t type) const {
    switch (type) {
    case FileListItem::UP: return &icon_up_;
    case FileListItem::FOLDER: return &icon_folder_;
    case FileListItem::AUDIO_FILE: return &icon_audio_file_;
    default: return nullptr;
    }
}

void FileList::draw_cell(int32_t column, int32_t row, skinner::Painter& painter, Point position, Point size,
                         bool selected, bool highlighted) {
    const skinner::ItemStyle& style = get_item_style(selected, highlighted);
    // The style's background goes on every cell, also on rows past the items, so empty rows look
    // like the rest.
    style.picture.draw(painter, position, size);
    if (row < 0 || size_t(row) >= items_.size()) return;
    const FileListItem& item = items_[size_t(row)];
    if (column == 0) {
        if (const skinner::Picture* icon = icon_of(item.type)) {
            const Point icon_size = icon->get_size();
            // Centered in the cell: a 40 by 20 cell with a 16 by 16 icon places the icon 12 across
            // and 2 down.
            icon->draw(painter, position + (size - icon_size) / 2.0, icon_size);
        }
    } else if (column == 2) {
        // A name from another system's disk may hold bytes that are not UTF-8: each shows as the
        // replacement character, while the item's path keeps them.
        style.font.draw_text_ellipsis(painter, style.color, platform::shown_text(item.name), position, size,
                                      int(skinner::HAlignment::LEFT), int(skinner::VAlignment::VCENTER));
    }
}

bool FileList::on_keydown(skinner::Key key) {
    // The grid sees the key first, so its own navigation keys are not taken here.
    if (ControlGrid::on_keydown(key)) return true;
    if (key == skinner::Key::Enter) {
        activate_item(get_selected());
        return true;
    }
    // At the root there is nowhere to go up, so Esc is left unhandled.
    if (key == skinner::Key::Esc && !is_at_root()) {
        on_command(u"PickUp");
        return true;
    }
    return false;
}

void FileList::on_item_click(skinner::Control*, const skinner::GridCellEvent& event) {
    // A click acts on the clicked row, not on the selection: an audio file is picked at once, and
    // a folder or the up item is opened.
    if (item_at(event.row).type == FileListItem::AUDIO_FILE)
        on_command(u"Select");
    else
        activate_item(event.row);
}

}  // namespace app
