#include "ui/gridlook.h"

#include <QHeaderView>
#include <QTableView>

namespace ui {

namespace {

// Room above and below the text, enough for the in-place editor's own margins.
constexpr int rowPadding = 6;

} // namespace

void setUpGridLook(QTableView *grid)
{
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    fitGridRowsToFont(grid);
}

void fitGridRowsToFont(QTableView *grid)
{
    const int height = grid->fontMetrics().height() + rowPadding;
    QHeaderView *rows = grid->verticalHeader();
    rows->setMinimumSectionSize(height);
    rows->setDefaultSectionSize(height);
}

} // namespace ui
