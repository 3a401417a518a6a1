/*
 * Stacks a top widget, an optional splitter bar and a bottom widget, and lets a drag on the bar
 * change the bottom height. setGeometry derives all three rectangles from m_bottomHeight, and
 * setBottomHeight stores a new value and runs it again. The bar and the panel functions keep no
 * pointer to the layout: they look it up through the parent widget at each call, so they reach it
 * only while that parent has this layout installed.
 */
#include "ui/bottomalignedlayout.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWidgetItem>

namespace ui {

BottomAlignedLayout::BottomAlignedLayout(QWidget *parent)
    : QLayout(parent)
{
    setContentsMargins(0, 0, 0, 0);
    setSpacing(0);
}

BottomAlignedLayout::~BottomAlignedLayout()
{
    // Deletes the layout items only; the widgets inside them belong to their parent widget.
    qDeleteAll(m_items);
}

void BottomAlignedLayout::setWidgets(QWidget *top, QWidget *bar, QWidget *bottom)
{
    m_top = top;
    m_bar = bar;
    m_bottom = bottom;
    for (QWidget *widget : {top, bar, bottom}) {
        if (widget)
            addWidget(widget);
    }
}

void BottomAlignedLayout::setBottomHeight(int height)
{
    m_bottomHeight = height;
    if (geometry().isValid())
        setGeometry(geometry());
    else
        invalidate();
}

void BottomAlignedLayout::addItem(QLayoutItem *item)
{
    m_items.append(item);
}

QLayoutItem *BottomAlignedLayout::itemAt(int index) const
{
    // value() answers null outside the list, which is how Qt's own walks over a layout find its
    // end.
    return m_items.value(index);
}

QLayoutItem *BottomAlignedLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

int BottomAlignedLayout::count() const
{
    return int(m_items.size());
}

QSize BottomAlignedLayout::sizeHint() const
{
    const QSize top = m_top ? m_top->sizeHint() : QSize();
    const int bar = m_bar ? SplitterBar::barHeight : 0;
    const int width = qMax(top.width(), m_bottom ? m_bottom->sizeHint().width() : 0);
    // A missing top widget has the height -1 of an invalid QSize, hence the qMax. A top hint of
    // 100 with a bar and a bottom height of 150 gives 100 + 5 + 150 = 255.
    return QSize(width, qMax(0, top.height()) + bar + m_bottomHeight);
}

QSize BottomAlignedLayout::minimumSize() const
{
    // Any size is allowed, as with the designer's alignment; the window sets its own minimum width.
    return QSize(0, 0);
}

void BottomAlignedLayout::setGeometry(const QRect &rect)
{
    QLayout::setGeometry(rect);
    const QRect area = contentsRect();
    const int bar = m_bar ? SplitterBar::barHeight : 0;
    // Measured up from the lower edge: with an area 400 high from y 0 and a bottom height of 150,
    // the bottom widget starts at 250, the bar at 245, and the top gets 245 pixels. With a bottom
    // height of 420 it starts at -20 and the top's height is held at 0.
    const int bottomTop = area.y() + area.height() - m_bottomHeight;
    if (m_bottom)
        m_bottom->setGeometry(area.x(), bottomTop, area.width(), m_bottomHeight);
    if (m_bar)
        m_bar->setGeometry(area.x(), bottomTop - bar, area.width(), bar);
    if (m_top)
        m_top->setGeometry(area.x(), area.y(), area.width(), qMax(0, bottomTop - bar - area.y()));
}

SplitterBar::SplitterBar(QWidget *parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeVerCursor);
    setFixedHeight(barHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

BottomAlignedLayout *SplitterBar::ownerLayout() const
{
    return parentWidget() ? qobject_cast<BottomAlignedLayout *>(parentWidget()->layout()) : nullptr;
}

void SplitterBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Midlight));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawLine(width() / 2 - 12, 2, width() / 2 + 12, 2);
}

void SplitterBar::mousePressEvent(QMouseEvent *event)
{
    BottomAlignedLayout *layout = ownerLayout();
    if (event->button() != Qt::LeftButton || !layout)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // Global coordinates, because the bar moves under the pointer during the drag and a position
    // relative to it would shift along.
    m_pressY = int(event->globalPosition().y());
    m_pressHeight = layout->bottomHeight();
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    BottomAlignedLayout *layout = ownerLayout();
    if (!m_dragging || !layout)
        return QWidget::mouseMoveEvent(event);
    const int available = layout->contentsRect().height() - barHeight;
    // Counted from the press, not from the last move, so rounding and clamping don't add up.
    // Pressed at 600 with height 150, a pointer at 580 wants 170.
    const int wanted = m_pressHeight + m_pressY - int(event->globalPosition().y());
    // qBound needs its lower limit at or below the upper one, also in a small window: 395
    // available pixels allow 30 to 365, 40 allow just 30, and 20 allow 20 to 30.
    layout->setBottomHeight(qBound(qMin(minSize, available), wanted, qMax(minSize, available - minSize)));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

static BottomAlignedLayout *layoutHolding(const QWidget *panel)
{
    QWidget *parent = panel ? panel->parentWidget() : nullptr;
    auto *layout = parent ? qobject_cast<BottomAlignedLayout *>(parent->layout()) : nullptr;
    // A top widget or a bar in the same layout gives null too, so its own size is used instead of
    // the bottom height.
    return layout && layout->bottomWidget() == panel ? layout : nullptr;
}

int panelHeight(const QWidget *panel)
{
    if (BottomAlignedLayout *layout = layoutHolding(panel))
        return layout->bottomHeight();
    return panel->height();
}

void setPanelHeight(QWidget *panel, int height)
{
    if (BottomAlignedLayout *layout = layoutHolding(panel))
        layout->setBottomHeight(height);
    else
        panel->resize(panel->width(), height);
}

} // namespace ui
