#include "ui/application.h"

#include "ui/imagelists.h"

#include "support/translation.h"

#include <QGuiApplication>

namespace ui {

void setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    // The title bar shows the window title alone because it already ends with this display name.
    QGuiApplication::setApplicationDisplayName(applicationTitle);
    initResources();
    support::installTranslations(*QCoreApplication::instance());
}

} // namespace ui
