/*
 * Runs pooled adapters against a live PostgreSQL server and compares server process ids to see
 * whether two adapters got the same physical connection. The tests cover handing a link back and
 * forth, the session reset between two users, and a server process terminated while its connection
 * lay idle. The probe table is created once through an unpooled adapter and dropped at the end.
 * Before each test init starts a new query owner and empties the process-wide pool, so the idle
 * links of one test do not serve the next.
 */
#include "adapters/tdmaster.h"
#include "adapters/tdquery.h"

#include "dal/connectionpool.h"
#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"
#include "tests/testlib/poolingfixture.h"

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

using namespace adapters;

// Pooled connection adapters on the PostgreSQL test server: the server's process id tells which
// physical connection a statement ran on.
class TestPgPooling : public QObject
{
    Q_OBJECT

    std::unique_ptr<QObject> m_owner;  // owns the queries GetInstance makes; one per test

    static std::unique_ptr<TDMaster> adapter(bool pooled)
    {
        return poolingfixture::adapter(QStringLiteral("PG"), testservers::postgres(), pooled);
    }

    QString scalar(TDMaster &master, const QString &sql) { return poolingfixture::scalar(m_owner.get(), master, sql); }
    void exec(TDMaster &master, const QString &sql) { poolingfixture::exec(m_owner.get(), master, sql); }

    // One server process serves a connection for its whole life, so equal ids mean the same
    // physical connection.
    QString pid(TDMaster &master) { return scalar(master, QStringLiteral("SELECT pg_backend_pid()")); }

private slots:
    void initTestCase()
    {
        m_owner = std::make_unique<QObject>();
        auto probe = adapter(false);
        const auto error = dbErrorOf([&] {
            probe->setConnected(true);
            // A table left behind by an interrupted run would make the CREATE fail.
            exec(*probe, QStringLiteral("DROP TABLE IF EXISTS adapters_pool_probe"));
            exec(*probe, QStringLiteral("CREATE TABLE adapters_pool_probe (x integer)"));
        });
        if (error) {
            QFAIL(qPrintable(QStringLiteral("PostgreSQL test server at %1:%2 not usable (start it with "
                                            "scripts/services.sh start pg): %3")
                                 .arg(probe->Server())
                                 .arg(probe->Port())
                                 .arg(error->message())));
        }
    }
    void init()
    {
        m_owner = std::make_unique<QObject>();
        dal::ConnectionPool::instance().clear();
    }
    void cleanupTestCase()
    {
        m_owner = std::make_unique<QObject>();
        // Emptied before the DROP, which would block on the locks of a link still inside a
        // transaction on the table.
        dal::ConnectionPool::instance().clear();
        auto probe = adapter(false);
        DB_VERIFY(probe->setConnected(true));
        DB_VERIFY(exec(*probe, QStringLiteral("DROP TABLE IF EXISTS adapters_pool_probe")));
    }

    void physicalConnectionIsReused()
    {
        // Both adapters exist at once but are connected in turn; the second can get the first
        // one's link only because that one was closed before.
        auto first = adapter(true);
        auto second = adapter(true);
        QString firstPid;
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(firstPid = pid(*first));
        DB_VERIFY(first->setConnected(false));

        QString secondPid;
        DB_VERIFY(second->setConnected(true));
        DB_VERIFY(secondPid = pid(*second));
        QCOMPARE(secondPid, firstPid);
        DB_VERIFY(second->setConnected(false));
        // The link goes back the other way, so an adapter that has already used and released a
        // link can draw it again.
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(secondPid = pid(*first));
        QCOMPARE(secondPid, firstPid);
        DB_VERIFY(first->setConnected(false));

        // Unpooled, the same steps reach a new server process each time.
        auto plain = adapter(false);
        QString plainPid;
        QString againPid;
        DB_VERIFY(plain->setConnected(true));
        DB_VERIFY(plainPid = pid(*plain));
        DB_VERIFY(plain->setConnected(false));
        DB_VERIFY(plain->setConnected(true));
        DB_VERIFY(againPid = pid(*plain));
        QVERIFY(againPid != plainPid);
    }

    void nothingOfASessionReachesTheNextUser()
    {
        auto first = adapter(true);
        QString firstPid;
        QString appName;
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(firstPid = pid(*first));
        // Taken before the change below, so the later check compares with the name the link was
        // opened with.
        DB_VERIFY(appName = scalar(*first, QStringLiteral("SHOW application_name")));
        // This setting and the temporary table come before BEGIN on purpose: a rollback alone
        // would not undo them, so only a real session reset can.
        DB_VERIFY(exec(*first, QStringLiteral("SET application_name = 'left by the first user'")));
        DB_VERIFY(exec(*first, QStringLiteral("CREATE TEMP TABLE adapters_pool_tmp (x integer)")));
        DB_VERIFY(exec(*first, QStringLiteral("BEGIN")));
        DB_VERIFY(exec(*first, QStringLiteral("INSERT INTO adapters_pool_probe VALUES (1)")));
        // The INSERT gives the transaction an id. A value here proves that the transaction is open
        // and has written, without which the later check for no id would mean nothing.
        QVERIFY(scalar(*first, QStringLiteral("SELECT pg_current_xact_id_if_assigned()")) != QLatin1String("<NULL>"));
        DB_VERIFY(first->setConnected(false));

        auto second = adapter(true);
        DB_VERIFY(second->setConnected(true));
        QString value;
        DB_VERIFY(value = pid(*second));
        QCOMPARE(value, firstPid);  // the same physical connection, so what follows means something
        DB_VERIFY(value = scalar(*second, QStringLiteral("SHOW application_name")));
        QCOMPARE(value, appName);
        // to_regclass gives NULL for an unknown table instead of raising an error, so an ordinary
        // comparison will do.
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT to_regclass('pg_temp.adapters_pool_tmp')")));
        QCOMPARE(value, QStringLiteral("<NULL>"));
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT pg_current_xact_id_if_assigned()")));
        QCOMPARE(value, QStringLiteral("<NULL>"));
        // With no transaction left open, 0 rows means the insert was rolled back and not committed
        // on closing.
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT count(*) FROM adapters_pool_probe")));
        QCOMPARE(value, QStringLiteral("0"));
    }

    void terminatedConnectionIsNotReused()
    {
        auto first = adapter(true);
        first->options().resource.autoReconnect = false;  // a dead link handed out must fail, not heal
        QString firstPid;
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(firstPid = pid(*first));
        DB_VERIFY(first->setConnected(false));

        // Unpooled, so it opens its own connection and leaves the idle one in the pool to be
        // terminated.
        auto admin = adapter(false);
        QString value;
        DB_VERIFY(admin->setConnected(true));
        DB_VERIFY(value = scalar(*admin, QStringLiteral("SELECT pg_terminate_backend(%1)").arg(firstPid)));
        // True says only that the signal was sent; the process may live on for a moment, hence the
        // wait below.
        QCOMPARE(value, QStringLiteral("true"));
        QElapsedTimer waited;
        waited.start();
        const QString alive = QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE pid = %1").arg(firstPid);
        while (scalar(*admin, alive) != QLatin1String("0")) {
            QVERIFY2(waited.elapsed() < 10000, "the terminated server process did not end");
            QThread::msleep(20);
        }

        auto second = adapter(true);
        second->options().resource.autoReconnect = false;
        DB_VERIFY(second->setConnected(true));
        DB_VERIFY(value = pid(*second));
        QVERIFY(value != firstPid);
        DB_VERIFY(second->setConnected(false));
        // The one idle link is the replacement just closed: had the dead one been kept as well,
        // the count would be 2. Both adapters have the same settings, so the first one's
        // definition name serves for both.
        QCOMPARE(dal::ConnectionPool::instance().idleCount(first->connectionDefName()), 1);
    }
};

QTEST_GUILESS_MAIN(TestPgPooling)
#include "tst_pgpooling.moc"
