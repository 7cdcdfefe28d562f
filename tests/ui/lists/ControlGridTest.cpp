// The grid lays out shared and fixed columns, scrolls by rows and pixels, draws only the
// visible rows, turns the pen into cell and header events, and moves its selection by keys.
#include <gtest/gtest.h>

#include <vector>

#include "base/Log.h"
#include "tests/fixtures/LoggedRun.h"
#include "tests/platform/gdi/support/Canvas32.h"
#include "tests/ui/lists/support/GridSkin.h"
#include "ui/lists/ControlGrid.h"
#include "ui/lists/ListSelection.h"
#include "ui/graphics/Painter.h"

using namespace skinner;
using grid_test::Shade;

namespace {

// The skin control "grid" (100 x 130 at (0, 100), rows of 40, bars 10 thick) over a list of
// rows with the given column widths; it draws each cell's style picture and records the cells.
class TestGrid : public ControlGrid, public ListSelection {
public:
    // Takes the row count, the column widths (negative for shared columns, as the cases below use)
    // and the header height; the skin control named "grid" gives the size and the row height.
    TestGrid(FormBase* form, int32_t rows_, std::vector<int32_t> widths_, int32_t header_ = 0)
        : ControlGrid(form, u"grid", KIND_SKIN), rows(rows_), widths(std::move(widths_)), header(header_) {
        // The base constructor runs before these members are set, and a virtual call from it would
        // not reach these overrides, so the layout is built here, once the counts and widths can
        // be read.
        refresh();
    }

    int32_t row_count() override { return rows; }
    int32_t column_count() override { return int32_t(widths.size()); }
    // Widths come straight from the vector: a column index past its end is not checked here.
    int32_t column_width(int32_t column) override { return widths[size_t(column)]; }
    int32_t header_height() override { return header; }
    // A negative height falls back to the base class, which the tests expect to be 40; a height of
    // 0 is passed on as it is.
    int32_t row_height(int32_t row) override { return height < 0 ? ControlGrid::row_height(row) : height; }
    // Every row gets the same leading part of the first column; 0 means presses there are ordinary
    // row presses.
    int32_t leading_width(int32_t) override { return leading; }
    // Only the row is recorded, so a test can tell a leading click from a selection or an item
    // click.
    void on_leading_click(const GridCellEvent& event) override { leading_clicks.push_back(event.row); }

    // One recorded draw call: header cells use row -1 and leave the position empty.
    struct Cell {
        int32_t column, row;
        Point position, size;
        bool selected, highlighted;
    };
    // Records the call before drawing, so tests can check both which cells were drawn and, through
    // the canvas, the selected shade.
    void draw_cell(int32_t column, int32_t row, skinner::Painter& painter, Point position, Point size, bool selected,
                   bool highlighted) override {
        cells.push_back({column, row, position, size, selected, highlighted});
        // The item style chosen by the two flags paints the cell, which is what the pixel checks
        // read.
        get_item_style(selected, highlighted).picture.draw(painter, position, size);
    }
    // Header cells are only counted; nothing is painted for them.
    void draw_header_cell(int32_t column, skinner::Painter&, Point, Point size) override {
        header_cells.push_back({column, -1, {}, size, false, false});
    }

    // The vertical bar counts rows, not pixels, so its position is the first row in view.
    int32_t first_visible() { return get_vertical_bar().get_position(); }

    int32_t rows;
    std::vector<int32_t> widths;
    int32_t header;
    int32_t height = -1;  // -1: the skin's "ItemHeight"
    int32_t leading = 0;
    std::vector<int32_t> leading_clicks;
    std::vector<Cell> cells;
    std::vector<Cell> header_cells;
};

class GridTest : public ::testing::Test {
protected:
    // The world must be ready before any grid is made on its form; ASSERT stops the test
    // otherwise.
    void SetUp() override {
        ASSERT_TRUE(world.ready());
        world.form().show(true);
    }

    // Paints the whole form area onto a fresh canvas.
    void paint(Control& control) {
        // A new canvas on each paint, so pixels from an earlier paint never show through.
        canvas = std::make_unique<gdi_test::Canvas32>(480, 640);
        Painter painter(canvas->dc(), {0, 0}, {480, 640});
        control.paint(painter, {0, 0}, {480, 640});
    }
    // The top byte is masked off, so only the RGB value is mapped to a shade.
    Shade shade_at(int x, int y) { return grid_test::shade_of(canvas->at(x, y) & 0xFFFFFF); }

    // A point of the item band, relative to the painter (which starts at (0, 100)).
    static Point at(int x, int y) { return {x, 100 + y}; }

    grid_test::GridWorld world;
    std::unique_ptr<gdi_test::Canvas32> canvas;
};

}  // namespace

// The painter is 100 wide while no vertical bar shows, and the shared columns split what the fixed
// ones leave.
TEST_F(GridTest, ColumnsShareTheFreeWidth) {
    struct Case {
        std::vector<int32_t> widths;
        std::vector<int32_t> offsets;
        bool horizontal_bar;
    };
    // Three shared columns of 100: 33 and 33, and the last takes 34. With {40, -1, -2}, the 60
    // free pixels go 20:40, in the ratio of the two weights.
    const Case cases[] = {
        {{-1, -1, -1}, {0, 33, 66, 100}, false},  // the last shared column takes the rest
        {{40, -1, -2}, {0, 40, 60, 100}, false},
        {{30, 20}, {0, 30, 50}, false},
        {{-1}, {0, 100}, false},
        // Wider than the painter: nothing is left to share, and the bar scrolls the rest.
        {{80, 50, -1}, {0, 80, 130, 130}, true},
    };
    for (const Case& c : cases) {
        TestGrid grid(&world.form(), 2, c.widths);
        EXPECT_EQ(grid.get_column_offsets(), c.offsets);
        EXPECT_EQ(grid.get_horizontal_bar().visible_flag(), c.horizontal_bar);
        // Two rows of 40 fit in 130, so no vertical bar shows in any case.
        EXPECT_FALSE(grid.get_vertical_bar().visible_flag());
        // When the horizontal bar shows, it scrolls the 130-pixel total with a page of 100, and
        // its 10-pixel thickness leaves the painter 120 high.
        if (c.horizontal_bar) {
            EXPECT_EQ(grid.get_horizontal_bar().get_max(), c.offsets.back());
            EXPECT_EQ(grid.get_horizontal_bar().get_page(), 100);
            EXPECT_EQ(grid.get_painter().get_size(), Point(100, 120));
        }
    }
}

// Ten rows of 40 need 400 of the 130 pixels, so the vertical bar shows and takes 10 of the width:
// the painter is 90 wide and its page is 130 / 40 = 3 whole rows.
TEST_F(GridTest, TheVerticalPageCountsWholeRows) {
    TestGrid grid(&world.form(), 10, {-1});
    EXPECT_TRUE(grid.get_vertical_bar().visible_flag());
    EXPECT_EQ(grid.get_painter().get_size(), Point(90, 130));
    EXPECT_EQ(grid.get_vertical_bar().get_page(), 3);
    EXPECT_EQ(grid.get_vertical_bar().get_max(), 10);
    EXPECT_EQ(grid.get_column_offsets(), (std::vector<int32_t>{0, 90}));
}

// From row 1 with a page of 3, PageDown selects 4, and the grid scrolls just enough to show it:
// first row 4 - 3 + 1 = 2. At the last row, first visible is 10 - 3 = 7.
TEST_F(GridTest, KeysMoveTheSelectionAndKeepItInView) {
    TestGrid grid(&world.form(), 10, {-1});
    struct Step {
        Key key;
        bool handled;
        int32_t selected, first_visible;
        Point size{};  // when set, no key: the grid is laid out at this size, as a turn does
    };
    // The page is 3 rows: PageDown and PageUp move the selection by 3, up to the ends. Turned,
    // the grid is 100 high, a page of 2 rows.
    const Point turned{130, 100}, upright{100, 130};
    const Step steps[] = {
        {Key::Down, true, 0, 0},      {Key::Down, true, 1, 0},      {Key::PageDown, true, 4, 2},
        {Key::PageDown, true, 7, 5},  {Key::Down, true, 8, 6},      {Key::PageDown, true, 9, 7},
        {Key::PageDown, false, 9, 7}, {Key::Down, false, 9, 7},     {Key::PageUp, true, 6, 6},
        {Key::PageUp, true, 3, 3},    {Key::Up, true, 2, 2},        {Key::PageUp, true, 0, 0},
        {Key::PageUp, false, 0, 0},   {Key::End, true, 9, 7},       {Key::Home, true, 0, 0},
        {Key::Up, false, 0, 0},       {Key::Left, false, 0, 0},     {Key::End, true, 9, 7},
        {Key::None, true, 9, 8, turned}, {Key::None, true, 9, 7, upright},
    };
    for (const Step& s : steps) {
        // A step with a size lays the grid out again instead of pressing a key; the selection (9)
        // then stays, and the first row becomes 8 for a page of 2 and 7 again for a page of 3.
        if (s.size.x != 0)
            grid.set_rect({0, 100}, s.size);
        else
            EXPECT_EQ(grid.on_keydown(s.key), s.handled) << int(s.key);
        EXPECT_EQ(grid.get_selected(), s.selected) << int(s.key);
        EXPECT_EQ(grid.first_visible(), s.first_visible) << int(s.key);
    }
    // The grid's selection changes reach the form as "check_changed" from the grid.
    int changes = 0;
    for (const auto& e : world.form().events) changes += e.name == "check_changed" && e.sender == &grid;
    // One for each of the 13 key steps that moved the selection; the unhandled keys and the two
    // layout steps add none.
    EXPECT_EQ(changes, 13);
}

// The vertical bar shows for 1000 rows, so the painter is 90 wide: the shared column gets 60 and
// the fixed one 30.
TEST_F(GridTest, OnlyTheVisibleRowsAreDrawn) {
    TestGrid grid(&world.form(), 1000, {-1, 30});
    // The second argument is false here, as in every scrolling setup in these tests.
    grid.get_vertical_bar().set_position(500, false);
    paint(grid);
    // Rows at y 0, 40, 80 and 120 of a painter 130 high.
    ASSERT_EQ(grid.cells.size(), 8u);
    for (size_t i = 0; i < grid.cells.size(); ++i) {
        // The rows start at y 0, 40, 80 and 120 of the 130-high painter, and the last, partly
        // shown row is still drawn: 4 rows of 2 cells.
        EXPECT_EQ(grid.cells[i].row, 500 + int32_t(i / 2));
        EXPECT_EQ(grid.cells[i].column, int32_t(i % 2));
        // Positions are in form coordinates, where the painter starts at y 100.
        EXPECT_EQ(grid.cells[i].position.y, 100 + 40 * int32_t(i / 2));
    }
    EXPECT_EQ(grid.cells[1].position.x, 60);
    EXPECT_EQ(grid.cells[1].size, Point(30, 40));
}

TEST_F(GridTest, EveryCellOfTheSelectedRowIsDrawnSelected) {
    // Three shared columns over 100 pixels, so x 5, 40 and 95 fall in different columns.
    TestGrid grid(&world.form(), 3, {-1, -1, -1});
    grid.set_selected(1);
    paint(grid);
    for (int x : {5, 40, 95}) {
        // Row 1 spans painter y 40 to 80, so y 60 is its middle; row 0's middle is 20.
        EXPECT_EQ(shade_at(x, 100 + 60), Shade::Navy) << x;
        EXPECT_EQ(shade_at(x, 100 + 20), Shade::White) << x;
    }
    // Under the last row the grid's own face shows.
    EXPECT_EQ(shade_at(50, 100 + 125), Shade::Brown);
}

// Columns of 80 and 50 make 130 over a painter of 100, so the horizontal bar scrolls by pixels.
TEST_F(GridTest, TheHorizontalBarScrollsByPixels) {
    TestGrid grid(&world.form(), 2, {80, 50});
    grid.get_horizontal_bar().set_position(25, false);
    paint(grid);
    ASSERT_GE(grid.cells.size(), 2u);
    // Every x shifts left by the bar position: 0 - 25 = -25 and 80 - 25 = 55.
    EXPECT_EQ(grid.cells[0].position.x, -25);
    EXPECT_EQ(grid.cells[1].position.x, 55);
    // Painter x 60 plus the 25 scrolled is content x 85, which is 5 into column 1 (which starts at
    // 80); y 10 is 10 into row 0.
    const ControlGrid::CellHit hit = grid.hit_cell(at(60, 10));
    EXPECT_EQ(hit.column, 1);
    EXPECT_EQ(hit.offset, Point(5, 10));
    grid.ensure_column_visible(0);
    EXPECT_EQ(grid.get_horizontal_bar().get_position(), 0);
    // Column 1 ends at 130, so its right edge meets the painter's right edge at position 130 - 100
    // = 30.
    grid.ensure_column_visible(1);
    EXPECT_EQ(grid.get_horizontal_bar().get_position(), 30);
}

TEST_F(GridTest, HitTestsFindTheCellOrNone) {
    // Two fixed columns end at x 60, and a header of 20 puts rows at y 20 to 60 and 60 to 100.
    TestGrid grid(&world.form(), 2, {30, 30}, 20);
    struct Case {
        Point point;
        int32_t band, column, row;
    };
    // Below the rows the hit reports the row count (2); outside the columns it reports column -1;
    // below the painter's 130 pixels the band is none.
    const Case cases[] = {
        {at(10, 5), ControlGrid::Painter::BAND_HEADER, 0, 0},
        {at(40, 25), ControlGrid::Painter::BAND_ITEMS, 1, 0},
        {at(40, 65), ControlGrid::Painter::BAND_ITEMS, 1, 1},
        {at(40, 105), ControlGrid::Painter::BAND_ITEMS, 1, 2},  // below the last row: the row count
        {at(70, 25), ControlGrid::Painter::BAND_ITEMS, -1, 0},  // right of the last column
        {at(-5, 25), ControlGrid::Painter::BAND_ITEMS, -1, 0},
        {at(10, 200), ControlGrid::Painter::BAND_NONE, 0, 2},
    };
    for (const Case& c : cases) {
        const ControlGrid::CellHit hit = grid.hit_cell(c.point);
        EXPECT_EQ(hit.band, c.band) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.column, c.column) << c.point.x << "," << c.point.y;
        EXPECT_EQ(hit.row, c.row) << c.point.x << "," << c.point.y;
    }
}

// A fresh grid for each case; header 20, three rows, one column.
TEST_F(GridTest, PenClicksNeedPressAndReleaseInTheSameBand) {
    struct Case {
        Point down, up;
        std::vector<std::string> events;
    };
    // A press in the items selects its row (check_changed) whatever follows; the move gives the
    // highlight; a click is raised only when press and release share a band.
    const Case cases[] = {
        {at(10, 5), at(10, 8), {"header_click"}},
        {at(10, 5), at(10, 50), {"highlight_changed"}},  // from the header to the items: neither click
        {at(10, 50), at(10, 5), {"check_changed"}},
        {at(10, 50), at(10, 55), {"check_changed", "highlight_changed", "item_click"}},
    };
    for (const Case& c : cases) {
        TestGrid grid(&world.form(), 3, {-1}, 20);
        // Clears whatever building the grid put in the form's journal.
        world.form().events.clear();
        ControlGrid::Painter& painter = grid.get_painter();
        painter.on_mouse_down(c.down, false);
        painter.on_mouse_move(c.up);
        painter.on_mouse_up(c.up, false);
        EXPECT_EQ(world.form().take_names(), c.events) << c.down.y << " -> " << c.up.y;
    }
}

TEST_F(GridTest, APressOnARowSelectsItAndTheClickCarriesTheCell) {
    TestGrid grid(&world.form(), 3, {-1});
    ControlGrid::Painter& painter = grid.get_painter();
    // Painter y 50 lies in row 1 (40 to 80), and the press alone selects it.
    painter.on_mouse_down(at(30, 50), false);
    EXPECT_EQ(grid.get_selected(), 1);
    // y 95 lies in row 2 (80 to 120).
    painter.on_mouse_move(at(30, 95));
    EXPECT_EQ(grid.get_selected(), 2) << "a drag moves the selection";
    EXPECT_EQ(grid.highlight_row(), 2);
    painter.on_mouse_up(at(30, 95), false);
    const auto& events = world.form().events;
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().name, "item_click");
    EXPECT_EQ(events.back().sender, &grid);
    EXPECT_EQ(events.back().cell.row, 2);
    // The offset is relative to the cell: 95 - 80 = 15 down, 30 across the single column.
    EXPECT_EQ(events.back().cell.offset, Point(30, 15));
    EXPECT_EQ(events.back().cell.point, at(30, 95));
    // Below the last row a press selects nothing.
    painter.on_mouse_down(at(30, 125), false);
    painter.on_mouse_up(at(30, 125), false);
    EXPECT_EQ(grid.get_selected(), 2);
    // Leaving the painter drops the highlight back to -1.
    painter.on_mouse_leave();
    EXPECT_EQ(grid.highlight_row(), -1);
}

TEST_F(GridTest, TapAndHoldRaisesTheContextEventOnRelease) {
    // With the header of 20, row 1 spans painter y 60 to 100, so y 65 hits it.
    TestGrid grid(&world.form(), 3, {-1}, 20);
    ControlGrid::Painter& painter = grid.get_painter();
    painter.on_mouse_down_2(at(10, 65), false);
    EXPECT_EQ(grid.get_selected(), 1);
    world.form().events.clear();
    painter.on_mouse_up_2(at(10, 65), false);
    // Only the release raises an event: one "cell_context" for the row where the hold began.
    ASSERT_EQ(world.form().events.size(), 1u);
    EXPECT_EQ(world.form().events[0].name, "cell_context");
    EXPECT_EQ(world.form().events[0].cell.row, 1);
    // The hold's event carries the row but a zero offset.
    EXPECT_EQ(world.form().events[0].cell.offset, Point(0, 0));
    // A hold that began in the header does nothing.
    painter.on_mouse_down_2(at(10, 5), false);
    painter.on_mouse_up_2(at(10, 5), false);
    EXPECT_EQ(world.form().events.size(), 1u);
}

TEST_F(GridTest, TheContextMenuKeyPointsAtTheSelectedRow) {
    TestGrid grid(&world.form(), 5, {-1});
    grid.set_selected(1);
    world.form().events.clear();
    // The context key is handled and raises one event at once, without a hold.
    EXPECT_TRUE(grid.on_keydown(Key::ContextMenu));
    ASSERT_EQ(world.form().events.size(), 1u);
    const GridCellEvent& e = world.form().events[0].cell;
    EXPECT_EQ(e.column, -1);
    EXPECT_EQ(e.row, 1);
    // No column: a fifth of the painter's width (90) from its left; a cell of width 0, height 40.
    EXPECT_EQ(e.offset, Point(0, 20));
    // Row 1 starts at y 40, and half the 40-pixel row below that is y 60; 90 / 5 = 18 across.
    EXPECT_EQ(e.point, at(18, 60));
}

TEST_F(GridTest, EnterHeldHalfASecondRaisesTheContextEventOnce) {
    // The key is held from row 2, so the event is expected for the selected row, not a pen
    // position.
    TestGrid grid(&world.form(), 5, {-1});
    grid.set_selected(2);
    world.form().events.clear();
    // on_keydown returns false even while the hold is timed.
    EXPECT_FALSE(grid.on_keydown(Key::Enter)) << "Enter goes on to the form's default button";
    // Six repeats 0.15 s apart keep the key down for about 0.9 s, past the half second.
    for (int repeat = 0; repeat < 6; ++repeat) {
        grid_test::pump_messages_for(0.15);
        EXPECT_FALSE(grid.on_keydown(Key::Enter));  // the key's auto-repeat
    }
    // The event is raised only once despite the repeats, and the key-up is passed on too.
    EXPECT_FALSE(grid.on_keyup(Key::Enter));
    grid_test::pump_messages_for(0.2);
    EXPECT_EQ(world.form().take_names(), std::vector<std::string>{"cell_context"});

    grid.on_keydown(Key::Enter);
    grid_test::pump_messages_for(0.1);
    grid.on_keyup(Key::Enter);
    // Pumping well past the half second shows that a release at 0.1 s cancelled the timer.
    grid_test::pump_messages_for(0.6);
    EXPECT_TRUE(world.form().take_names().empty()) << "released before the half second";
}

// Losing the focus cancels the timer even though no key-up arrives; 0.7 s is past the half second.
TEST_F(GridTest, LosingTheFocusEndsAHeldEnter) {
    TestGrid grid(&world.form(), 5, {-1});
    grid.on_keydown(Key::Enter);
    grid.on_focus_lost(nullptr);
    grid_test::pump_messages_for(0.7);
    EXPECT_TRUE(world.form().take_names().empty());
}

TEST_F(GridTest, AWheelNotchMovesThreeRows) {
    // Twenty rows with a page of 3 give a last first row of 17.
    TestGrid grid(&world.form(), 20, {-1});
    grid.get_vertical_bar().set_position(5, false);
    ControlGrid::Painter& painter = grid.get_painter();
    struct Case {
        int delta;
        int32_t first_visible;
    };
    // Each notch moves three rows and clamps at the ends: 5→2, 2→0 (not -1), 0→3, and -10 notches
    // (30 rows) stop at 17.
    for (const Case& c : {Case{1, 2}, Case{1, 0}, Case{-1, 3}, Case{-10, 17}}) {
        painter.on_wheel(at(10, 50), c.delta);
        EXPECT_EQ(grid.first_visible(), c.first_visible) << c.delta;
    }
    // The pointer at painter y 50 is over the second row in view, 17 + 1 = 18.
    EXPECT_EQ(grid.highlight_row(), 18) << "the highlight follows the pointer";
    // Through the form: the wheel reaches the grid under the pointer, then its painter.
    world.form().on_wheel(at(10, 50), 1);
    // Sent through the form, one notch from 17 lands at 14, the same as calling the painter.
    EXPECT_EQ(grid.first_visible(), 14);
}

TEST_F(GridTest, ScrollingRepaintsAndReachesTheForm) {
    TestGrid grid(&world.form(), 20, {-1});
    world.form().events.clear();
    // Moving the bar raises one "scroll" event whose sender is the bar, not the grid.
    grid.get_vertical_bar().set_position(4, false);
    ASSERT_EQ(world.form().events.size(), 1u);
    EXPECT_EQ(world.form().events[0].name, "scroll");
    EXPECT_EQ(world.form().events[0].sender, &grid.get_vertical_bar());
    paint(grid);
    ASSERT_FALSE(grid.cells.empty());
    // The next paint starts with the row the bar now points at.
    EXPECT_EQ(grid.cells[0].row, 4);
}

TEST_F(GridTest, AnEmptyGridDrawsItsHeaderAndFaceOnly) {
    // No rows, but two shared columns and a header of 20.
    TestGrid grid(&world.form(), 0, {-1, -1}, 20);
    paint(grid);
    EXPECT_TRUE(grid.cells.empty());
    EXPECT_EQ(grid.header_cells.size(), 2u);
    // Form y 150 is painter y 50, below the header, where only the grid's face is painted.
    EXPECT_EQ(shade_at(50, 150), Shade::Brown);
    // With no rows to select, the arrow keys go unhandled.
    EXPECT_FALSE(grid.on_keydown(Key::Down));
    EXPECT_FALSE(grid.on_keydown(Key::Up));
}

TEST_F(GridTest, ARowHeightOfZeroMeansNoRows) {
    TestGrid grid(&world.form(), 5, {-1});
    grid.height = 0;
    // The row height is read again only on refresh, so the new height of 0 needs this call.
    grid.refresh();
    paint(grid);
    EXPECT_TRUE(grid.cells.empty());
    // With no row height every hit falls below the rows and reports the row count, 5.
    EXPECT_EQ(grid.hit_cell(at(10, 10)).row, 5);
    EXPECT_FALSE(grid.get_vertical_bar().visible_flag());
    EXPECT_EQ(grid.get_vertical_bar().get_max(), 0);
}

TEST_F(GridTest, APageLowerThanARowStillShowsTheSelection) {
    TestGrid grid(&world.form(), 10, {-1});
    // Only 30 pixels high, less than one 40-pixel row, so the page holds 0 whole rows.
    grid.set_rect({0, 100}, {100, 30});
    EXPECT_EQ(grid.get_vertical_bar().get_page(), 0);
    grid.set_selected(6);
    // The selected row becomes the first visible one both going down and going up.
    EXPECT_EQ(grid.first_visible(), 6);
    grid.set_selected(2);
    EXPECT_EQ(grid.first_visible(), 2);
    // A page of no whole row still pages by one.
    EXPECT_TRUE(grid.on_keydown(Key::PageDown));
    EXPECT_EQ(grid.get_selected(), 3);
    EXPECT_TRUE(grid.on_keydown(Key::PageUp));
    EXPECT_EQ(grid.get_selected(), 2);
}

TEST_F(GridTest, CellRectanglesStayInsideAPainterLowerThanTwoHeaders) {
    // A header of 80 leaves 50 pixels in a painter 130 high, and the ten rows bring the vertical
    // bar, so the painter is 90 wide.
    TestGrid grid(&world.form(), 10, {-1}, 80);
    Point position, size;
    // The test expects y 80, the bottom of the header, for rows 0, 1 and 9.
    for (int32_t row : {0, 1, 9}) {
        grid.cell_rect(0, row, position, size);
        EXPECT_EQ(position.y, 80) << row;
    }
    // Column 5 does not exist: the rectangle starts at the painter's right edge, 90, with width 0.
    grid.cell_rect(5, 0, position, size);
    EXPECT_EQ(position.x, 90);
    EXPECT_EQ(size.x, 0);
}

TEST_F(GridTest, AColumnCountChangedWithoutRefreshIsFatal) {
    // A forked child keeps this test's device root, where its log is read.
    GTEST_FLAG_SET(death_test_style, "fast");
    TestGrid grid(&world.form(), 3, {-1, -1});
    // The column count now reads 3 while the layout still has 2, and no refresh follows.
    grid.widths.push_back(-1);
    fixtures::enable_log(world.root());
    // The child process paints and must exit with the fatal error code; the parent then reads the
    // log that the child wrote.
    EXPECT_EXIT(paint(grid), ::testing::ExitedWithCode(int(gluck_exit_code)), "");
    const std::string log = fixtures::read_logs(world.root());
    EXPECT_TRUE(log.ends_with("Gluck: Number of items in grid " + std::string("grid") +
                              " had changed, but no refresh was called @ ControlGrid::Painter::paint\n"))
        << log;
    // After a refresh the same paint draws all 3 rows of 3 columns.
    grid.refresh();
    paint(grid);
    EXPECT_EQ(grid.cells.size(), 9u);
}

TEST_F(GridTest, APressOnTheLeadingPartOfTheFirstColumnIsItsOwnClick) {
    // The first column is 40 wide; its first 12 pixels in each row are the leading part.
    TestGrid grid(&world.form(), 3, {40, -1});
    grid.leading = 12;
    ControlGrid::Painter& painter = grid.get_painter();
    // x 5 < 12 in row 1 (y 40 to 80): the press goes to the leading click with row 1 only.
    painter.on_mouse_down(at(5, 50), false);
    painter.on_mouse_up(at(5, 50), false);
    EXPECT_EQ(grid.leading_clicks, std::vector<int32_t>{1});
    EXPECT_EQ(grid.get_selected(), -1);
    EXPECT_TRUE(world.form().take_names().empty()) << "neither a selection nor an item click";
    // Nor does the hold start there; beside it the row is pressed as usual.
    painter.on_mouse_down_2(at(5, 50), false);
    painter.on_mouse_up_2(at(5, 50), false);
    EXPECT_EQ(grid.get_selected(), -1);
    // x 20 is past the leading 12 but still in column 0, and selects row 1 as a normal press.
    painter.on_mouse_down(at(20, 50), false);
    EXPECT_EQ(grid.get_selected(), 1);
}
