/*
 * Keeps a whole-row selection and highlight for a grid list. Pen presses, drags and holds select
 * the touched row; keys move the selection by rows or pages; row insertions and removals shift or
 * clear it. Every change goes through set_selected or set_highlight, which notify only on a real
 * change.
 */
#include "ui/lists/ListSelection.h"

#include <algorithm>

#include "ui/lists/ControlGrid.h"

namespace skinner {

void ListHighlight::set_highlight(int32_t column, int32_t row) {
    // Repeated moves over the same cell raise no highlight_changed.
    const bool changed = column != highlight_column_ || row != highlight_row_;
    highlight_column_ = column;
    highlight_row_ = row;
    if (changed) highlight_changed();
}

void ListSelection::set_selected(int32_t index) {
    // Setting the same index does nothing. -1 clears the selection; indexes outside the rows are
    // stored but not scrolled to.
    if (index == selected_index_) return;
    selected_index_ = index;
    selection_changed();
    if (index >= 0 && index < row_count()) ensure_row_visible(index);
}

bool ListSelection::is_selected(int32_t, int32_t row) { return row == selected_index_; }

void ListSelection::select_existing_row(int32_t row) {
    // Ignores row_count(), which hit_cell gives for a point below the last row.
    if (row >= 0 && row < row_count()) set_selected(row);
}

void ListSelection::on_cell_down(int32_t, int32_t row, Point, Point, Control*) { select_existing_row(row); }

void ListSelection::on_cell_drag(int32_t, int32_t row, Point, Point, Control*) { select_existing_row(row); }

void ListSelection::on_cell_up(int32_t, int32_t, Point, Point, Control*) {}

void ListSelection::on_cell_hold(int32_t, int32_t row, Control*) { select_existing_row(row); }

void ListSelection::on_cell_hold_up(int32_t, int32_t, Control*) {}

void ListSelection::on_rows_inserted(int32_t position, int32_t count) {
    // Example: with row 5 selected, 2 rows inserted at 3 move the selection to 7.
    if (selected_index_ > position) set_selected(selected_index_ + count);
}

void ListSelection::on_rows_removed(int32_t position, int32_t count) {
    // Example with position 2 and count 3: a selected 4 is cleared, 6 becomes 3, and 2 stays.
    if (selected_index_ <= position) return;
    if (selected_index_ <= position + count)
        set_selected(-1);
    else
        set_selected(selected_index_ - count);
}

bool ListSelection::is_highlighted(int32_t, int32_t row) { return row == highlight_row_; }

GridCell ListSelection::focus_cell() { return {-1, selected_index_}; }

bool ListSelection::on_key(Key key, ControlGrid* grid) {
    const int32_t rows = row_count();
    if (rows == 0) return false;
    // A page is the rows the grid shows whole; one row where it shows none, or without a grid.
    const bool paging = key == Key::PageUp || key == Key::PageDown;
    const int32_t step = paging && grid ? std::max(grid->rows_per_page(), 1) : 1;
    switch (key) {
    case Key::Up:
    case Key::PageUp:
        if (selected_index_ == 0) return false;
        // With nothing selected, either direction lands on row 0.
        set_selected(selected_index_ == -1 ? 0 : std::max(selected_index_ - step, 0));
        break;
    case Key::Down:
    case Key::PageDown:
        if (selected_index_ >= rows - 1) return false;
        // From row 2 with a page of 5 in 6 rows, PageDown stops at 5.
        set_selected(selected_index_ == -1 ? 0 : std::min(selected_index_ + step, rows - 1));
        break;
    case Key::Home:
        set_selected(0);
        break;
    case Key::End:
        set_selected(rows - 1);
        break;
    default:
        return false;
    }
    // Clears the pointer highlight's row and scrolls again, so Home or End on a row that is
    // already selected, which set_selected skips, still brings it into view.
    set_highlight(0, -1);
    ensure_row_visible(selected_index_);
    return true;
}

}  // namespace skinner
