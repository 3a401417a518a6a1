#pragma once

#include <QString>

namespace ui {

// The text shown in the task bar and in the main window's title bar.
inline const QString applicationTitle = QStringLiteral("Quillon - Ostrevan");

// Names the application (organisation, name, version, desktop entry) without any other set-up, for
// reading the command line before the window's application object exists.
void nameApplication();

// Names the application so that stored settings and the data folder are found under them, and sets
// its title. Call after the application object exists and before any window is made.
void setUpApplication();

} // namespace ui
