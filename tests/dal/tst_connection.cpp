/*
 * Exercises dal::Connection together with the Query objects that run on it: connect and disconnect
 * signals, driver errors, reconnection, cancel, identifier quoting and nested calls. Tests of real
 * file behaviour use SQLite databases in a temporary directory; the others put a scripted backend
 * in place through setBackendFactory. Such a test owns a FakeState that its backends and cursors
 * hold by reference, so it can cut the link or stall a packet from its own thread and count what
 * reached the backend. The state must therefore be declared before the Connection, to outlive it.
 */
#include "dal/connection.h"
#include "dal/memorycursor.h"
#include "dal/query.h"
#include "tests/testlib/dbverify.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>

using namespace dal;

namespace {

// A backend whose link can be cut and whose statements can run long, to drive the layer's own
// logic (reconnection, cancel, error scrubbing) where a real engine cannot be made to misbehave.
struct FakeState
{
    // Counters and switches are atomic because the test thread changes or reads them while a
    // statement or fetch may be running on the connection's worker.
    std::atomic<int> opens{0};
    std::atomic<int> cancels{0};
    // Checked by isAlive() and execute(), not by isOpen(): a dead link still counts as open, as
    // when a server drops the connection unnoticed.
    std::atomic<bool> linkDead{false};
    std::atomic<bool> cancelFlag{false};
    std::atomic<bool> dieAgainOnOpen{false};
    std::atomic<int> laterPacketStallMs{0};  // every packet after a cursor's first waits this long, or for a cancel
    QString openFailure;  // set before connecting only
};

// Produces numbered rows that each carry the statement's own text, so a test can tell from field 1
// which statement really ran. It keeps a reference to the shared state, since stalls and cancels
// must reach a fetch already in progress.
class FakeCursor : public Cursor
{
public:
    FakeCursor(const QString &text, int rows, FakeState &state) : m_text(text), m_rows(rows), m_state(state) {}
    // The order matters: fetch() adds the values by position, number first, and the tests read the
    // statement text with fieldText(1).
    FieldList fields() const override { return {{QStringLiteral("n"), FieldKind::Integer, 0}, {QStringLiteral("sql"), FieldKind::Text, 0}}; }
    qint64 rowsAffected() const override { return -1; }
    int fetch(RowStore &store, int maxRows) override
    {
        // m_next is still 0 on the first fetch, so that packet comes at once. Later ones poll
        // every 2 ms, and the limit is read again on each pass: raising it from 200 to 10000 also
        // prolongs a stall already under way.
        if (m_next > 0) {
            QElapsedTimer timer;
            timer.start();
            while (timer.elapsed() < m_state.laterPacketStallMs) {
                if (m_state.cancelFlag)
                    throw DbError(DbError::Kind::Statement, QStringLiteral("canceling statement due to user request"));
                QThread::msleep(2);
            }
        }
        int n = 0;
        // Stops at the packet size or at the last row. With 20 rows and maxRows 5, the calls
        // return 5, 5, 5, 5 and then 0.
        for (; n < maxRows && m_next < m_rows; ++n, ++m_next) {
            store.beginRow();
            store.addText(QString::number(m_next + 1));
            store.addText(m_text);
            store.endRow();
        }
        return n;
    }

private:
    QString m_text;
    int m_rows;
    FakeState &m_state;
    int m_next = 0;
};

// Interprets a few statement forms in execute() and accepts everything else. The counters live in
// the shared state, so they add up over a reopen whether the backend is reused or replaced.
class FakeBackend : public Backend
{
public:
    explicit FakeBackend(FakeState &state) : m_state(state) {}
    QString driverId() const override { return QStringLiteral("Fake"); }
    void open(const ConnectionSettings &settings) override
    {
        // Counted before a possible failure, so the number is of attempts and not of successes.
        ++m_state.opens;
        if (!m_state.openFailure.isEmpty())
            throw DbError(DbError::Kind::Connection, m_state.openFailure.arg(settings.params.value(QStringLiteral("Password"))));
        // A successful open revives the link, unless dieAgainOnOpen is set: then open() itself
        // succeeds and the next statement finds the link dead.
        m_state.linkDead = m_state.dieAgainOnOpen.load();
        m_open = true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    bool isAlive() override { return !m_state.linkDead; }
    std::unique_ptr<Cursor> execute(const QString &sql) override
    {
        if (m_state.linkDead)
            throw DbError(DbError::Kind::Connection, QStringLiteral("server closed the connection unexpectedly"));
        // Clears a cancel left over from an earlier statement, which would otherwise stop this one
        // at once. Nothing clears the flag between packets, so a cancel during a fetch still
        // applies.
        m_state.cancelFlag = false;
        // "SLEEP <ms> [ignore]": runs until the time is up or a cancel arrives; with "ignore" the
        // engine lets the statement end normally after a cancel, as some do.
        if (sql.startsWith(QLatin1String("SLEEP"))) {
            const QStringList words = sql.split(QLatin1Char(' '));
            const bool ignore = words.value(2) == QLatin1String("ignore");
            QElapsedTimer timer;
            timer.start();
            // Polls in 2 ms steps, so a cancel is noticed almost at once even in a statement meant
            // to last 10 seconds.
            while (timer.elapsed() < words.value(1).toInt()) {
                if (m_state.cancelFlag) {
                    if (!ignore)
                        throw DbError(DbError::Kind::Statement, QStringLiteral("canceling statement due to user request"));
                    break;
                }
                QThread::msleep(2);
            }
        }
        // "ROWS 100" gives 100 rows, the number being what follows the first five characters. Any
        // other statement, a finished SLEEP included, gives one row.
        return std::make_unique<FakeCursor>(sql, sql.startsWith(QLatin1String("ROWS")) ? sql.mid(5).toInt() : 1, m_state);
    }
    qint64 executeBound(const QString &, const QList<QVariant> &) override { return 1; }
    bool canCancel() const override { return true; }
    void cancel() override
    {
        // Called while execute() or fetch() is busy, so it only raises the flag; the polling loops
        // there do the stopping. The count shows whether a cancel got as far as the backend.
        ++m_state.cancels;
        m_state.cancelFlag = true;
    }
    std::unique_ptr<Cursor> tables() override { return std::make_unique<MemoryCursor>(FieldList{}); }
    std::unique_ptr<Cursor> fields(const QString &) override { return std::make_unique<MemoryCursor>(FieldList{}); }
    QString quoteIdentifier(const QString &name) const override { return QLatin1Char('[') + name + QLatin1Char(']'); }
    void beginTransaction(bool) override {}
    void commit() override {}
    void rollback() override {}

private:
    FakeState &m_state;
    bool m_open = false;
};

// Takes its identifier quote from the link it opens, as an ODBC driver does; without a link, the
// driver's own '"'.
class LinkQuoteBackend : public FakeBackend
{
public:
    using FakeBackend::FakeBackend;
    // The base class opens first: if it throws, the quote stays as it was.
    void open(const ConnectionSettings &settings) override
    {
        FakeBackend::open(settings);
        const QString quote = settings.params.value(QStringLiteral("Quote"));
        m_quote = quote.isEmpty() ? QLatin1Char('"') : quote.at(0);
    }
    void close() override
    {
        FakeBackend::close();
        m_quote = QLatin1Char('"');
    }
    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(m_quote, m_quote); }
    QString quoteIdentifier(const QString &name) const override { return identifierQuoter()(name); }

private:
    QChar m_quote = QLatin1Char('"');
};

// A waiter that records what it was given and cancels after a delay, as a user would in the
// Working box.
class RecordingWaiter : public Waiter
{
public:
    QList<ExecutionMode> modes;
    QList<bool> canCancel;
    int cancelAfterMs = -1;

    // Notes the mode and the cancel offer of each wait before handing over to the real event loop
    // waiter, so the list of modes also serves as a count of waits.
    void wait(PendingWork &work) override
    {
        modes.append(work.mode());
        canCancel.append(work.canCancel());
        // Must be set up before the inner wait, which blocks until the work ends. With the work as
        // context object, the timer does nothing if the work is destroyed first. A negative delay
        // means no cancel.
        if (cancelAfterMs >= 0)
            QTimer::singleShot(cancelAfterMs, &work, [&work] { work.cancel(); });
        m_inner.wait(work);
    }

private:
    EventLoopWaiter m_inner;
};

} // namespace

class TestConnection : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Clears the parameters first, so a second call on the same connection replaces every earlier
    // value. Options such as tx.readOnly are left alone.
    static void useSqlite(Connection &c, const QString &file)
    {
        c.setDriverId(QStringLiteral("SQLite"));
        c.params().clear();
        c.params().add(QStringLiteral("Database"), file);
        c.params().add(QStringLiteral("LockingMode"), QStringLiteral("Normal"));
        c.params().add(QStringLiteral("Synchronous"), QStringLiteral("Full"));
    }

    // The factory captures the state by reference and ignores the driver id it is given.
    static void useFake(Connection &c, FakeState &state)
    {
        c.setBackendFactory([&state](const QString &) { return std::make_unique<FakeBackend>(state); });
        c.setDriverId(QStringLiteral("Fake"));
    }

private slots:
    // Each event records whether the connection was open when it fired: closed in beforeConnect,
    // open in afterConnect, closed again in afterDisconnect.
    void eventsComeInOrderOnTheCallersThread()
    {
        Connection c;
        useSqlite(c, m_dir.filePath(QStringLiteral("events.sdb")));
        QStringList events;
        connect(&c, &Connection::beforeConnect, this, [&] {
            QCOMPARE(QThread::currentThread(), thread());
            events << QStringLiteral("before") + (c.connected() ? "+" : "-");
        });
        connect(&c, &Connection::afterConnect, this, [&] { events << QStringLiteral("after") + (c.connected() ? "+" : "-"); });
        connect(&c, &Connection::afterDisconnect, this, [&] { events << QStringLiteral("disconnect") + (c.connected() ? "+" : "-"); });

        QVERIFY(!c.connected());
        DB_VERIFY(c.setConnected(false));  // closing a closed connection: no event
        DB_VERIFY(c.setConnected(true));
        DB_VERIFY(c.setConnected(true));   // already open: nothing happens
        QVERIFY(c.connected());
        DB_VERIFY(c.setConnected(false));
        QVERIFY(!c.connected());
        QCOMPARE(events, QStringList({"before-", "after+", "disconnect-"}));
    }

    // Starts with an empty file name, which on its own makes connecting fail. Success and the
    // existing file show that the parameters are read after the signal, not before it.
    void beforeConnectMayStillChangeTheParameters()
    {
        Connection c;
        useSqlite(c, QString());
        const QString file = m_dir.filePath(QStringLiteral("chosen-late.sdb"));
        connect(&c, &Connection::beforeConnect, this, [&] { c.params().setValue(QStringLiteral("Database"), file); });
        DB_VERIFY(c.setConnected(true));
        QVERIFY(QFile::exists(file));
    }

    void connectFailuresGiveOneClearError_data()
    {
        QTest::addColumn<QString>("driverId");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("locking");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<QString>("expected");
        const QString dir = m_dir.path();
        QTest::newRow("missing file, read-only connection")
            << "SQLite" << dir + "/missing.sdb" << "Normal" << true << "unable to open database file";
        QTest::newRow("a directory") << "SQLite" << dir << "Normal" << false << "unable to open database file";
        QTest::newRow("not a database") << "SQLite" << dir + "/plain.txt" << "Normal" << false << "file is not a database";
        QTest::newRow("no file named") << "SQLite" << QString() << "Normal" << false << "Indicare il file del database SQLite";
        // The value is refused as a whole, with an error that names the parameter; the SQL in it
        // must not be run.
        QTest::newRow("unknown locking mode")
            << "SQLite" << dir + "/ok.sdb" << "Sometimes; DROP TABLE x" << false << "Valore non valido per LockingMode";
        QTest::newRow("unknown driver") << "Nope" << dir + "/ok.sdb" << "Normal" << false << "Driver \"Nope\" non disponibile";
    }
    // Each row must fail with a Connection error within 5 seconds, after one beforeConnect and no
    // afterConnect.
    void connectFailuresGiveOneClearError()
    {
        QFETCH(QString, driverId);
        QFETCH(QString, file);
        QFETCH(QString, locking);
        QFETCH(bool, readOnly);
        QFETCH(QString, expected);
        QFile text(m_dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        // The content is needed: SQLite takes an empty file for a new database, while 4096 bytes
        // without its header are rejected.
        text.write(QByteArray(4096, 'x'));
        text.close();

        Connection c;
        useSqlite(c, file);
        c.setDriverId(driverId);
        c.params().setValue(QStringLiteral("LockingMode"), locking);
        c.options().tx.readOnly = readOnly;
        QSignalSpy before(&c, &Connection::beforeConnect);
        QSignalSpy after(&c, &Connection::afterConnect);
        QElapsedTimer timer;
        timer.start();
        const auto error = dbErrorOf([&] { c.setConnected(true); });
        QVERIFY(timer.elapsed() < 5000);
        QVERIFY(error);
        QCOMPARE(error->kind(), DbError::Kind::Connection);
        QVERIFY2(error->message().contains(expected), qPrintable(error->message()));
        QVERIFY(!c.connected());
        QCOMPARE(before.count(), 1);
        QCOMPARE(after.count(), 0);
        // A read-only attempt must not leave an empty database behind.
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("missing.sdb"))));

        // The same connection connects once the fields are right.
        useSqlite(c, m_dir.filePath(QStringLiteral("ok.sdb")));
        // Reset by hand, since useSqlite() restores the driver and the parameters but not this
        // option.
        c.options().tx.readOnly = false;
        DB_VERIFY(c.setConnected(true));
        QCOMPARE(after.count(), 1);
    }

    void aWritableConnectionCreatesAMissingFile()
    {
        Connection c;
        const QString file = m_dir.filePath(QStringLiteral("new.sdb"));
        useSqlite(c, file);
        DB_VERIFY(c.setConnected(true));
        QVERIFY(QFile::exists(file));
    }

    // Covers both ways of running a statement: open() for a result and execSQL() without one. The
    // second runs after an explicit disconnect, so afterConnect has fired twice by then.
    void aQueryOnAClosedConnectionOpensItWithTheLastParameters()
    {
        Connection c;
        useSqlite(c, m_dir.filePath(QStringLiteral("auto.sdb")));
        QSignalSpy before(&c, &Connection::beforeConnect);
        QSignalSpy after(&c, &Connection::afterConnect);
        Query q;
        q.setConnection(&c);
        q.setSql({"SELECT 42"});
        DB_VERIFY(q.open());
        QVERIFY(c.connected());
        QCOMPARE(before.count(), 1);
        QCOMPARE(after.count(), 1);
        QCOMPARE(q.fieldText(0), QStringLiteral("42"));

        DB_VERIFY(c.setConnected(false));
        q.setSql({"CREATE TABLE t (x INTEGER)"});
        DB_VERIFY(q.execSQL());
        QVERIFY(c.connected());
        QCOMPARE(after.count(), 2);
    }

    void disconnectClosesTheDataSetsFirst()
    {
        Connection c;
        useSqlite(c, m_dir.filePath(QStringLiteral("close.sdb")));
        Query q;
        q.setConnection(&c);
        // Yields 5000 rows, more than one packet, so the query still has rows to fetch when the
        // connection closes.
        q.setSql({"WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) SELECT x FROM c"});
        DB_VERIFY(q.open());
        QVERIFY(q.canFetchMore());
        QStringList events;
        connect(&q, &DataSet::closed, this, [&] { events << "query closed"; });
        connect(&c, &Connection::afterDisconnect, this, [&] { events << "disconnected"; });
        DB_VERIFY(c.setConnected(false));
        QCOMPARE(events, QStringList({"query closed", "disconnected"}));
        QVERIFY(!q.isActive());
        QCOMPARE(q.recordCount(), 0);
    }

    // The query is declared outside the block, so the connection goes while its result is open.
    // The query must end up closed and with no connection, and opening it again is a Usage error
    // rather than a use of the dead object.
    void aDataSetOutlivingItsConnectionIsClosed()
    {
        Query q;
        {
            Connection c;
            useSqlite(c, m_dir.filePath(QStringLiteral("gone.sdb")));
            q.setConnection(&c);
            q.setSql({"SELECT 1"});
            DB_VERIFY(q.open());
        }
        QVERIFY(!q.isActive());
        QVERIFY(!q.connection());
        DB_VERIFY_FAILS(q.open(), DbError::Kind::Usage);
    }

    void passwordsNeverReachAMessage_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("driverSays");
        // The backend fills %1 with the password, so here it appears twice in the driver's text
        // and both must be masked.
        QTest::newRow("echoed value") << "s3cr3t-pw" << "login failed for s3cr3t-pw (%1)";
        QTest::newRow("connection string") << "s3cr3t-pw" << "bad option in \"DSN=x;PWD=%1;UID=u\"";
        // Two letters could be part of ordinary words, so this row has the password right after
        // its key.
        QTest::newRow("short password behind its key") << "ab" << "bad option password=%1 near x";
    }
    void passwordsNeverReachAMessage()
    {
        QFETCH(QString, password);
        QFETCH(QString, driverSays);
        FakeState state;
        state.openFailure = driverSays;
        Connection c;
        useFake(c, state);
        c.params().add(QStringLiteral("User_Name"), QStringLiteral("u"));
        c.params().add(QStringLiteral("Password"), password);
        const auto error = dbErrorOf([&] { c.setConnected(true); });
        QVERIFY(error);
        QVERIFY2(!error->message().contains(password), qPrintable(error->message()));
        QVERIFY2(error->message().contains("***"), qPrintable(error->message()));
        // what() is checked as well, since code that catches a std::exception would show that
        // text.
        QVERIFY(!QString::fromUtf8(error->what()).contains(password));
    }

    void aLostLinkIsReopenedOnceWhenAsked_data()
    {
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<bool>("diesAgain");
        QTest::addColumn<bool>("succeeds");
        QTest::addColumn<int>("opens");
        // The expected number of opens includes the first connect: 2 means one reopen, 1 means
        // none. The last row also expects 2, which shows that the layer gives up after one retry
        // instead of looping.
        QTest::newRow("reconnect on") << true << false << true << 2;
        QTest::newRow("reconnect off") << false << false << false << 1;
        QTest::newRow("link dead again after reopening") << true << true << false << 2;
    }
    void aLostLinkIsReopenedOnceWhenAsked()
    {
        QFETCH(bool, autoReconnect);
        QFETCH(bool, diesAgain);
        QFETCH(bool, succeeds);
        QFETCH(int, opens);
        FakeState state;
        Connection c;
        useFake(c, state);
        c.options().resource.autoReconnect = autoReconnect;
        QSignalSpy after(&c, &Connection::afterConnect);
        DB_VERIFY(c.setConnected(true));
        // Set only after the first connect. Earlier, it would have left the link dead from the
        // start.
        state.dieAgainOnOpen = diesAgain;
        state.linkDead = true;

        Query q;
        q.setConnection(&c);
        q.setSql({"SELECT after the loss"});
        const auto error = dbErrorOf([&] { q.open(); });
        QCOMPARE(!error.has_value(), succeeds);
        if (error)
            QVERIFY2(error->message().contains("closed the connection"), qPrintable(error->message()));
        else
            QCOMPARE(q.fieldText(1), QStringLiteral("SELECT after the loss"));
        QCOMPARE(state.opens.load(), opens);
        QCOMPARE(after.count(), 1);  // a silent reopen is not a new connect
        QVERIFY(c.connected());
    }

    // A result belongs to the link that produced it. After another query causes a reopen, the
    // first can fetch no more, although its connection is open and working again.
    void aReopenedLinkEndsTheResultsOfTheOldOne()
    {
        FakeState state;
        Connection c;
        useFake(c, state);
        c.options().resource.autoReconnect = true;
        // With packets of 10, the first query holds 10 of its 100 rows when the link is lost.
        c.options().fetch.rowsetSize = 10;
        Query first;
        first.setConnection(&c);
        first.setSql({"ROWS 100"});
        DB_VERIFY(first.open());
        QVERIFY(first.canFetchMore());
        state.linkDead = true;
        Query second;
        second.setConnection(&c);
        second.setSql({"SELECT 1"});
        DB_VERIFY(second.open());
        QCOMPARE(state.opens.load(), 2);
        DB_VERIFY_FAILS(first.fetchMore(), DbError::Kind::Connection);
        QCOMPARE(first.recordCount(), 10);  // what had arrived stays
        QVERIFY(!first.canFetchMore());
    }

    // Both kinds of engine must look the same to the caller: a Cancelled error, even when the
    // backend itself reported success.
    void cancelStopsOnlyTheRunningStatement_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("engine reports the cancel") << "SLEEP 10000";
        QTest::newRow("engine ends normally after the cancel") << "SLEEP 10000 ignore";
    }
    void cancelStopsOnlyTheRunningStatement()
    {
        QFETCH(QString, sql);
        FakeState state;
        Connection c;
        useFake(c, state);
        DB_VERIFY(c.setConnected(true));
        QVERIFY(c.canCancel());
        Query q;
        q.setConnection(&c);
        q.setSql({sql});
        QElapsedTimer timer;
        // The call to open() below blocks this function, so the cancel comes from a timer that
        // fires during the wait. The clock starts at the cancel, leaving the 150 ms before it out
        // of the limit.
        QTimer::singleShot(150, &c, [&] {
            timer.start();
            c.cancelRunning();
        });
        const auto error = dbErrorOf([&] { q.open(); });
        QVERIFY(error);
        QCOMPARE(error->kind(), DbError::Kind::Cancelled);
        QCOMPARE(error->message(), operationAbortedText());
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(state.cancels.load(), 1);
        QVERIFY(!q.isActive());

        // A cancel with nothing running reaches no statement, and the next one runs whole.
        c.cancelRunning();
        QCOMPARE(state.cancels.load(), 1);
        // Would be cut short if the earlier cancels had stayed pending.
        q.setSql({"SLEEP 50"});
        DB_VERIFY(q.open());
        QCOMPARE(q.fieldText(1), QStringLiteral("SLEEP 50"));
    }

    // A packet read ahead (during a Save or Copy) waits on the server for the next fetch: the
    // Cancel pressed while that fetch waits must stop it.
    void cancelReachesAPacketReadAhead()
    {
        FakeState state;
        Connection c;
        useFake(c, state);
        c.options().fetch.rowsetSize = 5;
        RecordingWaiter waiter;
        installWaiter(&waiter);
        // Runs on every way out, including a failed check, and before the waiter is destroyed, so
        // the layer never keeps a pointer to a dead waiter.
        const auto restore = qScopeGuard([] { installWaiter(nullptr); });
        DB_VERIFY(c.setConnected(true));
        Query q;
        q.setConnection(&c);
        q.setReadAhead(true);
        q.setExecutionMode(ExecutionMode::CancelDialog);
        q.setSql({"ROWS 20"});
        // Delivers rows 1 to 5, while rows 6 to 10 are read ahead. Each fetchMore() then hands
        // over the packet already requested and has the next one read.
        DB_VERIFY(q.open());
        QCOMPARE(q.recordCount(), 5);
        state.laterPacketStallMs = 200;
        DB_VERIFY(q.fetchMore());  // the packet read at open, while the next one is read behind it
        QCOMPARE(q.recordCount(), 10);
        DB_VERIFY(q.fetchMore());  // waits behind the packet being read
        QCOMPARE(q.recordCount(), 15);
        QCOMPARE(state.cancels.load(), 0);

        // The last packet, rows 16 to 20, may already be stalling under the 200 ms limit. The
        // cursor reads the limit on each pass, so that packet now waits up to 10 seconds unless
        // the cancel arrives.
        state.laterPacketStallMs = 10000;
        waiter.cancelAfterMs = 100;
        QElapsedTimer timer;
        timer.start();
        DB_VERIFY_FAILS(q.fetchMore(), DbError::Kind::Cancelled);
        QVERIFY2(timer.elapsed() < 2000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(state.cancels.load(), 1);
        // The cancelled packet adds nothing, and the rows received before it stay.
        QCOMPARE(q.recordCount(), 15);
    }

    void theWaiterGetsWhatTheWorkingBoxNeeds()
    {
        FakeState state;
        Connection c;
        useFake(c, state);
        RecordingWaiter waiter;
        installWaiter(&waiter);
        const auto restore = qScopeGuard([] { installWaiter(nullptr); });

        DB_VERIFY(c.setConnected(true));
        Query q;
        q.setConnection(&c);
        q.setExecutionMode(ExecutionMode::CancelDialog);
        q.setSql({"SLEEP 10000"});
        // Set after connecting, so the cancel applies to the wait for the statement and not to the
        // one for the link.
        waiter.cancelAfterMs = 100;
        QElapsedTimer timer;
        timer.start();
        DB_VERIFY_FAILS(q.open(), DbError::Kind::Cancelled);
        QVERIFY(timer.elapsed() < 2000);
        // Exactly two waits, one for the connect and one for the statement. The connect is
        // Blocking even though the query asks for CancelDialog.
        QCOMPARE(waiter.modes, QList<ExecutionMode>({ExecutionMode::Blocking, ExecutionMode::CancelDialog}));
        QCOMPARE(waiter.canCancel, QList<bool>({false, true}));  // connecting offers no Cancel
    }

    void quotingFollowsTheOpenLinkWithOneTripPerLink()
    {
        FakeState state;
        Connection c;
        c.setBackendFactory([&state](const QString &) { return std::make_unique<LinkQuoteBackend>(state); });
        c.setDriverId(QStringLiteral("Fake"));
        RecordingWaiter waiter;
        installWaiter(&waiter);
        const auto restore = qScopeGuard([] { installWaiter(nullptr); });

        // With no link the default quote applies, and a quote inside the name is doubled: a"b
        // becomes "a""b".
        QCOMPARE(c.quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
        c.params().setValue(QStringLiteral("Quote"), QStringLiteral("`"));
        DB_VERIFY(c.setConnected(true));
        // Taken after connecting, so the wait for the connect itself is not counted. The three
        // calls below may add only one more.
        const qsizetype waits = waiter.modes.size();
        QCOMPARE(c.quoteIdentifier(QStringLiteral("t`1")), QStringLiteral("`t``1`"));
        QCOMPARE(c.quoteIdentifier(QStringLiteral("t2")), QStringLiteral("`t2`"));
        // An empty name still gets its pair of quotes.
        QCOMPARE(c.quoteIdentifier(QString()), QStringLiteral("``"));
        QCOMPARE(waiter.modes.size(), waits + 1);  // the rule is asked of the worker once per link

        // Neither the rule of a closed link nor that of the one before survives.
        DB_VERIFY(c.setConnected(false));
        // The backtick is an ordinary character again and is not doubled, which shows that the
        // rule of the closed link is gone.
        QCOMPARE(c.quoteIdentifier(QStringLiteral("x`")), QStringLiteral("\"x`\""));
        c.params().setValue(QStringLiteral("Quote"), QStringLiteral("|"));
        DB_VERIFY(c.setConnected(true));
        QCOMPARE(c.quoteIdentifier(QStringLiteral("x|y")), QStringLiteral("|x||y|"));
        // Another driver brings its own rule.
        c.setBackendFactory([&state](const QString &) { return std::make_unique<FakeBackend>(state); });
        c.setDriverId(QStringLiteral("Other"));
        // The bar, doubled a moment ago, now stays as it is between the brackets of the new
        // backend.
        QCOMPARE(c.quoteIdentifier(QStringLiteral("x|y")), QStringLiteral("[x|y]"));
    }

    // Waiting keeps the event loop running, so a timer or a click can call into the connection
    // before the first call has returned. That inner call must fail at once with a Usage error and
    // leave the running statement alone.
    void aSecondCallWhileWaitingIsRefused()
    {
        FakeState state;
        Connection c;
        useFake(c, state);
        DB_VERIFY(c.setConnected(true));
        Query slow;
        slow.setConnection(&c);
        slow.setSql({"SLEEP 300"});
        Query other;
        other.setConnection(&c);
        other.setSql({"SELECT 1"});
        std::optional<DbError> nested;
        bool ran = false;
        QTimer::singleShot(50, &c, [&] {
            ran = true;
            // Only stored here and checked after the wait, because a failed check inside the
            // lambda would leave the lambda and not the test.
            nested = dbErrorOf([&] { other.open(); });
        });
        DB_VERIFY(slow.open());
        QVERIFY(ran);  // the wait kept timers running
        QVERIFY(nested);
        QCOMPARE(nested->kind(), DbError::Kind::Usage);
        QVERIFY(!other.isActive());
        // The refusal leaves no trace: the same query opens normally once the connection is idle.
        DB_VERIFY(other.open());
    }
};

// Supplies the QCoreApplication that the timers and the waits on the event loop depend on, without
// needing a display.
QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
