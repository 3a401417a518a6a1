#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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
