#include "dal/backends/mariadb/mariadbbackend.h"

#include "dal/backends/blockstream.h"
#include "dal/backends/mariadb/mariadbcompare.h"
#include "dal/backends/mariadb/mariadbsession.h"
#include "dal/backends/mariadb/mariadbstatement.h"
#include "dal/backends/mariadb/mariadbstream.h"
#include "dal/backends/mariadb/mariadbtypes.h"
#include "dal/backends/readonlytext.h"
#include "dal/backends/servermessage.h"
#include "dal/backends/statementlink.h"
#include "dal/backends/sqltext.h"
#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

#include <QCoreApplication>

#include <mysqld_error.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

namespace dal {

namespace {

// Where and as whom to connect, kept for the second connection that cancels a statement.
struct Endpoint
{
    QByteArray host;      // empty: the local server through its socket
    QByteArray user;
    QByteArray password;
    QByteArray database;  // empty: none selected
    unsigned int port = 0;
    unsigned int timeoutSeconds = 0;
    unsigned int ioTimeoutSeconds = 0;  // 0: wait for reads and writes as long as they take
};

unsigned int parsePort(const QString &text)
{
    if (text.isEmpty())
        return 0;  // the library's default, 3306
    bool ok = false;
    const uint port = text.trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535)
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Porta non valida: \"%1\".").arg(text));
    return port;
}

MYSQL *openLink(const my::Api &api, const Endpoint &endpoint, unsigned long flags, QString *error)
{
    MYSQL *mysql = api.init(nullptr);
    if (!mysql) {
        *error = QCoreApplication::translate("Quillon", "Memoria insufficiente per aprire la connessione.");
        return nullptr;
    }
    if (endpoint.timeoutSeconds > 0)
        api.options(mysql, MYSQL_OPT_CONNECT_TIMEOUT, &endpoint.timeoutSeconds);
    if (endpoint.ioTimeoutSeconds > 0) {
        api.options(mysql, MYSQL_OPT_READ_TIMEOUT, &endpoint.ioTimeoutSeconds);
        api.options(mysql, MYSQL_OPT_WRITE_TIMEOUT, &endpoint.ioTimeoutSeconds);
    }
    api.options(mysql, MYSQL_SET_CHARSET_NAME, "utf8mb4");
    // A server must not be able to ask for the client's files (LOAD DATA LOCAL).
    const unsigned int noLocalFiles = 0;
    api.options(mysql, MYSQL_OPT_LOCAL_INFILE, &noLocalFiles);
    // A lost link is reported, never silently replaced: the layer decides about reconnecting.
    const my_bool noReconnect = 0;
    api.options(mysql, MYSQL_OPT_RECONNECT, &noReconnect);

    const auto orNull = [](const QByteArray &value) { return value.isEmpty() ? nullptr : value.constData(); };
    if (!api.realConnect(mysql, orNull(endpoint.host), endpoint.user.constData(), endpoint.password.constData(),
                         orNull(endpoint.database), endpoint.port, nullptr, flags)) {
        *error = serverMessage(QString::fromUtf8(api.error(mysql)), QString::fromUtf8(endpoint.password));
        api.close(mysql);
        return nullptr;
    }
    return mysql;
}

// Stops the statement from outside, on a thread of its own: KILL QUERY needs a second connection,
// and a server that has stopped answering holds that connection's login until its timeout. When the
// server cannot be asked, the link's socket is shut down, so that the read the statement waits in
// returns at once; the server is then asked, as soon as it answers again, to end that connection,
// so that the statement does not go on running there for nobody.
void killOnItsOwnThread(const my::Api *api, Endpoint endpoint, unsigned long threadId,
                        std::shared_ptr<StatementLink> target, quint64 statement)
{
    std::thread([api, endpoint = std::move(endpoint), threadId, target = std::move(target), statement]() mutable {
        endpoint.database.clear();
        endpoint.timeoutSeconds = std::min(endpoint.timeoutSeconds == 0 ? 2u : endpoint.timeoutSeconds, 2u);
        endpoint.ioTimeoutSeconds = endpoint.timeoutSeconds;
        const auto kill = [&](const char *what, bool onlyThatStatement) {
            QString error;
            MYSQL *killer = openLink(*api, endpoint, 0, &error);
            if (!killer)
                return false;
            // A statement that ended while the login was under way must not let the next one be hit.
            if (onlyThatStatement && target->statement() != statement) {
                api->close(killer);
                return true;
            }
            const QByteArray sql = QByteArray(what) + ' ' + QByteArray::number(qulonglong(threadId));
            const bool done = api->realQuery(killer, sql.constData(), static_cast<unsigned long>(sql.size())) == 0
                              || api->errnum(killer) == ER_NO_SUCH_THREAD;
            api->close(killer);
            return done;
        };
        if (kill("KILL QUERY", true))
            return;
        if (target->statement() != statement)
            return;  // over already
        target->shutDownIfStillRunning(statement);
        for (int attempt = 0; attempt < 60; ++attempt) {
            if (kill("KILL CONNECTION", false))
                return;
            std::this_thread::sleep_for(std::chrono::seconds(1));
        }
    }).detach();
}

class MariaDbBackend : public Backend
{
public:
    explicit MariaDbBackend(QString libraryName) : m_libraryName(std::move(libraryName))
    {
        m_session.stopStatement = [this] { killQuery(); };
    }
    ~MariaDbBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("MySQL"); }

    void open(const ConnectionSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_session.mysql != nullptr; }
    bool isAlive() override;

    std::unique_ptr<Cursor> execute(const QString &sql) override;
    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override;

    bool canCancel() const override { return true; }
    void cancel() override;
    void killQuery();

    std::unique_ptr<Cursor> tables() override;
    std::unique_ptr<Cursor> fields(const QString &tableName) override;

    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(u'`', u'`'); }

    void lowerReadOnlyGuard() override;
    void raiseReadOnlyGuard() override;
    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        return my::sameValueCondition(quotedColumn, field, original, values);
    }
    std::optional<qint64> countBound(const QString &sql, const QList<QVariant> &values) override
    {
        takeConnection();
        m_session.cancelRequested = false;
        const QList<QStringList> rows = lookup(sql.toUtf8().constData(), values);
        return rows.isEmpty() ? 0 : rows.first().value(0).toLongLong();
    }
    // MyISAM, Aria and MEMORY tables cannot roll back: a write of the update path reaches one row
    // at most even if another connection made a twin of it after it was counted.
    QString oneRowLimit() const override { return QStringLiteral(" LIMIT 1"); }
    bool sameValueIsExact(const FieldInfo &field) const override { return my::sameValueIsExact(field); }
    // No row identifier: the write's LIMIT 1 picks one, and the rows were counted before it.
    QString oneRowOf(const QString &, const QString &condition) const override { return condition; }
    // SELECT * leaves out INVISIBLE columns, in which twins may still differ.
    int tableColumnCount(const QString &table) override { return countResultRows(QStringLiteral("SHOW COLUMNS FROM ") + table); }
    QString storedTextExpression(const QString &quotedColumn, const FieldInfo &field) const override
    {
        return my::storedTextExpression(quotedColumn, field);
    }
    std::optional<QStringList> lookupOneRow(const QString &sql, const QList<QVariant> &values) override
    {
        takeConnection();
        m_session.cancelRequested = false;
        const QList<QStringList> rows = lookup(sql.toUtf8().constData(), values);
        if (rows.size() != 1)
            return std::nullopt;
        return rows.first();
    }

    void beginTransaction(bool readOnly) override;
    void commit() override;
    void rollback() override;
    void resetSession() override;

private:
    const my::Api &api() const { return *m_session.api; }
    // The connection free for a new statement: a cursor still reading keeps its rows in memory.
    void takeConnection();
    void command(const char *sql);
    void sendSessionSetting();
    void finishSetting();
    QList<QStringList> lookup(const char *sql, const QList<QVariant> &values);
    // The layer's own commands on a connection already taken, every result read; throws the first error.
    void sessionCommands(const char *sql);
    void ensureGuard();
    void beginReadOnlyBlock(const QByteArray &text);
    void endReadOnlyBlock();

    bool m_guarded = false;  // opened with Read only
    bool m_guardUp = false;  // the session's transactions start read-only
    bool m_exempt = false;   // Exec's next statement runs with the guard down
    bool m_inBlock = false;  // the user's text runs in the layer's read-only transaction

    QString m_libraryName;
    my::Session m_session;
    CursorSlot m_slot;
    std::mutex m_cancelLock;
    Endpoint m_endpoint;
    unsigned long m_threadId = 0;
    std::shared_ptr<StatementLink> m_killTarget;
    bool m_settingPending = false;  // the session setting sent at open still owes its reply
};

void MariaDbBackend::open(const ConnectionSettings &settings)
{
    close();
    m_session.api = &my::api(m_libraryName);
    const ParamList &params = settings.params;
    Endpoint endpoint;
    endpoint.host = params.value(QStringLiteral("Server")).toUtf8();
    endpoint.user = params.value(QStringLiteral("User_Name")).toUtf8();
    endpoint.password = params.value(QStringLiteral("Password")).toUtf8();
    endpoint.database = params.value(QStringLiteral("Database")).toUtf8();
    endpoint.port = parsePort(params.value(QStringLiteral("Port")));
    endpoint.timeoutSeconds = settings.loginTimeoutSeconds > 0 ? unsigned(settings.loginTimeoutSeconds) : 0u;

    m_session.password = params.value(QStringLiteral("Password"));
    m_session.maxStringSize = settings.format.maxStringSize;
    // Matched rather than changed rows for UPDATE; several statements in one text, each with its result.
    const unsigned long flags = CLIENT_FOUND_ROWS | CLIENT_MULTI_STATEMENTS | CLIENT_MULTI_RESULTS;
    QString error;
    MYSQL *mysql = openLink(api(), endpoint, flags, &error);
    if (!mysql)
        throw DbError(DbError::Kind::Connection, error);
    m_session.mysql = mysql;
    sendSessionSetting();
    m_guarded = settings.tx.readOnly;
    m_guardUp = false;
    m_exempt = false;
    m_inBlock = false;
    if (m_guarded) {
        try {
            ensureGuard();
        } catch (const DbError &) {
            close();
            throw;
        }
    }
    std::lock_guard guard(m_cancelLock);
    m_endpoint = endpoint;
    m_threadId = api().threadId(mysql);
    m_killTarget = std::make_shared<StatementLink>();
    m_killTarget->attach(int(api().socket(mysql)));
}

void MariaDbBackend::close()
{
    m_slot.abandon();
    if (!m_session.mysql)
        return;
    {
        std::lock_guard guard(m_cancelLock);
        m_threadId = 0;
        m_endpoint = Endpoint();
        if (m_killTarget)
            m_killTarget->detach();  // the number may soon name another file
        m_killTarget.reset();
    }
    api().close(m_session.mysql);
    m_session.mysql = nullptr;
    m_settingPending = false;
}

// Rows are read on demand: a user may look at the first packet for minutes while the server waits
// to send the rest, and the default net_write_timeout of 60 s would end the connection under them.
// Sent now, its reply read before the next statement: no round trip of its own.
void MariaDbBackend::sendSessionSetting()
{
    static const char longerWrites[] = "SET SESSION net_write_timeout = 3600";
    m_settingPending = api().sendQuery(m_session.mysql, longerWrites, sizeof longerWrites - 1) == 0;
}

void MariaDbBackend::finishSetting()
{
    if (!m_settingPending)
        return;
    m_settingPending = false;
    // A refusal only leaves the server's default timeout; a lost link shows up at the next step.
    api().readQueryResult(m_session.mysql);
}

bool MariaDbBackend::isAlive()
{
    if (!m_session.mysql)
        return false;
    if (m_slot.active)  // rows are arriving on the link at this very moment
        return true;
    finishSetting();
    return api().ping(m_session.mysql) == 0;
}

void MariaDbBackend::takeConnection()
{
    if (!m_session.mysql)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Connessione non aperta."));
    m_slot.release();
    {
        std::lock_guard guard(m_cancelLock);
        if (m_killTarget)
            m_killTarget->beginStatement();
    }
    finishSetting();
}

void MariaDbBackend::cancel()
{
    m_session.cancelRequested = true;
    std::lock_guard guard(m_cancelLock);
    if (!m_threadId || !m_killTarget)
        return;
    const quint64 statement = m_killTarget->statement();
    killOnItsOwnThread(m_session.api, m_endpoint, m_threadId, m_killTarget, statement);
}

// MySQL has no in-band cancel: a second connection as the same user asks the server to interrupt
// the first one's statement.
void MariaDbBackend::killQuery()
{
    std::lock_guard guard(m_cancelLock);
    if (!m_threadId)
        return;
    Endpoint endpoint = m_endpoint;
    endpoint.database.clear();
    endpoint.timeoutSeconds = std::min(endpoint.timeoutSeconds == 0 ? 5u : endpoint.timeoutSeconds, 5u);
    QString error;
    MYSQL *killer = openLink(api(), endpoint, 0, &error);
    if (!killer)
        return;
    const QByteArray kill = "KILL QUERY " + QByteArray::number(qulonglong(m_threadId));
    api().realQuery(killer, kill.constData(), static_cast<unsigned long>(kill.size()));
    api().close(killer);
}

std::unique_ptr<Cursor> MariaDbBackend::execute(const QString &sql)
{
    const bool exempt = std::exchange(m_exempt, false);
    takeConnection();
    m_session.cancelRequested = false;
    const QByteArray text = sql.toUtf8();
    const bool block = m_guarded && !exempt;
    if (block)
        beginReadOnlyBlock(text);
    // A lone statement can be stopped when its cursor is dropped; in a text of several, stopping one
    // would skip the statements after it.
    const bool interruptible = isSingleStatement(text, SqlDialect::MySQL);
    if (api().realQuery(m_session.mysql, text.constData(), static_cast<unsigned long>(text.size())) != 0) {
        const DbError error = m_session.lastError();
        if (block)
            endReadOnlyBlock();
        throw error;
    }
    std::unique_ptr<ResultStream> stream = std::make_unique<my::MariaDbStream>(m_session, interruptible);
    if (block)
        stream = std::make_unique<BlockStream>(std::move(stream), [this] { endReadOnlyBlock(); });
    auto cursor = std::make_unique<StreamCursor>(std::move(stream), &m_slot);
    cursor->start();
    return cursor;
}

// Read only on MariaDB. The session's transactions start read-only, and the user's text runs in a
// read-only transaction of the layer's own: the server refuses every change to any table,
// InnoDB, MyISAM, Aria or temporary ("Cannot execute statement in a READ ONLY transaction"). A
// stored function may switch the session's setting, but not the transaction already running;
// the setting goes back on with the next block. What could leave the transaction is refused.
void MariaDbBackend::beginReadOnlyBlock(const QByteArray &text)
{
    const QString refusal = mariaDbReadOnlyRefusal(text);
    if (!refusal.isEmpty())
        throw DbError(DbError::Kind::ReadOnly, refusal);
    finishSetting();
    // START TRANSACTION would commit a transaction the user began with Exec, and that one cannot
    // be made read-only half-way: Open waits until the user has ended it.
    if (m_session.mysql->server_status & SERVER_STATUS_IN_TRANS)
        throw DbError(DbError::Kind::ReadOnly, readOnlyOpenTransactionText());
    sessionCommands("SET SESSION TRANSACTION READ ONLY; START TRANSACTION READ ONLY");
    m_guardUp = true;
    m_inBlock = true;
}

void MariaDbBackend::endReadOnlyBlock()
{
    if (!std::exchange(m_inBlock, false) || !m_session.mysql)
        return;
    try {
        sessionCommands("COMMIT");
    } catch (const DbError &) {
        // Nothing in the block can have written; a lost link shows at the next statement.
    }
}

void MariaDbBackend::sessionCommands(const char *sql)
{
    finishSetting();
    if (api().realQuery(m_session.mysql, sql, static_cast<unsigned long>(qstrlen(sql))) != 0)
        throw m_session.lastError();
    for (;;) {
        if (MYSQL_RES *result = api().storeResult(m_session.mysql))
            api().freeResult(result);
        const int more = api().nextResult(m_session.mysql);
        if (more > 0)
            throw m_session.lastError();
        if (more < 0)
            return;
    }
}

void MariaDbBackend::ensureGuard()
{
    if (!m_guarded || m_guardUp)
        return;
    sessionCommands("SET SESSION TRANSACTION READ ONLY");
    m_guardUp = true;
}

void MariaDbBackend::lowerReadOnlyGuard()
{
    if (!m_guarded)
        return;
    takeConnection();
    m_guardUp = false;
    m_exempt = true;
    sessionCommands("SET SESSION TRANSACTION READ WRITE");
}

void MariaDbBackend::raiseReadOnlyGuard()
{
    m_exempt = false;
    if (!m_guarded)
        return;
    takeConnection();
    m_guardUp = false;
    ensureGuard();
}

qint64 MariaDbBackend::executeBound(const QString &sql, const QList<QVariant> &values)
{
    takeConnection();
    ensureGuard();
    m_session.cancelRequested = false;
    my::PreparedStatement statement(m_session, sql.toUtf8());
    statement.execute(values);
    return statement.affectedRows();
}

QList<QStringList> MariaDbBackend::lookup(const char *sql, const QList<QVariant> &values)
{
    my::PreparedStatement statement(m_session, QByteArray(sql));
    statement.execute(values);
    return statement.rows();
}

std::unique_ptr<Cursor> MariaDbBackend::tables()
{
    takeConnection();
    ensureGuard();
    const QList<QStringList> rows =
        lookup("SELECT TABLE_SCHEMA, TABLE_NAME FROM information_schema.TABLES"
               " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_TYPE IN ('BASE TABLE', 'SYSTEM VERSIONED')"
               " ORDER BY TABLE_NAME",
               {});
    auto cursor = std::make_unique<MemoryCursor>(tableListFields());
    int number = 0;
    for (const QStringList &row : rows) {
        cursor->addRow({QString::number(++number), QStringLiteral(""), row.at(0), row.at(1), QStringLiteral("TABLE"),
                        QStringLiteral("MYSELF")});
    }
    return cursor;
}

// The table a name from the editor means: first the name exactly as written (a table called
// "my table" typed without quotes), then the name read as SQL reads it (`db`.`a``b`, db.t).
// information_schema compares names without regard to case; a table whose name matches exactly is
// preferred over one that differs in case only.
std::unique_ptr<Cursor> MariaDbBackend::fields(const QString &tableName)
{
    takeConnection();
    ensureGuard();
    static const char columnsOf[] =
        "SELECT TABLE_SCHEMA, TABLE_NAME, COLUMN_NAME, ORDINAL_POSITION, DATA_TYPE, COLUMN_TYPE, IS_NULLABLE,"
        "       COLUMN_KEY, EXTRA, COLUMN_DEFAULT, CHARACTER_MAXIMUM_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE"
        " FROM information_schema.COLUMNS"
        " WHERE TABLE_SCHEMA = COALESCE(?, DATABASE()) AND TABLE_NAME = ?"
        " ORDER BY TABLE_NAME, ORDINAL_POSITION";
    const auto find = [&](const QString &schema, const QString &name) {
        QList<QStringList> rows =
            lookup(columnsOf, {schema.isEmpty() ? QVariant() : QVariant(schema), QVariant(name)});
        if (rows.isEmpty())
            return rows;
        const auto exact = std::find_if(rows.cbegin(), rows.cend(), [&](const QStringList &row) { return row.at(1) == name; });
        const QString chosen = exact != rows.cend() ? exact->at(1) : rows.first().at(1);
        rows.removeIf([&](const QStringList &row) { return row.at(1) != chosen; });
        return rows;
    };

    QList<QStringList> rows;
    if (!tableName.isEmpty())
        rows = find(QString(), tableName);
    if (rows.isEmpty()) {
        const QStringList parts = splitQualifiedName(tableName, QLatin1Char('`'), false);
        if (parts.size() == 1)
            rows = find(QString(), parts.at(0));
        else if (parts.size() == 2)
            rows = find(parts.at(0), parts.at(1));
    }

    auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
    int number = 0;
    for (const QStringList &row : rows) {
        const my::ColumnType type = my::declaredType(row.at(4), row.at(10).toLongLong(), m_session.maxStringSize);
        QStringList attributes{row.at(6) == QLatin1String("NO") ? QStringLiteral("NotNull") : QStringLiteral("Nullable")};
        if (row.at(7) == QLatin1String("PRI"))
            attributes << QStringLiteral("PrimaryKey");
        if (row.at(8).contains(QLatin1String("auto_increment"), Qt::CaseInsensitive))
            attributes << QStringLiteral("AutoIncrement");
        // information_schema shows the text NULL for a column whose default is NULL.
        if (!row.at(9).isNull() && row.at(9) != QLatin1String("NULL"))
            attributes << QStringLiteral("Default");
        const bool isText = type.kind == FieldKind::Text || type.kind == FieldKind::LongText;
        cursor->addRow({QString::number(++number), QStringLiteral(""), row.at(0), row.at(1), row.at(2), row.at(3),
                        metaDataTypeName(type.kind), row.at(5), attributes.join(QLatin1Char(',')), row.at(11), row.at(12),
                        isText ? row.at(10) : QString()});
    }
    return cursor;
}

void MariaDbBackend::command(const char *sql)
{
    takeConnection();
    m_session.cancelRequested = false;
    if (api().realQuery(m_session.mysql, sql, static_cast<unsigned long>(qstrlen(sql))) != 0)
        throw m_session.lastError();
}

void MariaDbBackend::beginTransaction(bool readOnly)
{
    takeConnection();
    ensureGuard();
    command(readOnly ? "START TRANSACTION READ ONLY" : "START TRANSACTION");
}

void MariaDbBackend::commit()
{
    command("COMMIT");
}

void MariaDbBackend::rollback()
{
    command("ROLLBACK");
}

// COM_RESET_CONNECTION: the server rolls back, drops temporary tables, user variables, prepared
// statements and locks, and puts session variables back to their defaults without a new login; the
// character set chosen at login stays. Our own session setting goes back on.
void MariaDbBackend::resetSession()
{
    takeConnection();
    if (api().resetConnection(m_session.mysql) != 0)
        throw m_session.lastError();
    sendSessionSetting();
    m_guardUp = false;
    m_exempt = false;
    m_inBlock = false;
    ensureGuard();
}

} // namespace

std::unique_ptr<Backend> createMariaDbBackend()
{
    return std::make_unique<MariaDbBackend>(my::defaultLibraryName());
}

std::unique_ptr<Backend> createMariaDbBackend(const QString &clientLibrary)
{
    return std::make_unique<MariaDbBackend>(clientLibrary);
}

} // namespace dal
