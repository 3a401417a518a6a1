#pragma once

#include <QList>
#include <QRect>

#include <optional>

namespace ui::logic {

// Where a stored window placement goes on the screens there are now (their available areas).
// A placement that lies wholly on the screens comes back unchanged. One larger than the screen it
// overlaps most is cut to that screen's size, and one reaching past the screens is moved onto that
// screen. Nothing when the placement touches no screen at all, or its size is not positive; the
// caller then centres the window. Values of any size are taken, stored files can hold anything.
std::optional<QRect> placementOnScreens(qint64 left, qint64 top, qint64 width, qint64 height,
                                        const QList<QRect> &screens);

} // namespace ui::logic
