#include "ui/resultgrid/gridlook.h"

#include <QHeaderView>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionHeaderV2>
#include <QTableView>

#include <algorithm>

namespace ui {

namespace {

// Room above and below the text, enough for the in-place editor's own margins.
constexpr int rowPadding = 6;

// Cuts a column title that does not fit at its right end with an ellipsis. The styles leave a
// centred title that does not fit clipped at both ends, which shows its middle ("nit_pric").
class HeaderTitleStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        const auto *header = qstyleoption_cast<const QStyleOptionHeader *>(option);
        if (element != CE_HeaderLabel || !header) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionHeaderV2 cut;
        static_cast<QStyleOptionHeader &>(cut) = *header;
        QFont font = painter->font();
        // The highlighted section's title is drawn bold, so wider.
        if (header->state & State_On)
            font.setBold(true);
        int room = header->rect.width();
        if (!header->icon.isNull())
            room -= pixelMetric(PM_SmallIconSize, header, widget) + 2;
        cut.text = QFontMetrics(font).elidedText(header->text, Qt::ElideRight, std::max(0, room));
        cut.textElideMode = Qt::ElideNone;
        QProxyStyle::drawControl(element, &cut, painter, widget);
    }
};

} // namespace

void setUpGridLook(QTableView *grid)
{
    grid->setWordWrap(false);
    grid->setTextElideMode(Qt::ElideRight);
    grid->horizontalHeader()->setTextElideMode(Qt::ElideRight);
    auto *titles = new HeaderTitleStyle;
    titles->setParent(grid->horizontalHeader());
    grid->horizontalHeader()->setStyle(titles);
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
