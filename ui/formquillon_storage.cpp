#include "ui/formquillon.h"

#include "ui/sqleditor.h"

#include "ui/bottomalignedlayout.h"
#include "logic/connectionkinds.h"
#include "logic/storedvalues.h"
#include "ui/windowplacement.h"

#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTabWidget>

namespace {

// The stored properties in the order they are restored and saved, keyed by designer path; what
// each connection tab keeps is said by its row of the connection kinds.
QStringList storedProperties()
{
    QStringList paths = {QStringLiteral("PageControl1.ActivePage"), QStringLiteral("pnlSotto.Height")};
    paths << logic::connectionStoredKeys();
    paths << QStringLiteral("SaveDialog1.FileName") << QStringLiteral("memoSQL.Lines");
    return paths;
}

const QString keyLeft = QStringLiteral("Left");
const QString keyTop = QStringLiteral("Top");
const QString keyWidth = QStringLiteral("Width");
const QString keyHeight = QStringLiteral("Height");
const QString keyPixelsPerInch = QStringLiteral("PixelsPerInch");
const QString keyActiveControl = QStringLiteral("ActiveControl");

QString describe(QSettings::Status status)
{
    return status == QSettings::AccessError ? QCoreApplication::translate("Quillon", "accesso negato")
                                            : QCoreApplication::translate("Quillon", "formato non valido");
}

} // namespace

QString TFormQuillon::defaultSQLiteDatabase()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
           + QStringLiteral("/quillon.sdb");
}

void TFormQuillon::noteStartProblem(const QString &line)
{
    qWarning().noquote() << line;
    if (!m_restoreProblem.isEmpty())
        m_restoreProblem += QLatin1Char('\n');
    m_restoreProblem += line;
}

void TFormQuillon::restoreState()
{
    m_restoredFocus = QStringLiteral("memoSQL");
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    QSettings::Status status = settings.status();
    if (status == QSettings::NoError)
        status = QSettings::Status(m_settingsStatusAtStart);
    if (status != QSettings::NoError) {
        // Reported once, in the log after "Inizio" and on standard error; the window starts with
        // its design values and the next save writes a sound file.
        m_restoreProblem = QCoreApplication::translate("Quillon", "Impostazioni salvate non lette (%1: %2): uso i valori iniziali.")
                               .arg(describe(status), settings.fileName());
        qWarning().noquote() << m_restoreProblem;
        centreOnScreen();
        return;
    }

    // Said at the start, in the log, rather than only on standard error when the window closes.
    if (!settings.isWritable())
        noteStartProblem(QCoreApplication::translate("Quillon", "Impostazioni non salvabili: \"%1\" non si può scrivere.")
                             .arg(settings.fileName()));

    settings.beginGroup(QString::fromLatin1(settingsGroup));
    if (settings.childKeys().isEmpty()) {
        applyFirstStartDefaults();
        centreOnScreen();
        return;
    }
    for (const QString &key : storedProperties()) {
        const QVariant value = settings.value(key);
        // A value that is not plain text (a list, a binary blob) is as good as missing.
        if (value.typeId() == QMetaType::QString)
            restoreProperty(key, value.toString());
    }
    restorePlacement(settings);
    const QString focus = settings.value(keyActiveControl).toString();
    if (!focus.isEmpty())
        m_restoredFocus = focus;
}

void TFormQuillon::applyFirstStartDefaults()
{
    // A first start opens on a SQLite database of the user's own, so the window is usable at once.
    const QString file = defaultSQLiteDatabase();
    QDir().mkpath(QFileInfo(file).absolutePath());
    // An empty file is an empty SQLite database; making it lets the first connect succeed even with
    // Read only checked, which never creates a database.
    if (QFile database(file); !database.exists() && !database.open(QIODevice::WriteOnly)) {
        noteStartProblem(QCoreApplication::translate("Quillon", "Impossibile creare il database iniziale \"%1\": %2")
                             .arg(file, database.errorString()));
    }
    PageControl1->setCurrentWidget(connectionPage(logic::ConnectionKind::SQLite));
    fileNameField(logic::ConnectionKind::SQLite)->setText(file);
    memoSQL->setText(ui::defaultStatementText());
}

void TFormQuillon::restoreProperty(const QString &path, const QString &text)
{
    const QString name = path.section(QLatin1Char('.'), 0, 0);
    const QString property = path.section(QLatin1Char('.'), 1);
    if (name == QLatin1String("SaveDialog1")) {
        SaveDialog1.FileName = text;
        return;
    }
    QObject *object = findChild<QObject *>(name);
    if (!object)
        return;
    if (property == QLatin1String("ActivePage")) {
        if (auto *page = PageControl1->findChild<QWidget *>(text); page && PageControl1->indexOf(page) >= 0)
            PageControl1->setCurrentWidget(page);
    } else if (property == QLatin1String("Height")) {
        if (const std::optional<int> height = ui::logic::storedLength(text))
            ui::setPanelHeight(qobject_cast<QWidget *>(object), *height);
    } else if (property == QLatin1String("Checked")) {
        if (const std::optional<bool> checked = ui::logic::storedBool(text))
            qobject_cast<QCheckBox *>(object)->setChecked(*checked);
    } else if (property == QLatin1String("Lines")) {
        qobject_cast<QsciScintilla *>(object)->setText(text);
    } else if (auto *combo = qobject_cast<QComboBox *>(object)) {
        combo->setEditText(text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(object)) {
        edit->setText(text);
    }
}

QString TFormQuillon::storedPropertyText(const QString &path) const
{
    const QString name = path.section(QLatin1Char('.'), 0, 0);
    const QString property = path.section(QLatin1Char('.'), 1);
    if (name == QLatin1String("SaveDialog1"))
        return SaveDialog1.FileName;
    QObject *object = findChild<QObject *>(name);
    if (property == QLatin1String("ActivePage"))
        return PageControl1->currentWidget() ? PageControl1->currentWidget()->objectName() : QString();
    if (property == QLatin1String("Height"))
        return QString::number(ui::panelHeight(qobject_cast<QWidget *>(object)));
    if (property == QLatin1String("Checked"))
        return ui::logic::storedBoolText(qobject_cast<QCheckBox *>(object)->isChecked());
    if (property == QLatin1String("Lines"))
        return qobject_cast<QsciScintilla *>(object)->text();
    if (auto *combo = qobject_cast<QComboBox *>(object))
        return combo->currentText();
    return qobject_cast<QLineEdit *>(object)->text();
}

void TFormQuillon::restorePlacement(QSettings &settings)
{
    using ui::logic::storedInt;
    using ui::logic::storedLength;
    const auto text = [&settings](const QString &key) { return settings.value(key).toString(); };
    const std::optional<int> density = storedInt(text(keyPixelsPerInch));
    const std::optional<int> left = storedInt(text(keyLeft));
    const std::optional<int> top = storedInt(text(keyTop));
    const std::optional<int> width = storedLength(text(keyWidth));
    const std::optional<int> height = storedLength(text(keyHeight));
    // A placement stored at another screen density would come back at the wrong size.
    if (density && left && top && width && height && *density == currentDotsPerInch()) {
        QList<QRect> screens;
        for (const QScreen *screen : QGuiApplication::screens())
            screens.append(screen->availableGeometry());
        // A location on a screen that is no longer there, or a size beyond the screen's (a smaller
        // screen now, or a damaged file), would leave the window out of sight or out of reach.
        if (const std::optional<QRect> placement = ui::logic::placementOnScreens(*left, *top, *width, *height, screens)) {
            setGeometry(*placement);
            return;
        }
    }
    centreOnScreen();
}

void TFormQuillon::centreOnScreen()
{
    const QScreen *target = screen() ? screen() : QGuiApplication::primaryScreen();
    if (!target)
        return;
    const QRect available = target->availableGeometry();
    QRect placement(QPoint(), size());
    placement.moveCenter(available.center());
    placement.moveTopLeft(QPoint(qMax(available.left(), placement.left()),
                                 qMax(available.top(), placement.top())));
    setGeometry(placement);
}

void TFormQuillon::saveState()
{
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLatin1(settingsOrganization), QString::fromLatin1(settingsApplication));
    settings.beginGroup(QString::fromLatin1(settingsGroup));
    for (const QString &key : storedProperties())
        settings.setValue(key, storedPropertyText(key));

    const QRect placement = (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen))
                                ? normalGeometry()
                                : geometry();
    settings.setValue(keyLeft, QString::number(placement.x()));
    settings.setValue(keyTop, QString::number(placement.y()));
    settings.setValue(keyWidth, QString::number(placement.width()));
    settings.setValue(keyHeight, QString::number(placement.height()));
    settings.setValue(keyPixelsPerInch, QString::number(currentDotsPerInch()));

    // The nearest named widget around the focus, when the focus is in this window.
    QString focus;
    for (QWidget *widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (widget == this)
            break;
        if (focus.isEmpty() && !widget->objectName().isEmpty()
            && !widget->objectName().startsWith(QLatin1String("qt_")))
            focus = widget->objectName();
        if (widget->isWindow())
            focus.clear();
    }
    if (focus.isEmpty())
        settings.remove(keyActiveControl);
    else
        settings.setValue(keyActiveControl, focus);
    settings.endGroup();

    settings.sync();
    // A format error read from the old file stays reported after a successful rewrite; only a
    // refused write means the state was lost.
    if (settings.status() == QSettings::AccessError)
        qWarning().noquote() << QCoreApplication::translate("Quillon", "Impostazioni non salvate (%1: %2)")
                                    .arg(describe(settings.status()), settings.fileName());
}
