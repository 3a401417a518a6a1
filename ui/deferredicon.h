#pragma once

#include <QIcon>

#include <functional>

namespace ui {

// An icon whose picture is made only when it is first drawn or measured. Widgets are laid out from
// their icon size alone, so the pictures of the first frame are read while it is painted, and those
// of pages and buttons never shown are never read: reading the first scalable picture loads the
// picture plug-in and its library, a cost start-up would otherwise pay before the window appears.
QIcon deferredIcon(std::function<QIcon()> make);

} // namespace ui
