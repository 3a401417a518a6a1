#include "ui/windowplacement.h"

#include <QRegion>

#include <algorithm>

namespace ui::logic {

namespace {

// Edges in 64 bits: a stored left of 2147483647 plus any width would overflow QRect's int.
struct Span
{
    qint64 from; // first pixel
    qint64 to;   // one past the last
};

qint64 overlap(Span a, Span b)
{
    return std::max<qint64>(0, std::min(a.to, b.to) - std::max(a.from, b.from));
}

} // namespace

std::optional<QRect> placementOnScreens(qint64 left, qint64 top, qint64 width, qint64 height,
                                        const QList<QRect> &screens)
{
    if (width <= 0 || height <= 0)
        return std::nullopt;
    const Span across{left, left + width};
    const Span down{top, top + height};

    const QRect *target = nullptr;
    qint64 largest = 0;
    for (const QRect &screen : screens) {
        const qint64 area = overlap(across, {screen.left(), qint64(screen.right()) + 1})
                            * overlap(down, {screen.top(), qint64(screen.bottom()) + 1});
        if (area > largest) {
            largest = area;
            target = &screen;
        }
    }
    if (!target)
        return std::nullopt;

    const int fittedWidth = int(std::min<qint64>(width, target->width()));
    const int fittedHeight = int(std::min<qint64>(height, target->height()));
    // Brought next to the target first, so that no sum below can overflow an int.
    const QRect kept(int(std::clamp<qint64>(left, qint64(target->left()) - fittedWidth, target->right())),
                     int(std::clamp<qint64>(top, qint64(target->top()) - fittedHeight, target->bottom())),
                     fittedWidth, fittedHeight);
    QRegion desktop;
    for (const QRect &screen : screens)
        desktop += screen;
    if (kept.left() == left && kept.top() == top && QRegion(kept).subtracted(desktop).isEmpty())
        return kept;

    // Onto the target screen, moved as little as it takes.
    const int x = std::clamp(kept.left(), target->left(), target->right() + 1 - fittedWidth);
    const int y = std::clamp(kept.top(), target->top(), target->bottom() + 1 - fittedHeight);
    return QRect(x, y, fittedWidth, fittedHeight);
}

} // namespace ui::logic
