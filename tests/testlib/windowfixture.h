#pragma once

#include "dal/paramlist.h"
#include "ui/formquillon.h"

#include <QByteArray>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QTabWidget>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <utility>

// The window fixtures every window test shares: isolated settings, and the connection tabs filled
// in from a kind's parameter lines.

// Keeps a test's stored window state and data folder away from the user's own: settings go to a
// fresh temporary folder per test function, and the home folder (where the test-mode standard
// paths live) to another temporary folder for the whole test program.
class IsolatedSettings
{
public:
    IsolatedSettings()
    {
        QStandardPaths::setTestModeEnabled(true);
        qputenv("HOME", m_home.path().toLocal8Bit());
    }

    // Call from init(): a new, empty settings folder.
    void reset()
    {
        m_settings = std::make_unique<QTemporaryDir>();
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings->path());
    }

    std::unique_ptr<QSettings> open() const
    {
        return std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Ostrevan"), QStringLiteral("Quillon"));
    }
    QString settingsFile() const { return m_settings->path() + QStringLiteral("/Ostrevan/Quillon.conf"); }

    void writeRaw(const QByteArray &content) const
    {
        QDir().mkpath(m_settings->path() + QStringLiteral("/Ostrevan"));
        QFile file(settingsFile());
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }

private:
    QTemporaryDir m_home;
    std::unique_ptr<QTemporaryDir> m_settings;
};

// Where a user types each parameter line of a kind, written out here rather than read from the
// window's own table, so that a tab wired to the wrong line fails the tests that connect through it.
struct ConnectionTabOfKind
{
    QString driverId;
    QString page;
    QString readOnlyBox;
    QList<std::pair<QString, QString>> fields;  // parameter name, field's objectName
};

inline const QList<ConnectionTabOfKind> &connectionTabsOfKinds()
{
    static const QList<ConnectionTabOfKind> tabs = {
        {"ODBC", "TabSheetODBC", "edtODBCReadOnly",
         {{"DataSource", "edtODBCNome"}, {"User_Name", "edtODBCUser"}, {"Password", "edtODBCPassword"}}},
        {"PG", "TabSheetPG", "edtPGReadOnly",
         {{"Server", "edtPGServer"}, {"Port", "edtPGPort"}, {"Database", "edtPGDatabase"}, {"User_Name", "edtPGUser"},
          {"Password", "edtPGPassword"}}},
        {"MySQL", "TabSheetMySQL", "edtMySQLReadOnly",
         {{"Server", "edtMySQLServer"}, {"Port", "edtMySQLPort"}, {"Database", "edtMySQLDatabase"},
          {"User_Name", "edtMySQLUser"}, {"Password", "edtMySQLPassword"}}},
        {"MSSQL", "TabSheetMSSQL", "edtMSSQLReadOnly",
         {{"Server", "edtMSSQLServer"}, {"Database", "edtMSSQLdatabase"}, {"User_Name", "edtMSSQLUser"},
          {"Password", "edtMSSQLPassword"}}},
        {"SQLite", "TabSheetSQLite", "edtSQLiteReadOnly", {{"Database", "edtSQLiteName"}}},
        {"MSAcc", "TabSheetMSAccess", "edtMSAccessReadOnly", {{"Database", "edtMSAccessFileName"}}},
        {"IB", "TabSheetInterbase", "edtInterbaseReadOnly",
         {{"Database", "edtInterbaseFileName"}, {"User_Name", "edtInterbaseUser"}, {"Password", "edtInterbasePassword"}}},
    };
    return tabs;
}

inline const ConnectionTabOfKind &connectionTabOfKind(const QString &driverId)
{
    for (const ConnectionTabOfKind &tab : connectionTabsOfKinds()) {
        if (tab.driverId == driverId)
            return tab;
    }
    qFatal("no connection tab for driver %s", qPrintable(driverId));
}

// Selects the kind's tab and types params into its fields as a user would; lines without a field
// (SQLite's locking and sync) are left to Connect. Returns the tab's Read only box.
inline QCheckBox *fillConnectionTab(TFormQuillon &form, const QString &driverId, const dal::ParamList &params)
{
    const ConnectionTabOfKind &tab = connectionTabOfKind(driverId);
    form.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentWidget(form.findChild<QWidget *>(tab.page));
    for (const auto &[param, name] : tab.fields) {
        const QString value = params.value(param);
        if (auto *list = form.findChild<QComboBox *>(name)) {
            if (list->findText(value) < 0)
                list->addItem(value);
            list->setCurrentText(value);
        } else {
            form.findChild<QLineEdit *>(name)->setText(value);
        }
    }
    return form.findChild<QCheckBox *>(tab.readOnlyBox);
}
