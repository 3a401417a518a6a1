#include "ui/application.h"

#include "ui/imagelists.h"
#include "ui/workingbox.h"

#include "dal/waiter.h"

#include "support/translation.h"

#include <QGuiApplication>
#include <QIcon>

namespace ui {

void nameApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Ostrevan"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillon"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUILLON_VERSION));
    // Ties the window to the installed menu entry (its icon and name on Wayland and in task bars).
    QGuiApplication::setDesktopFileName(QStringLiteral("org.ostrevan.Quillon"));
}

void setUpApplication()
{
    nameApplication();
    // The title bar shows the window title alone because it already ends with this display name.
    QGuiApplication::setApplicationDisplayName(applicationTitle);
    initResources();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.ostrevan.Quillon.svg")));
    support::installTranslations(*QCoreApplication::instance());
    dal::installWaiter(&workingBox());
}

} // namespace ui
