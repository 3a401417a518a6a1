#pragma once

#include <QLoggingCategory>

namespace ui {

// Developer trace of the window, off unless asked for (QT_LOGGING_RULES="quillon.ui.debug=true"):
// which action ran, so that a trace of the data-access layer can be read against what the user did.
Q_DECLARE_LOGGING_CATEGORY(lcUi)

} // namespace ui
