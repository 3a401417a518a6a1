/*
 * Checks how connections made from a named definition share physical links through the pool,
 * without a real server. A fake server numbers the links as they are opened and counts opens,
 * closes and resets; the fake backend answers any statement with the number of its own link, so a
 * test can tell which link it was given. A test first registers a definition, then builds
 * connections that carry the fake backend factory, and connects and disconnects them. The pool and
 * the definitions are process-wide: the pool is emptied after each test, and the tests keep apart
 * by using different definition names.
 */
#include "dal/connection.h"
#include "dal/connectiondefinitions.h"
#include "dal/connectionpool.h"
#include "dal/memorycursor.h"
#include "dal/query.h"
#include "tests/testlib/dbverify.h"

#include <QTest>

#include <mutex>
#include <set>

using namespace dal;

namespace {

// A server that numbers the links opened to it and can drop any of them.
struct FakeServer
{
    // Taken by the backend, drop() and count() around their access to the fields below.
    std::mutex mutex;
    // Also the source of link numbers: the first link is 1, and since the count only grows no
    // number is given twice.
    int opened = 0;
    int closed = 0;
    int resets = 0;
    // Link n has its settings at index n - 1, so at(1) belongs to link 2.
    QList<ConnectionSettings> openedWith;
    std::set<int> dropped;
    // When set, resetSession still counts the call and then throws.
    bool refuseReset = false;

    void drop(int link)
    {
        std::lock_guard lock(mutex);
        dropped.insert(link);
    }
};

// One physical link. It holds a plain reference to the server, so the server must outlive all
// backends, including those lying idle in the pool.
class FakeBackend : public Backend
{
public:
    explicit FakeBackend(FakeServer &server) : m_server(server) {}
    // A backend deleted while open still counts as closed, so the closed counter also shows links
    // that the pool simply destroys.
    ~FakeBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("Fake"); }
    void open(const ConnectionSettings &settings) override
    {
        std::lock_guard lock(m_server.mutex);
        m_link = ++m_server.opened;
        m_server.openedWith.append(settings);
    }
    void close() override
    {
        // A second close, or the destructor after a close, ends here, so a link is counted as
        // closed once.
        if (!m_link)
            return;
        std::lock_guard lock(m_server.mutex);
        ++m_server.closed;
        m_link = 0;
    }
    bool isOpen() const override { return m_link != 0; }
    // Differs from isOpen: after drop(1) link 1 still believes it is open, and only this check
    // finds out that the server has ended it.
    bool isAlive() override
    {
        std::lock_guard lock(m_server.mutex);
        return m_link && !m_server.dropped.count(m_link);
    }
    // "link" answers with the number of the link that ran it.
    std::unique_ptr<Cursor> execute(const QString &) override
    {
        // isAlive takes the mutex itself. It is not recursive, so execute must not hold it at this
        // point.
        if (!isAlive())
            throw DbError(DbError::Kind::Connection, QStringLiteral("server closed the connection"));
        auto cursor = std::make_unique<MemoryCursor>(FieldList{FieldInfo{QStringLiteral("link"), FieldKind::Integer}});
        cursor->addRow({QString::number(m_link)});
        return cursor;
    }
    qint64 executeBound(const QString &, const QList<QVariant> &) override { return 0; }
    bool canCancel() const override { return false; }
    void cancel() override {}
    std::unique_ptr<Cursor> tables() override { return std::make_unique<MemoryCursor>(FieldList{}); }
    std::unique_ptr<Cursor> fields(const QString &) override { return std::make_unique<MemoryCursor>(FieldList{}); }
    QString quoteIdentifier(const QString &name) const override { return name; }
    void beginTransaction(bool) override {}
    void commit() override {}
    void rollback() override {}
    void resetSession() override
    {
        std::lock_guard lock(m_server.mutex);
        // Counted before the possible throw, so a refused reset shows in the counter too.
        ++m_server.resets;
        // A dropped link is left for the check before hand-out to find.
        if (m_server.refuseReset)
            throw DbError(DbError::Kind::Connection, QStringLiteral("server closed the connection"));
    }

private:
    FakeServer &m_server;
    // 0 means not open; real links start at 1.
    int m_link = 0;
};

} // namespace

// Pooling of physical links behind connection definitions, over a backend that counts its links.
class TestConnectionPool : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeServer> m_server;
    QString m_definition;

    // Nothing here takes a definition out again, so a test should pick a name of its own. The
    // password stored with the definition differs from the one connections bring, which lets a
    // test see which of the two was used.
    void define(const QString &name, bool pooled)
    {
        ParamList params;
        params.add(QStringLiteral("Server"), QStringLiteral("srv"));
        params.add(QStringLiteral("Password"), QStringLiteral("maker's"));
        if (pooled)
            params.add(QStringLiteral("Pooled"), QStringLiteral("True"));
        ConnectionDefinitions::instance().add(ConnectionDefinition{name, QStringLiteral("Fake"), params});
        m_definition = name;
    }

    // Returns a connection that is set up but not yet open; its own password is put over whatever
    // the definition holds.
    std::unique_ptr<Connection> connection(const QString &password = QStringLiteral("pw"))
    {
        auto c = std::make_unique<Connection>();
        // A local copy, so that the factory shares ownership of the server instead of reaching it
        // through the test object.
        std::shared_ptr<FakeServer> server = m_server;
        c->setBackendFactory([server](const QString &) { return std::make_unique<FakeBackend>(*server); });
        c->setConnectionDefName(m_definition);
        c->params().setValue(QStringLiteral("Password"), password);
        return c;
    }

    // Gives the number of the link behind the connection. A dead link makes open throw, so tests
    // that expect trouble call this inside DB_VERIFY.
    static int link(Connection &c)
    {
        Query q;
        q.setConnection(&c);
        q.setSql({QStringLiteral("link")});
        q.open();
        return q.fieldText(0).toInt();
    }

    // The member pointer picks the counter, as in count(&FakeServer::opened), so one function
    // reads them all under the lock.
    int count(int FakeServer::*field)
    {
        std::lock_guard lock(m_server->mutex);
        return (*m_server).*field;
    }

private slots:
    // A new server for each test starts the link numbers at 1 again, which the expected numbers
    // depend on.
    void init() { m_server = std::make_shared<FakeServer>(); }
    // Runs while m_server still holds the server that the idle backends refer to, and keeps their
    // links from reaching the next test.
    void cleanup() { ConnectionPool::instance().clear(); }

    void linksAreReusedAndResetBetweenUsers()
    {
        define(QStringLiteral("reuse"), true);
        auto first = connection();
        auto second = connection();
        DB_VERIFY(first->setConnected(true));
        QCOMPARE(link(*first), 1);
        DB_VERIFY(first->setConnected(false));
        // Asked for in capitals although it was defined as "reuse": the pool must not tell names
        // apart by case.
        QCOMPARE(ConnectionPool::instance().idleCount(QStringLiteral("REUSE")), 1);

        DB_VERIFY(second->setConnected(true));
        QCOMPARE(link(*second), 1);
        QCOMPARE(count(&FakeServer::opened), 1);
        // Passing the link from first to second costs one reset and no new open.
        QCOMPARE(count(&FakeServer::resets), 1);
        QCOMPARE(ConnectionPool::instance().idleCount(QStringLiteral("reuse")), 0);
        DB_VERIFY(second->setConnected(false));
        DB_VERIFY(first->setConnected(true));
        QCOMPARE(link(*first), 1);
        QCOMPARE(count(&FakeServer::opened), 1);
        QCOMPARE(count(&FakeServer::closed), 0);
    }

    void eachOpenConnectionHasItsOwnLink()
    {
        define(QStringLiteral("parallel"), true);
        auto first = connection();
        auto second = connection();
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(second->setConnected(true));
        QCOMPARE(link(*first), 1);
        QCOMPARE(link(*second), 2);
        DB_VERIFY(first->setConnected(false));
        DB_VERIFY(second->setConnected(false));
        QCOMPARE(ConnectionPool::instance().idleCount(QStringLiteral("parallel")), 2);

        auto third = connection();
        DB_VERIFY(third->setConnected(true));
        // Links 1 and 2 are both idle and either may be handed out; what matters is that no third
        // one is opened.
        QVERIFY(link(*third) <= 2);
        QCOMPARE(count(&FakeServer::opened), 2);
    }

    void aBrokenLinkIsDroppedNotHandedOut()
    {
        define(QStringLiteral("broken"), true);
        auto first = connection();
        first->options().resource.autoReconnect = false;  // a dead link handed out must show
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(first->setConnected(false));
        m_server->drop(1);  // the server ends the idle session

        auto second = connection();
        second->options().resource.autoReconnect = false;
        DB_VERIFY(second->setConnected(true));
        int used = 0;
        DB_VERIFY(used = link(*second));
        // Link 1 failed the check and was closed, so a new link 2 was opened in its place.
        QCOMPARE(used, 2);
        QCOMPARE(count(&FakeServer::closed), 1);
        DB_VERIFY(second->setConnected(false));

        // Link 2 went back to the pool and is healthy, so it is reused and the number of opens
        // stays at 2.
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(used = link(*first));
        QCOMPARE(used, 2);
        QCOMPARE(count(&FakeServer::opened), 2);
    }

    void aLinkThatCannotBeResetIsDropped()
    {
        define(QStringLiteral("unresettable"), true);
        auto first = connection();
        DB_VERIFY(first->setConnected(true));
        // Set once link 1 is open, so the reset is what fails. Disconnecting must not report that
        // to the user; the link is closed and the next connect opens link 2.
        m_server->refuseReset = true;
        DB_VERIFY(first->setConnected(false));
        DB_VERIFY(first->setConnected(true));
        QCOMPARE(link(*first), 2);
        QCOMPARE(count(&FakeServer::closed), 1);
    }

    void linksAreNotSharedAcrossPasswords()
    {
        define(QStringLiteral("passwords"), true);
        auto first = connection(QStringLiteral("one"));
        auto second = connection(QStringLiteral("two"));
        DB_VERIFY(first->setConnected(true));
        DB_VERIFY(first->setConnected(false));
        DB_VERIFY(second->setConnected(true));
        // Link 1 lies idle under the same definition but was opened with another password, so it
        // must not be given to this connection.
        QCOMPARE(link(*second), 2);
        QCOMPARE(m_server->openedWith.at(1).params.value(QStringLiteral("Password")), QStringLiteral("two"));
    }

    void definitionSuppliesDriverAndParameters()
    {
        define(QStringLiteral("unpooled"), false);
        auto c = connection();
        // The definition's driver has to win over this one, while the connection's own Database is
        // kept beside the definition's Server.
        c->setDriverId(QStringLiteral("Other"));
        c->params().setValue(QStringLiteral("Database"), QStringLiteral("own"));
        DB_VERIFY(c->setConnected(true));
        DB_VERIFY(c->setConnected(false));
        DB_VERIFY(c->setConnected(true));
        QCOMPARE(count(&FakeServer::opened), 2);  // no pooling without "Pooled=True"
        QCOMPARE(ConnectionPool::instance().idleCount(QStringLiteral("unpooled")), 0);

        // A reference into the list: the next open appends to it and may move the elements, so it
        // must not be used after the connect further down.
        const ConnectionSettings &used = m_server->openedWith.at(0);
        QCOMPARE(used.driverId, QStringLiteral("Fake"));
        QCOMPARE(used.params.value(QStringLiteral("Server")), QStringLiteral("srv"));
        QCOMPARE(used.params.value(QStringLiteral("Database")), QStringLiteral("own"));
        QCOMPARE(used.params.value(QStringLiteral("Password")), QStringLiteral("pw"));

        // A connection that brings no password of its own gets none from the definition.
        auto bare = connection(QString());
        DB_VERIFY(bare->setConnected(true));
        // Two links were opened above, so this one is at index 2. The definition's own password
        // must not fill the gap.
        QCOMPARE(m_server->openedWith.at(2).params.value(QStringLiteral("Password")), QString());
    }

    void unknownDefinitionFails()
    {
        // Set directly, without define(), so the name is not registered. The connect has to fail
        // before a link is opened, with a message that names the definition.
        m_definition = QStringLiteral("nobody-made-this");
        auto c = connection();
        const auto error = dbErrorOf([&] { c->setConnected(true); });
        QVERIFY(error.has_value());
        QCOMPARE(error->kind(), DbError::Kind::Connection);
        QVERIFY2(error->message().contains(m_definition), qPrintable(error->message()));
        QVERIFY(!c->connected());
        QCOMPARE(count(&FakeServer::opened), 0);
    }
};

QTEST_GUILESS_MAIN(TestConnectionPool)
#include "tst_connectionpool.moc"
