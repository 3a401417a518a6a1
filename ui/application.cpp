#include "ui/application.h"

#include "ui/imagelists.h"
#include "ui/workingbox.h"

#include "dal/waiter.h"

#include "support/translation.h"

#include <QApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>

#include <optional>

namespace ui {

namespace {

// A style's standard icon, asked of the style only when first drawn or measured.
class DeferredStandardIcon : public QIconEngine
{
public:
    DeferredStandardIcon(QStyle *style, QStyle::StandardPixmap which, Qt::LayoutDirection direction)
        : m_style(style), m_which(which), m_direction(direction)
    {
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal scale) override
    {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    bool isNull() override { return icon().isNull(); }
    QString key() const override { return QStringLiteral("DeferredStandardIcon"); }
    QIconEngine *clone() const override { return new DeferredStandardIcon(*this); }

private:
    QIcon &icon()
    {
        if (!m_icon) {
            // The picture points the way the text runs; nothing else of the widget's state matters.
            QStyleOption option;
            option.direction = m_direction;
            m_icon = (m_style ? m_style.data() : QApplication::style())->standardIcon(m_which, &option);
        }
        return *m_icon;
    }

    QPointer<QStyle> m_style;
    QStyle::StandardPixmap m_which;
    Qt::LayoutDirection m_direction;
    std::optional<QIcon> m_icon;
};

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
            return QIcon(new DeferredStandardIcon(baseStyle(), which, direction));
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
