// Where the program keeps its files: settings under the XDG config folder, the first database under
// the XDG data folder, nothing in the working folder or beside the executable. The XDG variables are
// set before the application object exists, as Qt reads them once.
#include "tests/testlib/scriptedprompts.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class XdgPathsTest : public QObject
{
    Q_OBJECT
public:
    explicit XdgPathsTest(QString root) : m_root(std::move(root)) {}

private slots:
    void initTestCase()
    {
        ui::setUpApplication();
        QVERIFY(QDir().mkpath(m_root + u"/work"_qs));
        // Read-only for an ordinary user; a root run proves the same by the listing staying empty.
        QFile::setPermissions(m_root + u"/work"_qs, QFile::ReadOwner | QFile::ExeOwner);
        QVERIFY(QDir::setCurrent(m_root + u"/work"_qs));
    }

    void keepsSettingsAndDatabaseUnderTheXdgFolders()
    {
        const QString beside = QCoreApplication::applicationDirPath();
        const QStringList besideBefore = entries(beside);
        {
            ScriptedPrompts prompts;
            TFormQuillon window(&prompts);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QString database = m_root + u"/data/Ostrevan/Quillon/quillon.sdb"_qs;
            QCOMPARE(window.findChild<QLineEdit *>(u"edtSQLiteName"_qs)->text(), database);
            QVERIFY(QFile::exists(database));
            window.actConnectDBExecute();
            QVERIFY(window.findChild<QPlainTextEdit *>(u"MemoLog"_qs)->toPlainText().contains(u"Connessione aperta."));
            window.actDisconnectDBExecute();
            window.close();
        }
        QVERIFY(QFile::exists(m_root + u"/config/Ostrevan/Quillon.conf"_qs));
        QCOMPARE(entries(m_root + u"/work"_qs), QStringList());
        QCOMPARE(entries(beside), besideBefore);
        QVERIFY(!QFile::exists(m_root + u"/home/.config/Ostrevan"_qs));
        QVERIFY(!QFile::exists(m_root + u"/home/.local/share/Ostrevan"_qs));
    }

    void unwritableFoldersAreReportedAndTheWindowStarts()
    {
        // A file where the folders should be: neither can be made, whoever runs the test.
        QVERIFY(QDir(m_root + u"/config"_qs).removeRecursively());
        QVERIFY(QDir(m_root + u"/data"_qs).removeRecursively());
        QVERIFY(QDir().mkpath(m_root + u"/config"_qs));
        QVERIFY(QDir().mkpath(m_root + u"/data"_qs));
        for (const QString &blocked : {m_root + u"/config/Ostrevan"_qs, m_root + u"/data/Ostrevan"_qs}) {
            QFile file(blocked);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        ScriptedPrompts prompts;
        TFormQuillon window(&prompts);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isVisible());
        const QString log = window.findChild<QPlainTextEdit *>(u"MemoLog"_qs)->toPlainText();
        QVERIFY2(log.contains(u"Impostazioni non salvabili: \""_qs + m_root + u"/config/Ostrevan/Quillon.conf\""_qs),
                 qPrintable(log));
        QVERIFY2(log.contains(u"Impossibile creare il database iniziale \""_qs + m_root
                              + u"/data/Ostrevan/Quillon/quillon.sdb\""_qs),
                 qPrintable(log));
        QVERIFY(prompts.questions().isEmpty());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"^Impostazioni non salvate"_qs));
        window.close();
        QCOMPARE(entries(m_root + u"/work"_qs), QStringList());
    }

private:
    QString m_root;
};

int main(int argc, char *argv[])
{
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(root.path() + u"/config"_qs));
    qputenv("XDG_DATA_HOME", QFile::encodeName(root.path() + u"/data"_qs));
    qputenv("HOME", QFile::encodeName(root.path() + u"/home"_qs));
    QApplication app(argc, argv);
    XdgPathsTest test(root.path());
    const int result = QTest::qExec(&test, argc, argv);
    // The working folder was made read-only; the temporary folder must still go.
    QFile::setPermissions(root.path() + u"/work"_qs, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir::setCurrent(root.path());
    return result;
}

#include "tst_xdgpaths.moc"
