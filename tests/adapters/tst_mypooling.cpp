/*
 * Checks on a live MariaDB server that a closed pooled adapter passes its physical connection to
 * the next pooled adapter with the session state gone, and that a link killed on the server is not
 * handed out again. An unpooled adapter first proves the server usable and creates the probe
 * table, which the last function drops. Before each test the query owner is replaced and the
 * process-wide pool emptied, so a connection id seen twice comes from a link opened in that same
 * test.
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

// Pooled connection adapters on the MariaDB test server: CONNECTION_ID() tells which physical
// connection a statement ran on.
class TestMyPooling : public QObject
{
    Q_OBJECT

    std::unique_ptr<QObject> m_owner;  // owns the queries GetInstance makes; one per test

    static std::unique_ptr<TDMaster> adapter(bool pooled)
    {
        return poolingfixture::adapter(QStringLiteral("MySQL"), testservers::mariadb(), pooled);
    }

    QString scalar(TDMaster &master, const QString &sql) { return poolingfixture::scalar(m_owner.get(), master, sql); }
    void exec(TDMaster &master, const QString &sql) { poolingfixture::exec(m_owner.get(), master, sql); }

private slots:
    void initTestCase()
    {
        // Qt Test calls init only after this function, so the queries below need an owner of their
        // own.
        m_owner = std::make_unique<QObject>();
        auto probe = adapter(false);
        const auto error = dbErrorOf([&] {
            probe->setConnected(true);
            exec(*probe, QStringLiteral("DROP TABLE IF EXISTS adapters_pool_probe"));
            // The engine must be transactional: the reuse test counts on an uncommitted row
            // vanishing, which a non-transactional table would keep.
            exec(*probe, QStringLiteral("CREATE TABLE adapters_pool_probe (x integer) ENGINE=InnoDB"));
        });
        // A failure in initTestCase makes Qt Test skip the test functions, so a missing server
        // gives one message.
        if (error) {
            QFAIL(qPrintable(QStringLiteral("MariaDB test server at %1:%2 not usable (start it with "
                                            "scripts/services.sh start my): %3")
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
        // Comes before the DROP, which would wait on the metadata lock of any link still inside a
        // transaction on the table.
        dal::ConnectionPool::instance().clear();
        auto probe = adapter(false);
        DB_VERIFY(probe->setConnected(true));
        DB_VERIFY(exec(*probe, QStringLiteral("DROP TABLE IF EXISTS adapters_pool_probe")));
    }

    void linkIsReusedAndComesBackClean()
    {
        auto first = adapter(true);
        QString id;
        QString charset;
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(id = scalar(*first, QStringLiteral("SELECT CONNECTION_ID()")));
        // Read before anything is changed, as the baseline for the comparison after the reset.
        DB_VERIFY(charset = scalar(*first, QStringLiteral("SELECT @@character_set_client")));
        DB_VERIFY(exec(*first, QStringLiteral("SET @left_behind = 42")));
        // ANSI is a combined mode that includes ANSI_QUOTES, the part looked for later.
        DB_VERIFY(exec(*first, QStringLiteral("SET SESSION sql_mode = 'ANSI'")));
        DB_VERIFY(exec(*first, QStringLiteral("SET SESSION net_write_timeout = 30")));
        DB_VERIFY(exec(*first, QStringLiteral("CREATE TEMPORARY TABLE adapters_pool_tmp (x integer)")));
        DB_VERIFY(exec(*first, QStringLiteral("START TRANSACTION")));
        DB_VERIFY(exec(*first, QStringLiteral("INSERT INTO adapters_pool_probe VALUES (1)")));
        // Closed with the transaction still open, so the row was never committed.
        DB_VERIFY(first->setConnected(false));

        auto second = adapter(true);
        QString value;
        DB_VERIFY(second->setConnected(true));
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT CONNECTION_ID()")));
        // Must hold first: on a new connection every check below would pass without any reset.
        QCOMPARE(value, id);
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT @left_behind")));
        QCOMPARE(value, QStringLiteral("<NULL>"));
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT @@sql_mode LIKE '%ANSI_QUOTES%'")));
        QCOMPARE(value, QStringLiteral("0"));
        // Here the error is the wanted result, since a query on a dropped table fails.
        const auto noTable = dbErrorOf([&] { scalar(*second, QStringLiteral("SELECT COUNT(*) FROM adapters_pool_tmp")); });
        QVERIFY2(noTable.has_value(), "the first user's temporary table is still there");
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT COUNT(*) FROM adapters_pool_probe")));
        // The link would still see its own uncommitted row, so 0 means the transaction was rolled
        // back.
        QCOMPARE(value, QStringLiteral("0"));
        // What the link was opened with survives the reset: text still travels as utf8mb4, and the
        // backend's own session setting is back.
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT @@character_set_client")));
        QCOMPARE(value, charset);
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT @@net_write_timeout")));
        QCOMPARE(value, QStringLiteral("3600"));
    }

    void killedLinkIsNotReused()
    {
        auto first = adapter(true);
        // With reconnection on, a dead link could heal under a new id and pass the last check
        // although the pool had handed it out.
        first->options().resource.autoReconnect = false;
        QString id;
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(id = scalar(*first, QStringLiteral("SELECT CONNECTION_ID()")));
        DB_VERIFY(first->setConnected(false));

        // Unpooled, so that it does not take the idle link it is about to kill.
        auto admin = adapter(false);
        DB_VERIFY(admin->setConnected(true));
        DB_VERIFY(exec(*admin, QStringLiteral("KILL CONNECTION %1").arg(id)));
        QElapsedTimer waited;
        waited.start();
        const QString alive = QStringLiteral("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = %1").arg(id);
        // KILL returns before the thread has ended, so the process list is polled every 20 ms, for
        // at most 10 seconds.
        while (scalar(*admin, alive) != QLatin1String("0")) {
            QVERIFY2(waited.elapsed() < 10000, "the killed connection did not end");
            QThread::msleep(20);
        }

        auto second = adapter(true);
        second->options().resource.autoReconnect = false;
        QString value;
        DB_VERIFY(second->setConnected(true));
        DB_VERIFY(value = scalar(*second, QStringLiteral("SELECT CONNECTION_ID()")));
        QVERIFY(value != id);
    }
};

QTEST_GUILESS_MAIN(TestMyPooling)
#include "tst_mypooling.moc"
