#pragma once

class QTableView;

namespace ui {

// The result grid as a desktop data grid: one line per row, the row height from the font, long
// values and titles cut at the right with an ellipsis (the whole text in the tool tip).
void setUpGridLook(QTableView *grid);

// Row height from the grid's current font; again whenever the font changes.
void fitGridRowsToFont(QTableView *grid);

} // namespace ui
