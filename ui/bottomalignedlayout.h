#pragma once

#include <QLayout>
#include <QPointer>
#include <QWidget>

namespace ui {

// Lays out three widgets the way the window was designed: one filling the space above, a splitter
// bar, and one aligned to the bottom whose height is a property of its own. That height is kept as
// set even when it leaves no room above: the bottom widget then reaches over the top one, which
// gets no height at all. The window repairs such a layout when it is shown, so the layout must be
// able to hold it; a QSplitter would silently clamp it instead.
class BottomAlignedLayout : public QLayout
{
    Q_OBJECT
public:
    explicit BottomAlignedLayout(QWidget *parent);
    ~BottomAlignedLayout() override;

    // bar may be null: the bottom widget then sits directly below the top one.
    void setWidgets(QWidget *top, QWidget *bar, QWidget *bottom);
    QWidget *bottomWidget() const { return m_bottom; }

    int bottomHeight() const { return m_bottomHeight; }
    // Applied at once when the layout has been given its geometry, otherwise when it is.
    void setBottomHeight(int height);

    void addItem(QLayoutItem *item) override;
    QLayoutItem *itemAt(int index) const override;
    QLayoutItem *takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    QList<QLayoutItem *> m_items;
    QPointer<QWidget> m_top;
    QPointer<QWidget> m_bar;
    QPointer<QWidget> m_bottom;
    int m_bottomHeight = 0;
};

// The 5-pixel bar between the two widgets of a BottomAlignedLayout; dragging it changes the bottom
// widget's height, leaving at least minSize pixels to each side (no snapping closed).
class SplitterBar : public QWidget
{
    Q_OBJECT
public:
    explicit SplitterBar(QWidget *parent);

    static constexpr int barHeight = 5;
    static constexpr int minSize = 30;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    BottomAlignedLayout *ownerLayout() const;

    bool m_dragging = false;
    int m_pressY = 0;
    int m_pressHeight = 0;
};

// Height of a widget placed at the bottom of a BottomAlignedLayout, read or set through that layout;
// any other widget answers its current height and is resized directly.
int panelHeight(const QWidget *panel);
void setPanelHeight(QWidget *panel, int height);

} // namespace ui
