// The selection model moves the selected row by pen, keys and row-set changes, and tells its
// list of every change through the model interface.
#include <gtest/gtest.h>

#include <vector>

#include "ui/lists/ListSelection.h"

using namespace skinner;

namespace {

// A list of `rows` rows that records what the selection parts ask of it.
class RecordingList : public ListSelection {
public:
    // The row count can be changed directly to test an empty list.
    explicit RecordingList(int32_t rows_) : rows(rows_) {}

    int32_t row_count() override { return rows; }
    int32_t column_count() override { return 3; }
    void selection_changed() override { ++selection_changes; }
    void highlight_changed() override { ++highlight_changes; }
    // Nothing scrolls sideways here, so column requests are ignored.
    void ensure_column_visible(int32_t) override {}
    // Every row the selection asks to show is recorded in order, so tests can check the last one
    // and whether any was asked at all.
    void ensure_row_visible(int32_t row) override { made_visible.push_back(row); }

    int32_t rows;
    int selection_changes = 0;
    int highlight_changes = 0;
    std::vector<int32_t> made_visible;
};

}  // namespace

TEST(ListSelection, StartsWithNothingSelectedOrHighlighted) {
    RecordingList list(5);
    EXPECT_EQ(list.get_selected(), -1);
    EXPECT_EQ(list.highlight_row(), -1);
    EXPECT_EQ(list.highlight_column(), -1);
    EXPECT_EQ(list.focus_cell(), (GridCell{-1, -1}));
}

// Without a grid to tell a page, PageUp and PageDown move one row as well (a grid pages them).
TEST(ListSelection, KeysMoveTheSelectionOneRowAtATime) {
    struct Case {
        Key key;
        int32_t from;
        bool used;
        int32_t to;
    };
    const Case cases[] = {
        {Key::Down, -1, true, 0},    {Key::Up, -1, true, 0},      {Key::Down, 2, true, 3},
        {Key::Up, 2, true, 1},       {Key::PageDown, 2, true, 3}, {Key::PageUp, 2, true, 1},
        {Key::Down, 4, false, 4},    {Key::PageDown, 4, false, 4}, {Key::Up, 0, false, 0},
        {Key::PageUp, 0, false, 0},  {Key::Home, 3, true, 0},     {Key::End, 1, true, 4},
        {Key::Home, -1, true, 0},    {Key::End, -1, true, 4},     {Key::Left, 2, false, 2},
        {Key::Enter, 2, false, 2},
    };
    for (const Case& c : cases) {
        // A new list for each case, so no state carries over from the case before.
        RecordingList list(5);
        // Setting the start row may itself notify and scroll, so the count is taken and the list
        // cleared after it.
        list.set_selected(c.from);
        const int changes_before = list.selection_changes;
        list.made_visible.clear();
        EXPECT_EQ(list.on_key(c.key, nullptr), c.used) << int(c.key) << " from " << c.from;
        EXPECT_EQ(list.get_selected(), c.to) << int(c.key) << " from " << c.from;
        // Exactly one notification when the row changes, none when the key leaves it where it was.
        EXPECT_EQ(list.selection_changes - changes_before, c.from == c.to ? 0 : 1) << int(c.key);
        // A used key asks to show its new row, ending with that row; an unused key asks for
        // nothing.
        if (c.used) {
            ASSERT_FALSE(list.made_visible.empty());
            EXPECT_EQ(list.made_visible.back(), c.to);
        } else {
            EXPECT_TRUE(list.made_visible.empty());
        }
    }
}

TEST(ListSelection, NoKeyIsUsedWithoutRows) {
    // An empty list: every movement key goes unused and nothing is selected.
    RecordingList list(0);
    for (Key key : {Key::Up, Key::Down, Key::Home, Key::End, Key::PageUp, Key::PageDown})
        EXPECT_FALSE(list.on_key(key, nullptr)) << int(key);
    EXPECT_EQ(list.get_selected(), -1);
    EXPECT_EQ(list.selection_changes, 0);
}

TEST(ListSelection, AKeyMoveClearsTheHighlightedRow) {
    RecordingList list(5);
    // Sets a highlight for row 2, which counts as one change.
    list.set_highlight(1, 2);
    EXPECT_EQ(list.highlight_changes, 1);
    // The highlight holds for the row: column 0 of row 2 reads as highlighted too.
    EXPECT_TRUE(list.is_highlighted(0, 2));
    list.set_highlight(1, 2);
    EXPECT_EQ(list.highlight_changes, 1) << "the same cell again is no change";

    // A key move clears the highlighted row to -1 (the column reads 0) and counts as one more
    // highlight change.
    ASSERT_TRUE(list.on_key(Key::Down, nullptr));
    EXPECT_EQ(list.highlight_row(), -1);
    EXPECT_EQ(list.highlight_column(), 0);
    EXPECT_EQ(list.highlight_changes, 2);
    EXPECT_FALSE(list.is_highlighted(1, 2));
}

TEST(ListSelection, SettingTheSameIndexDoesNothing) {
    RecordingList list(5);
    list.set_selected(3);
    EXPECT_EQ(list.selection_changes, 1);
    // Selecting a row inside the list also asks to show it.
    EXPECT_EQ(list.made_visible, std::vector<int32_t>{3});
    list.set_selected(3);
    EXPECT_EQ(list.selection_changes, 1);
    EXPECT_EQ(list.made_visible, std::vector<int32_t>{3});
}

TEST(ListSelection, AnIndexOutsideTheRowsIsStoredButNotScrolledTo) {
    RecordingList list(5);
    // Row 7 of 5 rows is stored and notified, but not shown, since no such row exists.
    list.set_selected(7);
    EXPECT_EQ(list.get_selected(), 7);
    EXPECT_EQ(list.selection_changes, 1);
    EXPECT_TRUE(list.made_visible.empty());
    list.set_selected(-1);
    EXPECT_EQ(list.selection_changes, 2);
    EXPECT_TRUE(list.made_visible.empty());
}

TEST(ListSelection, PenSelectsOnlyExistingRows) {
    RecordingList list(5);
    // Arguments come column first: this press is on row 3.
    list.on_cell_down(2, 3, {}, {}, nullptr);
    EXPECT_EQ(list.get_selected(), 3);
    list.on_cell_drag(0, 4, {}, {}, nullptr);
    EXPECT_EQ(list.get_selected(), 4);
    list.on_cell_hold(0, 1, nullptr);
    EXPECT_EQ(list.get_selected(), 1);
    // The grid passes the row count as the row below the last row.
    list.on_cell_down(0, 5, {}, {}, nullptr);
    list.on_cell_drag(0, -1, {}, {}, nullptr);
    list.on_cell_hold(0, 5, nullptr);
    // Releases, with or without a hold, never select, even on an existing row.
    list.on_cell_up(0, 2, {}, {}, nullptr);
    list.on_cell_hold_up(0, 2, nullptr);
    EXPECT_EQ(list.get_selected(), 1);
    // Only the press, drag and hold on existing rows counted.
    EXPECT_EQ(list.selection_changes, 3);
}

TEST(ListSelection, RowSetChangesKeepTheSelectionOnItsRow) {
    struct Case {
        bool insert;
        int32_t position, count, selected, expected;
    };
    const Case cases[] = {
        // Removing rows 2 and 3 (two rows after position 1).
        {false, 1, 2, 1, 1},
        {false, 1, 2, 0, 0},
        {false, 1, 2, 2, -1},
        {false, 1, 2, 3, -1},
        {false, 1, 2, 5, 3},
        {false, 1, 2, -1, -1},
        // Inserting two rows after row 1.
        {true, 1, 2, 1, 1},
        {true, 1, 2, 2, 4},
        {true, 1, 2, 0, 0},
        {true, 1, 2, -1, -1},
    };
    for (const Case& c : cases) {
        // A new list of 10 for each case.
        RecordingList list(10);
        list.set_selected(c.selected);
        if (c.insert)
            list.on_rows_inserted(c.position, c.count);
        else
            list.on_rows_removed(c.position, c.count);
        EXPECT_EQ(list.get_selected(), c.expected) << (c.insert ? "insert" : "remove") << " selected " << c.selected;
    }
}

TEST(ListSelection, EveryColumnOfTheSelectedRowIsSelected) {
    RecordingList list(5);
    list.set_selected(2);
    // Column -1 is included: a selection covers the whole row, whatever column is asked.
    for (int32_t column = -1; column < 3; ++column) {
        EXPECT_TRUE(list.is_selected(column, 2)) << column;
        EXPECT_FALSE(list.is_selected(column, 1)) << column;
    }
    // The focus cell reports column -1 with the selected row.
    EXPECT_EQ(list.focus_cell(), (GridCell{-1, 2}));
}
