// The developer traces: one kind's trace can be turned on alone, it follows a connection through
// connect, Open, Exec and close, and it never carries the password or the statement's text.
#include "dal/connection.h"
#include "dal/query.h"
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"

#include <QLoggingCategory>
#include <QMutex>
#include <QTemporaryDir>
#include <QTest>

using namespace dal;

namespace {

struct TraceLine
{
    QString category;
    QString text;
};

// Guards traced: Qt may call the message handler from whichever thread logs, while the test's own
// thread reads the list.
QMutex traceLock;
QList<TraceLine> traced;

// Takes the place of Qt's own output while installed, so nothing is printed meanwhile. The texts
// are copied, and a missing category becomes empty text instead of a null pointer.
void keepTrace(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    QMutexLocker lock(&traceLock);
    traced.append({QString::fromUtf8(context.category ? context.category : ""), text});
}

// Hands over the lines and leaves the list empty, so the next caller gets just what was logged
// since.
QList<TraceLine> takeTrace()
{
    QMutexLocker lock(&traceLock);
    return std::exchange(traced, {});
}

} // namespace

class TestTracing : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { testservers::exportClientEnvironment(); }
    // Runs after each test row, also when a check failed and returned early, so neither the
    // handler nor the filter rules reach the next one. An empty rule string removes the rules set
    // here.
    void cleanup()
    {
        qInstallMessageHandler(nullptr);
        QLoggingCategory::setFilterRules(QString());
    }

    void oneKindTracedAloneWithoutSecrets_data()
    {
        QTest::addColumn<QString>("driverId");
        QTest::addColumn<QString>("category");
        QTest::newRow("sqlite") << QStringLiteral("SQLite") << QStringLiteral("quillon.dal.sqlite");
        QTest::newRow("pg") << QStringLiteral("PG") << QStringLiteral("quillon.dal.pg");
        QTest::newRow("mariadb") << QStringLiteral("MySQL") << QStringLiteral("quillon.dal.mariadb");
    }
    void oneKindTracedAloneWithoutSecrets()
    {
        QFETCH(QString, driverId);
        QFETCH(QString, category);
        ParamList params;
        if (driverId == QLatin1String("PG"))
            params = testservers::postgres();
        else if (driverId == QLatin1String("MySQL"))
            params = testservers::mariadb();
        else
            params.add(QStringLiteral("Database"), m_dir.filePath(QStringLiteral("trace.sdb")));
        // A statement whose text would show if it were traced.
        const QString secretInText = QStringLiteral("not_for_the_trace_7781");
        // A rule without a wildcard matches one category exactly: quillon.dal.debug=true turns on
        // the layer's own lines and not those of quillon.dal.pg, which is why the kind needs a
        // rule of its own.
        QLoggingCategory::setFilterRules(QStringLiteral("quillon.dal.debug=true\n%1.debug=true").arg(category));
        qInstallMessageHandler(keepTrace);
        {
            // The block ends before the handler is removed, so what the destructors trace is
            // caught too. The query is declared after the connection it points to and is therefore
            // destroyed first.
            Connection c;
            c.setDriverId(driverId);
            c.params() = params;
            DB_VERIFY(c.setConnected(true));
            Query q;
            q.setConnection(&c);
            q.setSql({QStringLiteral("SELECT 1 AS a, '%1' AS b").arg(secretInText)});
            DB_VERIFY(q.open());
            q.close();
            q.setSql({QStringLiteral("CREATE TEMPORARY TABLE trace_t (x INTEGER)")});
            DB_VERIFY(q.execSQL());
            DB_VERIFY(c.setConnected(false));
        }
        qInstallMessageHandler(nullptr);
        const QList<TraceLine> lines = takeTrace();

        QStringList ofKind, ofLayer;
        for (const TraceLine &line : lines) {
            // Fails on a line from any other category, Qt's own included, which is how the test
            // shows that the remaining kinds stay silent.
            QVERIFY2(line.category == category || line.category == QLatin1String("quillon.dal"),
                     qPrintable(line.category + QStringLiteral(": ") + line.text));
            (line.category == category ? ofKind : ofLayer) << line.text;
            QVERIFY2(!line.text.contains(secretInText), qPrintable(line.text));
            const QString password = params.value(QStringLiteral("Password"));
            // A text contains the empty string by definition, so a kind without a password would
            // fail here but for the first condition.
            QVERIFY2(password.isEmpty() || !line.text.contains(password), qPrintable(line.text));
        }
        const QString kindTrace = ofKind.join(QLatin1Char('\n')), layerTrace = ofLayer.join(QLatin1Char('\n'));
        QVERIFY2(kindTrace.contains(QLatin1String("open:")) && kindTrace.contains(QLatin1String("exec:")), qPrintable(kindTrace));
        QVERIFY2(layerTrace.contains(QLatin1String("connecting to")) && layerTrace.contains(QLatin1String("connected in"))
                     && layerTrace.contains(QLatin1String("disconnecting")),
                 qPrintable(layerTrace));
    }

    // Off unless asked for: a user who sets nothing sees nothing.
    void silentByDefault()
    {
        // No filter rule is set, so the categories run at their own default level. The prefix test
        // covers the layer's category and those named under it.
        qInstallMessageHandler(keepTrace);
        {
            Connection c;
            c.setDriverId(QStringLiteral("SQLite"));
            c.params().add(QStringLiteral("Database"), m_dir.filePath(QStringLiteral("quiet.sdb")));
            DB_VERIFY(c.setConnected(true));
            Query q;
            q.setConnection(&c);
            q.setSql({QStringLiteral("SELECT 1")});
            DB_VERIFY(q.open());
        }
        qInstallMessageHandler(nullptr);
        for (const TraceLine &line : takeTrace())
            QVERIFY2(!line.category.startsWith(QLatin1String("quillon.dal")), qPrintable(line.text));
    }

    // A failed login is traced with the server's words, the password taken out of them.
    void failedLoginTracedWithoutThePassword()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("quillon.dal.debug=true"));
        qInstallMessageHandler(keepTrace);
        ParamList params = testservers::mariadb();
        const QString wrong = QStringLiteral("wrong_pw_5521");
        // Replaces the right password, so one value both makes the login fail and is the text to
        // look for in the trace.
        params.setValue(QStringLiteral("Password"), wrong);
        {
            Connection c;
            c.setDriverId(QStringLiteral("MySQL"));
            c.params() = params;
            DB_VERIFY_FAILS(c.setConnected(true), DbError::Kind::Connection);
        }
        qInstallMessageHandler(nullptr);
        // Looking for the password alone would pass on an empty trace; the flag also requires a
        // line that reports the failure.
        bool failureTraced = false;
        for (const TraceLine &line : takeTrace()) {
            QVERIFY2(!line.text.contains(wrong), qPrintable(line.text));
            failureTraced = failureTraced || line.text.contains(QLatin1String("connect failed"));
        }
        QVERIFY(failureTraced);
    }
};

QTEST_GUILESS_MAIN(TestTracing)
#include "tst_tracing.moc"
