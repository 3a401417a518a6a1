#include "dal/backends/postgres/postgresbackend.h"

#include "dal/backends/blockstream.h"
#include "dal/backends/connectionfields.h"
#include "dal/backends/postgres/postgressession.h"
#include "dal/backends/postgres/postgresstream.h"
#include "dal/backends/postgres/postgrestypes.h"
#include "dal/backends/readonlytext.h"
#include "dal/backends/servermessage.h"
#include "dal/backends/sqltext.h"
#include "dal/backends/statementlink.h"
#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <atomic>
#include <chrono>

#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

namespace dal {

namespace {

void ignoreNotice(void *, const char *) {}

// A finished PGresult that frees itself.
class Result
{
public:
    Result(const pg::Api &pq, PGresult *result) : m_pq(pq), m_result(result) {}
    ~Result()
    {
        if (m_result)
            m_pq.clear(m_result);
    }
    Result(const Result &) = delete;
    Result &operator=(const Result &) = delete;

    PGresult *get() const { return m_result; }
    ExecStatusType status() const { return m_result ? m_pq.resultStatus(m_result) : PGRES_FATAL_ERROR; }
    int rows() const { return m_pq.ntuples(m_result); }
    bool isNull(int row, int column) const { return m_pq.getisnull(m_result, row, column) != 0; }
    QString text(int row, int column) const
    {
        if (isNull(row, column))
            return {};
        const int length = m_pq.getlength(m_result, row, column);
        if (length == 0)
            return QStringLiteral("");  // empty, not NULL
        return QString::fromUtf8(m_pq.getvalue(m_result, row, column), length);
    }

private:
    const pg::Api &m_pq;
    PGresult *m_result;
};

// Text for a value the layer binds: ISO dates, "true"/"false", every digit of a double.
QByteArray boundText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Double:
        return QByteArray::number(value.toDouble(), 'g', 17);
    case QMetaType::Float:
        return QByteArray::number(value.toFloat(), 'g', 9);
    case QMetaType::QDate:
        return value.toDate().toString(Qt::ISODate).toUtf8();
    case QMetaType::QTime:
        return value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
    default:
        return value.toString().toUtf8();
    }
}

class PostgresBackend : public Backend
{
public:
    explicit PostgresBackend(QString libraryName) : m_libraryName(std::move(libraryName))
    {
        m_session.stopStatement = [this] { sendCancel(); };
    }
    ~PostgresBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("PG"); }

    void open(const ConnectionSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_session.conn != nullptr; }
    bool isAlive() override;

    std::unique_ptr<Cursor> execute(const QString &sql) override;
    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override;

    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        // bytea is read as hexadecimal: compared as the bytes it stands for, a change another
        // connection made to them is seen like any other.
        if (field.kind == FieldKind::Binary && original.typeId() == QMetaType::QString) {
            values << original;
            return QStringLiteral("%1 = decode(?, 'hex')").arg(quotedColumn);
        }
        if (QString text = pg::sameTextCondition(quotedColumn, field, original, values); !text.isEmpty())
            return text;
        return Backend::sameValueCondition(quotedColumn, field, original, values);
    }
    QString shownValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                QList<QVariant> &values) const override
    {
        const QString same = sameValueCondition(quotedColumn, field, original, values);
        return pg::shownValueCondition(same, quotedColumn, field, original, values);
    }
    // Types the layer does not know (json, citext, geometry) may compare loosely, or not at all.
    bool sameValueIsExact(const FieldInfo &field) const override { return field.kind != FieldKind::Other; }
    QString oneRowOf(const QString &table, const QString &condition) const override
    {
        return pg::oneRowOf(table, condition);
    }

    bool canCancel() const override { return true; }
    void cancel() override;
    void sendCancel();

    std::unique_ptr<Cursor> tables() override;
    std::unique_ptr<Cursor> fields(const QString &tableName) override;
    void nameOrigins(FieldList &fields) override;

    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(u'"', u'"'); }

    void lowerReadOnlyGuard() override;
    void raiseReadOnlyGuard() override;

    void beginTransaction(bool readOnly) override;
    void commit() override;
    void rollback() override;
    void resetSession() override;

private:
    const pg::Api &pq() const { return *m_session.api; }
    void ensureIsoDates();
    // The connection free for a new statement: a cursor still reading keeps its rows in memory.
    void takeConnection();
    std::unique_ptr<Result> run(const char *sql, const std::vector<QByteArray> &params = {});
    void command(const char *sql);
    unsigned int findRelation(const QString &tableName);
    // A command of the layer's own on a connection already taken; throws the server's error.
    void sessionCommand(const char *sql);
    void ensureGuard();
    bool beginReadOnlyBlock(const QByteArray &text);
    void endReadOnlyBlock();

    QString m_libraryName;
    bool m_guarded = false;  // opened with Read only
    bool m_guardUp = false;  // the session's transactions start read-only
    bool m_exempt = false;   // Exec's next statement runs with the guard down
    enum class Block { None, Own, Savepoint };
    Block m_block = Block::None;
    pg::Session m_session;
    CursorSlot m_slot;
    std::mutex m_cancelLock;
    // Shared with any cancel request still under way, which may outlive the connection.
    std::shared_ptr<PGcancel> m_cancel;
    std::shared_ptr<StatementLink> m_link = std::make_shared<StatementLink>();
};

namespace {

// Each field is one keyword's value and nothing else: expand_dbname stays off, so not even the
// database name is read as a connection string.
class ConnectionKeywords
{
public:
    explicit ConnectionKeywords(const ConnectionSettings &settings)
    {
        addField(settings.params, "host", "Server");
        addField(settings.params, "port", "Port");
        addField(settings.params, "dbname", "Database");
        addField(settings.params, "user", "User_Name");
        addField(settings.params, "password", "Password");
        if (settings.loginTimeoutSeconds > 0)
            add("connect_timeout", QByteArray::number(settings.loginTimeoutSeconds));
        add("client_encoding", "UTF8");
        add("application_name", "Quillon");
        for (std::size_t i = 0; i < m_keys.size(); ++i) {
            m_keyPointers.push_back(m_keys[i].constData());
            m_valuePointers.push_back(m_values[i].constData());
        }
        m_keyPointers.push_back(nullptr);
        m_valuePointers.push_back(nullptr);
    }
    ~ConnectionKeywords()
    {
        // The password's copy goes as soon as libpq has it.
        for (QByteArray &value : m_values)
            value.fill('\0');
    }
    ConnectionKeywords(const ConnectionKeywords &) = delete;
    ConnectionKeywords &operator=(const ConnectionKeywords &) = delete;

    const char *const *keys() const { return m_keyPointers.data(); }
    const char *const *values() const { return m_valuePointers.data(); }

private:
    void add(const char *key, const QByteArray &value)
    {
        m_keys.emplace_back(key);
        m_values.push_back(value);
    }
    void addField(const ParamList &params, const char *key, const char *line)
    {
        const QString value = params.value(QLatin1String(line));
        if (!value.isEmpty())
            add(key, value.toUtf8());
    }

    std::vector<QByteArray> m_keys;
    std::vector<QByteArray> m_values;
    std::vector<const char *> m_keyPointers;
    std::vector<const char *> m_valuePointers;
};

} // namespace

void PostgresBackend::open(const ConnectionSettings &settings)
{
    close();
    m_session.api = &pg::api(m_libraryName);

    const ParamList &params = settings.params;
    // libpq takes "a,b" in host and port as a list and tries each server in turn: a field must
    // reach one server, the one it names.
    for (const char *param : {"Server", "Port"})
        refuseListSeparator(params, QLatin1String(param), QLatin1Char(','), QStringLiteral("PostgreSQL"));
    const QString password = params.value(QStringLiteral("Password"));
    const ConnectionKeywords keywords(settings);
    m_session.password = password;
    m_session.maxStringSize = settings.format.maxStringSize;
    PGconn *conn = pq().connectdbParams(keywords.keys(), keywords.values(), 0);
    if (!conn)
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Memoria insufficiente per aprire la connessione."));
    if (pq().status(conn) != CONNECTION_OK) {
        const QString text = serverMessage(QString::fromUtf8(pq().errorMessage(conn)), password);
        pq().finish(conn);
        throw DbError(DbError::Kind::Connection, text);
    }
    pq().setNoticeProcessor(conn, ignoreNotice, nullptr);
    m_session.conn = conn;
    try {
        ensureIsoDates();
    } catch (const DbError &) {
        close();
        throw;
    }
    m_guarded = settings.tx.readOnly;
    m_guardUp = false;
    m_exempt = false;
    m_block = Block::None;
    if (m_guarded) {
        try {
            ensureGuard();
        } catch (const DbError &) {
            close();
            throw;
        }
    }
    std::lock_guard guard(m_cancelLock);
    const pg::Api *api = m_session.api;
    m_cancel = std::shared_ptr<PGcancel>(pq().getCancel(conn), [api](PGcancel *cancel) {
        if (cancel)
            api->freeCancel(cancel);
    });
    m_link->attach(pq().socket(conn));
}

// Dates must come as ISO text. The server reports its DateStyle at login and after every change, so
// the usual case costs nothing; it is not asked for in the startup packet because poolers such as
// pgbouncer refuse startup options.
void PostgresBackend::ensureIsoDates()
{
    const char *dateStyle = pq().parameterStatus(m_session.conn, "DateStyle");
    if (dateStyle && qstrncmp(dateStyle, "ISO", 3) == 0)
        return;
    Result set(pq(), pq().exec(m_session.conn, "SET DateStyle TO ISO"));
    if (set.status() != PGRES_COMMAND_OK)
        throw set.get() ? m_session.resultError(set.get()) : m_session.connectionError();
}

void PostgresBackend::close()
{
    m_slot.abandon();
    m_block = Block::None;
    if (!m_session.conn)
        return;
    {
        std::lock_guard guard(m_cancelLock);
        m_cancel.reset();
    }
    m_link->detach();
    pq().finish(m_session.conn);
    m_session.conn = nullptr;
}

bool PostgresBackend::isAlive()
{
    if (!m_session.conn)
        return false;
    if (m_slot.active)  // rows are arriving on the link at this very moment
        return pq().status(m_session.conn) == CONNECTION_OK;
    // The empty statement is the cheapest round trip the protocol has.
    Result probe(pq(), pq().exec(m_session.conn, ""));
    return pq().status(m_session.conn) == CONNECTION_OK;
}

void PostgresBackend::takeConnection()
{
    if (!m_session.conn)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Connessione non aperta."));
    m_slot.release();
    m_link->beginStatement();
}

void PostgresBackend::cancel()
{
    m_session.cancelRequested = true;
    // The request goes over a new connection and waits for the server to answer it; a server that
    // has stopped answering would hold the window's thread for good, so it waits on a thread of its own.
    std::shared_ptr<PGcancel> request;
    {
        std::lock_guard guard(m_cancelLock);
        request = m_cancel;
    }
    if (!request)
        return;
    const auto answered = std::make_shared<std::atomic<bool>>(false);
    std::thread([api = m_session.api, request, answered] {
        char error[256];
        api->cancel(request.get(), error, int(sizeof error));
        *answered = true;
    }).detach();
    // A server that has not taken the request within two seconds is not answering at all: the
    // statement's socket is shut down so that its read returns now. The request stays on its way
    // and ends the statement on the server when it answers again.
    std::thread([link = m_link, statement = m_link->statement(), answered] {
        for (int waited = 0; waited < 20 && !*answered; ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!*answered)
            link->shutDownIfStillRunning(statement);
    }).detach();
}

void PostgresBackend::sendCancel()
{
    std::lock_guard guard(m_cancelLock);
    if (!m_cancel)
        return;
    char error[256];
    pq().cancel(m_cancel.get(), error, int(sizeof error));
}

std::unique_ptr<Cursor> PostgresBackend::execute(const QString &sql)
{
    const bool exempt = std::exchange(m_exempt, false);
    takeConnection();
    if (!exempt)
        ensureGuard();
    m_session.cancelRequested = false;
    const QByteArray text = sql.toUtf8();
    // Outside a transaction block a lone statement can be stopped when its cursor is dropped: only
    // that statement is lost. Inside one, an error would spoil the user's whole transaction.
    const bool interruptible = pq().transactionStatus(m_session.conn) == PQTRANS_IDLE
                               && isSingleStatement(text, SqlDialect::PostgreSQL);
    const bool block = m_guarded && !exempt && beginReadOnlyBlock(text);
    if (!pq().sendQuery(m_session.conn, text.constData())) {
        DbError error = m_session.connectionError();
        if (!m_session.linkBroken()) {
            error = DbError(DbError::Kind::Statement, error.message());
            if (block)
                endReadOnlyBlock();
        }
        throw error;
    }
    pq().setSingleRowMode(m_session.conn);
    std::unique_ptr<ResultStream> stream = std::make_unique<pg::PostgresStream>(m_session, interruptible);
    if (block)
        stream = std::make_unique<BlockStream>(std::move(stream), [this] { endReadOnlyBlock(); });
    auto cursor = std::make_unique<StreamCursor>(std::move(stream), &m_slot);
    cursor->start();
    return cursor;
}

// Read only on PostgreSQL. The session's transactions start read-only (its default, which the
// server reports back whenever it changes), and the user's text runs inside a read-only block that
// has already taken its snapshot: there, SET TRANSACTION READ WRITE and set_config() are refused,
// and DO or CALL cannot commit, so not even a procedure can start a writable transaction. Only a
// statement of the text that ends the block could; such a text is refused before it is sent.
void PostgresBackend::ensureGuard()
{
    if (!m_guarded)
        return;
    const char *reported = pq().parameterStatus(m_session.conn, "default_transaction_read_only");
    if (m_guardUp && (!reported || qstrcmp(reported, "on") == 0))
        return;
    sessionCommand("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    m_guardUp = true;
}

bool PostgresBackend::beginReadOnlyBlock(const QByteArray &text)
{
    const QString refusal = postgresReadOnlyRefusal(text);
    if (!refusal.isEmpty())
        throw DbError(DbError::Kind::ReadOnly, refusal);
    switch (pq().transactionStatus(m_session.conn)) {
    case PQTRANS_IDLE: {
        // The SELECT takes the snapshot after which the block can no longer be made read-write.
        Result begin(pq(), pq().exec(m_session.conn, "BEGIN READ ONLY; SELECT 1"));
        if (begin.status() != PGRES_TUPLES_OK) {
            const DbError error = begin.get() ? m_session.resultError(begin.get()) : m_session.connectionError();
            if (pq().transactionStatus(m_session.conn) != PQTRANS_IDLE)
                Result(pq(), pq().exec(m_session.conn, "ROLLBACK"));
            throw error;
        }
        m_block = Block::Own;
        return true;
    }
    case PQTRANS_INTRANS:
        // A transaction the user began with Exec: read-only from a savepoint on, writable again
        // once the savepoint is rolled back to.
        sessionCommand("SAVEPOINT quillon_read_only; SET TRANSACTION READ ONLY");
        m_block = Block::Savepoint;
        return true;
    default:
        // A failed transaction runs nothing until the user ends it with Exec.
        return false;
    }
}

void PostgresBackend::endReadOnlyBlock()
{
    const Block block = std::exchange(m_block, Block::None);
    if (!m_session.conn || block == Block::None)
        return;
    // COMMIT of a block that failed rolls it back; nothing in it can have written either way.
    const char *end = block == Block::Own ? "COMMIT"
                                          : "ROLLBACK TO SAVEPOINT quillon_read_only; RELEASE SAVEPOINT quillon_read_only";
    Result(pq(), pq().exec(m_session.conn, end));
}

void PostgresBackend::sessionCommand(const char *sql)
{
    Result result(pq(), pq().exec(m_session.conn, sql));
    if (result.status() != PGRES_COMMAND_OK) {
        if (!result.get())
            throw m_session.connectionError();
        throw m_session.resultError(result.get());
    }
}

void PostgresBackend::lowerReadOnlyGuard()
{
    if (!m_guarded)
        return;
    takeConnection();
    m_guardUp = false;
    m_exempt = true;
    sessionCommand("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");
}

void PostgresBackend::raiseReadOnlyGuard()
{
    m_exempt = false;
    if (!m_guarded)
        return;
    takeConnection();
    m_guardUp = false;
    ensureGuard();
}

std::unique_ptr<Result> PostgresBackend::run(const char *sql, const std::vector<QByteArray> &params)
{
    std::vector<const char *> values;
    for (const QByteArray &param : params)
        values.push_back(param.constData());
    auto result = std::make_unique<Result>(
        pq(), pq().execParams(m_session.conn, sql, int(values.size()), nullptr, values.data(), nullptr, nullptr, 0));
    if (result->status() != PGRES_TUPLES_OK && result->status() != PGRES_COMMAND_OK) {
        if (!result->get())
            throw m_session.connectionError();
        throw m_session.resultError(result->get());
    }
    return result;
}

qint64 PostgresBackend::executeBound(const QString &sql, const QList<QVariant> &values)
{
    takeConnection();
    ensureGuard();
    m_session.cancelRequested = false;
    int markers = 0;
    const QByteArray text = numberedPlaceholders(sql.toUtf8(), &markers);
    if (markers != values.size()) {
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "L'istruzione ha %1 parametri, ne sono stati dati %2.")
                                                .arg(markers)
                                                .arg(values.size()));
    }
    std::vector<QByteArray> texts;
    std::vector<const char *> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;
    texts.reserve(std::size_t(values.size()));
    for (const QVariant &value : values) {
        if (value.isNull()) {
            texts.emplace_back();
            pointers.push_back(nullptr);
            lengths.push_back(0);
            formats.push_back(0);
            continue;
        }
        // Bytes go in binary form: no escaping, no text conversion on the way.
        const bool binary = value.typeId() == QMetaType::QByteArray;
        texts.push_back(binary ? value.toByteArray() : boundText(value));
        pointers.push_back(texts.back().constData());
        lengths.push_back(int(texts.back().size()));
        formats.push_back(binary ? 1 : 0);
    }
    Result result(pq(), pq().execParams(m_session.conn, text.constData(), int(pointers.size()), nullptr,
                                        pointers.data(), lengths.data(), formats.data(), 0));
    if (result.status() != PGRES_TUPLES_OK && result.status() != PGRES_COMMAND_OK) {
        if (!result.get())
            throw m_session.connectionError();
        throw m_session.resultError(result.get());
    }
    const char *tuples = pq().cmdTuples(result.get());
    return (tuples && *tuples) ? std::strtoll(tuples, nullptr, 10) : -1;
}

std::unique_ptr<Cursor> PostgresBackend::tables()
{
    takeConnection();
    ensureGuard();
    const auto result = run(
        "SELECT pg_catalog.current_database(), n.nspname, c.relname,"
        "       c.relowner = (SELECT r.oid FROM pg_catalog.pg_roles r WHERE r.rolname = current_user)"
        " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relkind IN ('r', 'p') AND c.relpersistence <> 't'"
        "   AND n.nspname NOT IN ('pg_catalog', 'information_schema') AND n.nspname NOT LIKE 'pg\\_toast%'"
        " ORDER BY n.nspname, c.relname");
    auto cursor = std::make_unique<MemoryCursor>(tableListFields());
    for (int row = 0; row < result->rows(); ++row) {
        cursor->addRow({QString::number(row + 1), result->text(row, 0), result->text(row, 1), result->text(row, 2),
                        QStringLiteral("TABLE"),
                        result->text(row, 3) == QLatin1String("t") ? QStringLiteral("MYSELF") : QStringLiteral("OTHER")});
    }
    return cursor;
}

// The relation a name from the editor means: first the name exactly as written (a table called
// "my table" typed without quotes), then the name read as SQL reads it (s2."My Table", MyTable).
// Both lookups pass the name as a bound value, and neither can raise a server error that would
// spoil a transaction the user has open.
unsigned int PostgresBackend::findRelation(const QString &tableName)
{
    static const char lookup[] =
        "SELECT c.oid FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " WHERE c.relname = $2 AND ($1 = '' OR n.nspname = $1) AND c.relkind IN ('r', 'p', 'v', 'm', 'f')"
        " ORDER BY pg_catalog.pg_table_is_visible(c.oid) DESC, n.nspname LIMIT 1";
    const auto find = [&](const QString &schema, const QString &name) -> unsigned int {
        const auto result = run(lookup, {schema.toUtf8(), name.toUtf8()});
        return result->rows() > 0 ? result->text(0, 0).toUInt() : 0u;
    };
    if (tableName.isEmpty())
        return 0;
    if (const unsigned int oid = find(QString(), tableName))
        return oid;
    const QStringList parts = splitQualifiedName(tableName, QLatin1Char('"'), true);
    if (parts.size() == 1)
        return find(QString(), parts.at(0));
    if (parts.size() == 2 || parts.size() == 3)
        return find(parts.at(parts.size() - 2), parts.last());
    return 0;
}

std::unique_ptr<Cursor> PostgresBackend::fields(const QString &tableName)
{
    takeConnection();
    ensureGuard();
    auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
    const unsigned int relation = findRelation(tableName);
    if (!relation)
        return cursor;
    const auto result = run(
        "SELECT pg_catalog.current_database(), n.nspname, c.relname, a.attname, a.attnum,"
        "       a.atttypid, a.atttypmod, pg_catalog.format_type(a.atttypid, a.atttypmod),"
        "       a.attnotnull, a.atthasdef AND a.attgenerated = '',"
        "       a.attidentity <> '' OR COALESCE(pg_catalog.pg_get_expr(d.adbin, d.adrelid) LIKE 'nextval(%', false),"
        "       EXISTS (SELECT 1 FROM pg_catalog.pg_index i"
        "               WHERE i.indrelid = a.attrelid AND i.indisprimary AND a.attnum = ANY (i.indkey))"
        " FROM pg_catalog.pg_attribute a"
        " JOIN pg_catalog.pg_class c ON c.oid = a.attrelid"
        " JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " LEFT JOIN pg_catalog.pg_attrdef d ON d.adrelid = a.attrelid AND d.adnum = a.attnum"
        " WHERE a.attrelid = $1 AND a.attnum > 0 AND NOT a.attisdropped"
        " ORDER BY a.attnum",
        {QByteArray::number(relation)});
    const auto flag = [&](int row, int column) { return result->text(row, column) == QLatin1String("t"); };
    for (int row = 0; row < result->rows(); ++row) {
        const pg::ColumnType type =
            pg::columnType(result->text(row, 5).toUInt(), result->text(row, 6).toInt(), m_session.maxStringSize);
        QStringList attributes{flag(row, 8) ? QStringLiteral("NotNull") : QStringLiteral("Nullable")};
        if (flag(row, 11))
            attributes << QStringLiteral("PrimaryKey");
        if (flag(row, 10))
            attributes << QStringLiteral("AutoIncrement");
        if (flag(row, 9))
            attributes << QStringLiteral("Default");
        QString precision;
        QString scale;
        if (type.precision >= 0) {
            precision = QString::number(type.precision);
            scale = QString::number(type.scale);
        } else {
            // Decimal digits of the integer widths (int2, int4, int8), as numeric columns state theirs.
            const unsigned int typeOid = result->text(row, 5).toUInt();
            const int digits = typeOid == 21 ? 5 : typeOid == 23 ? 10 : typeOid == 20 ? 19 : 0;
            if (digits > 0) {
                precision = QString::number(digits);
                scale = QStringLiteral("0");
            }
        }
        const QString length = type.size > 0 ? QString::number(type.size) : QString();
        cursor->addRow({QString::number(row + 1), result->text(row, 0), result->text(row, 1), result->text(row, 2),
                        result->text(row, 3), result->text(row, 4), metaDataTypeName(type.kind), result->text(row, 7),
                        attributes.join(QLatin1Char(',')), precision, scale, length});
    }
    return cursor;
}

void PostgresBackend::nameOrigins(FieldList &fields)
{
    QStringList oids;
    QStringList numbers;
    for (const FieldInfo &field : std::as_const(fields)) {
        if (!field.origin.needsNames())
            continue;
        const QString oid = QString::number(field.origin.tableOid);
        const QString number = QString::number(field.origin.columnNumber);
        if (!oids.contains(oid))
            oids.append(oid);
        if (!numbers.contains(number))
            numbers.append(number);
    }
    if (oids.isEmpty())
        return;
    takeConnection();
    ensureGuard();
    m_session.cancelRequested = false;
    const auto arrayText = [](const QStringList &items) {
        return (QLatin1Char('{') + items.join(QLatin1Char(',')) + QLatin1Char('}')).toUtf8();
    };
    const auto result = run(
        "SELECT c.oid, n.nspname, c.relname, a.attnum, a.attname"
        " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
        " LEFT JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = ANY ($2::int2[])"
        " WHERE c.oid = ANY ($1::oid[])",
        {arrayText(oids), arrayText(numbers)});
    for (int row = 0; row < result->rows(); ++row) {
        const quint32 oid = result->text(row, 0).toUInt();
        const int number = result->text(row, 3).toInt();
        for (FieldInfo &field : fields) {
            if (field.origin.tableOid != oid)
                continue;
            field.origin.schema = result->text(row, 1);
            field.origin.table = result->text(row, 2);
            if (field.origin.columnNumber == number && !result->isNull(row, 4))
                field.origin.column = result->text(row, 4);
        }
    }
}

void PostgresBackend::command(const char *sql)
{
    takeConnection();
    m_session.cancelRequested = false;
    Result result(pq(), pq().exec(m_session.conn, sql));
    if (result.status() != PGRES_COMMAND_OK) {
        if (!result.get())
            throw m_session.connectionError();
        throw m_session.resultError(result.get());
    }
    // COMMIT of a transaction that had already failed ends it by rolling back, without an error.
    if (qstrcmp(pq().cmdStatus(result.get()), "ROLLBACK") == 0 && qstrcmp(sql, "COMMIT") == 0) {
        throw DbError(DbError::Kind::Statement,
                      QCoreApplication::translate("Quillon", "La transazione era già fallita: COMMIT l'ha annullata (ROLLBACK)."));
    }
}

void PostgresBackend::beginTransaction(bool readOnly)
{
    takeConnection();
    ensureGuard();
    command(readOnly ? "BEGIN READ ONLY" : "BEGIN");
}

void PostgresBackend::commit()
{
    command("COMMIT");
}

void PostgresBackend::rollback()
{
    command("ROLLBACK");
}

// DISCARD ALL leaves the session as it was after logging in: settings back to their login values
// (application name, encoding), temporary tables, prepared statements, cursors, listeners and
// advisory locks gone. It refuses to run inside a transaction, hence the rollback first, and it
// also undoes what open() set afterwards, hence the date style again.
void PostgresBackend::resetSession()
{
    command("ROLLBACK");
    command("DISCARD ALL");
    ensureIsoDates();
    m_guardUp = false;
    m_exempt = false;
    ensureGuard();
}

} // namespace

std::unique_ptr<Backend> createPostgresBackend()
{
    return std::make_unique<PostgresBackend>(pg::defaultLibraryName());
}

std::unique_ptr<Backend> createPostgresBackend(const QString &clientLibrary)
{
    return std::make_unique<PostgresBackend>(clientLibrary);
}

} // namespace dal
