#include "ui/application.h"

#include "ui/deferredicon.h"
#include "ui/imagelists.h"
#include "ui/workingbox.h"

#include "dal/waiter.h"

#include "support/translation.h"

#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>

#include <optional>

namespace ui {

namespace {

// The desktop's style, except that a tool bar's overflow button gets its picture when it is first
// shown: the picture is a PNG file, and reading the first PNG loads and asks every image format
// plugin installed, a cost the first frame would pay for a button a wide window never shows.
class DeferredIconStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;

    QIcon standardIcon(StandardPixmap which, const QStyleOption *option, const QWidget *widget) const override
    {
        if (which == SP_ToolBarHorizontalExtensionButton || which == SP_ToolBarVerticalExtensionButton) {
            const Qt::LayoutDirection direction =
                option ? option->direction : widget ? widget->layoutDirection() : QGuiApplication::layoutDirection();
            // The picture points the way the text runs; nothing else of the widget's state matters.
            return deferredIcon([style = QPointer<QStyle>(baseStyle()), which, direction] {
                QStyleOption styleOption;
                styleOption.direction = direction;
                return (style ? style.data() : QApplication::style())->standardIcon(which, &styleOption);
            });
        }
        return QProxyStyle::standardIcon(which, option, widget);
    }
};

} // namespace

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
    if (auto *widgets = qobject_cast<QApplication *>(QCoreApplication::instance()); widgets && !qobject_cast<QProxyStyle *>(QApplication::style()))
        QApplication::setStyle(new DeferredIconStyle(QApplication::style()));
    initResources();
    // Handed over on the first turn of the event loop, once the window is mapped: setting it draws
    // the scalable picture at every size the window manager may ask for, work that delayed the
    // window's first appearance and that the first frame does not need.
    QTimer::singleShot(0, qApp, [] {
        QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/org.ostrevan.Quillon.svg")));
    });
    support::installTranslations(*QCoreApplication::instance());
    dal::installWaiter(&workingBox());
}

} // namespace ui
