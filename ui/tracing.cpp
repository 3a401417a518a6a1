#include "ui/tracing.h"

namespace ui {

Q_LOGGING_CATEGORY(lcUi, "quillon.ui", QtWarningMsg)

} // namespace ui
