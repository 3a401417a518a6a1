#include "dal/backends/odbc/odbcbackend.h"

#include "dal/backends/odbc/odbclibrary.h"
#include "dal/backends/connectionfields.h"
#include "dal/backends/mariadb/mariadbcompare.h"
#include "dal/backends/newsocket.h"
#include "dal/backends/odbc/odbccatalog.h"
#include "dal/backends/odbc/odbcconnectionstring.h"
#include "dal/backends/odbc/odbcstatement.h"
#include "dal/backends/odbc/outputcapture.h"
#include "dal/backends/postgres/postgrestypes.h"
#include "dal/backends/readonlytext.h"
#include "dal/backends/sqlite/sqlitetypes.h"
#include "logic/sqllexer.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QTime>

#include <cctype>
#include <utility>
#include <vector>

namespace dal {

namespace {

using namespace dal::odbc;

// libmdbsql reports parse errors on standard error; these are its lines. "Got no result for
// '<statement>' command" quotes the statement, which may span lines.
bool isMdbToolsNoise(const QString &line, bool &continued)
{
    static const QLatin1String quotingEnd("' command");
    if (continued) {
        continued = !line.endsWith(quotingEnd);
        return true;
    }
    if (line.startsWith(QLatin1String("Got no result for '"))) {
        continued = !line.endsWith(quotingEnd);
        return true;
    }
    static const char *const starts[] = {"Error at Line", "syntax error", "File not found",
                                         "Unable to locate database", "Couldn't parse", "Unknown ", "Invalid ",
                                         "offset ", "mdb_read_table", "Unable to read "};
    for (const char *start : starts) {
        if (line.startsWith(QLatin1String(start), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// The first word of a statement, past blanks and comments, up to its first character that is
// neither a letter nor '_'.
QString firstKeyword(const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    QByteArrayView word = logic::firstSqlWord(text, logic::sqlLexRules(logic::SqlDialect::sqlStandard));
    for (qsizetype i = 0; i < word.size(); ++i) {
        const uchar c = uchar(word[i]);
        if (c < 0x80 && !std::isalpha(c) && c != '_') {
            word.truncate(i);
            break;
        }
    }
    return QString::fromUtf8(word).toUpper();
}

// How many entries the catalogue lists, system tables included. A readable Access file always
// holds MSysObjects; mdbtools opens an empty or cut-short file without a word and only fails to
// read its catalogue.
int catalogueEntries(SQLHDBC dbc)
{
    SQLHSTMT statement = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(odbc::api().allocHandle(SQL_HANDLE_STMT, dbc, &statement)))
        return 0;
    int entries = 0;
    if (SQL_SUCCEEDED(odbc::api().tablesW(statement, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0))) {
        while (SQL_SUCCEEDED(odbc::api().fetch(statement)))
            ++entries;
    }
    odbc::api().freeHandle(SQL_HANDLE_STMT, statement);
    return entries;
}

class OdbcBackend : public Backend
{
public:
    explicit OdbcBackend(OdbcFlavor flavor) : m_flavor(flavor)
    {
        if (flavor != OdbcFlavor::DataSource) {
            m_quoteOpen = QLatin1Char('[');
            m_quoteClose = QLatin1Char(']');
        }
    }
    ~OdbcBackend() override { close(); }

    QString driverId() const override
    {
        switch (m_flavor) {
        case OdbcFlavor::SqlServer: return QStringLiteral("MSSQL");
        case OdbcFlavor::Access: return QStringLiteral("MSAcc");
        case OdbcFlavor::DataSource: break;
        }
        return QStringLiteral("ODBC");
    }

    void open(const ConnectionSettings &settings) override;
    void close() override;
    bool isOpen() const override { return m_link && m_link->dbc != SQL_NULL_HDBC; }
    bool isAlive() override;

    std::unique_ptr<Cursor> execute(const QString &sql) override;
    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override;
    std::optional<qint64> countBound(const QString &sql, const QList<QVariant> &values) override;
    std::optional<qint64> countFoundAfterUpdate(const QString &sql, const QList<QVariant> &values) override
    {
        // The driver logs in without the found-rows flag and has no attribute for it. A locking
        // read sees the row as the UPDATE just did (InnoDB's plain reads keep the transaction's
        // first snapshot, where a row changed meanwhile by another user would still show).
        if (!isMariaDb())
            return std::nullopt;
        return countBound(sql + QStringLiteral(" LOCK IN SHARE MODE"), values);
    }
    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        if (isMariaDb())
            return my::sameValueCondition(quotedColumn, field, original, values);
        if (m_sqliteDriver && field.kind == FieldKind::Float) {
            // The driver reads and binds a REAL through its own 15-digit text: the rows are compared
            // by that same text, so two values it cannot tell apart match both rows, and the write
            // is refused instead of reaching the wrong one. A text written by the grid and kept
            // as typed (123456789.123456789, more digits than SQLite prints) is not that text: it
            // finds its row as the column's affinity turns it into the very value it stored. That
            // reaches no row the printed text would not: a value printed in 15 digits or fewer
            // turns back into a double that prints the same.
            values << original << original;
            return QStringLiteral("(CAST(%1 AS TEXT) = ? OR %1 = ?)").arg(quotedColumn);
        }
        // The binary collation whatever the column's own, as the native kind compares.
        if (m_sqliteDriver && (field.kind == FieldKind::Text || field.kind == FieldKind::LongText)) {
            values << original;
            return quotedColumn + QStringLiteral(" = ? COLLATE BINARY");
        }
        // A blob is read as hexadecimal: compared as the bytes it stands for, bound as binary.
        if (m_sqliteDriver && field.kind == FieldKind::Binary && original.typeId() == QMetaType::QString) {
            values << QVariant(QByteArray::fromHex(original.toString().toLatin1()));
            return QStringLiteral("CAST(%1 AS BLOB) = ?").arg(quotedColumn);
        }
        // bytea is read as hexadecimal: compared as the bytes it stands for.
        if (field.kind == FieldKind::Binary && engine() == Engine::PostgreSQL
            && original.typeId() == QMetaType::QString) {
            values << original;
            return QStringLiteral("%1 = decode(?, 'hex')").arg(quotedColumn);
        }
        if (engine() == Engine::PostgreSQL) {
            if (QString text = pg::sameTextCondition(quotedColumn, field, original, values); !text.isEmpty())
                return text;
        }
        return Backend::sameValueCondition(quotedColumn, field, original, values);
    }
    QString shownValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                QList<QVariant> &values) const override
    {
        const QString same = sameValueCondition(quotedColumn, field, original, values);
        return engine() == Engine::PostgreSQL ? pg::shownValueCondition(same, quotedColumn, field, original, values) : same;
    }
    QString oneRowLimit() const override { return isMariaDb() ? QStringLiteral(" LIMIT 1") : QString(); }
    // By the engine behind the driver, as its native kind does. sqliteodbc's REALs are compared
    // through 15 digits, which stand for several doubles.
    bool sameValueIsExact(const FieldInfo &field) const override
    {
        switch (engine()) {
        case Engine::MariaDB: return my::sameValueIsExact(field);
        case Engine::SQLite: return field.kind != FieldKind::Float && field.kind != FieldKind::Other;
        // A real is read through the driver as a double, not as the server's text of it: that text
        // is not known, so rows alike in one are not known to be shown alike.
        case Engine::PostgreSQL: return field.kind != FieldKind::Other && !field.singlePrecision;
        default: return false;
        }
    }
    int tableColumnCount(const QString &table) override
    {
        // As the native kind: SELECT * leaves out MariaDB's INVISIBLE columns.
        if (isMariaDb())
            return countResultRows(QStringLiteral("SHOW COLUMNS FROM ") + table);
        return Backend::tableColumnCount(table);
    }
    QString oneRowOf(const QString &table, const QString &condition) const override
    {
        switch (engine()) {
        case Engine::MariaDB: return condition;
        case Engine::SQLite: return sqlite::oneRowOf(table, condition);
        case Engine::PostgreSQL: return pg::oneRowOf(table, condition);
        default: return {};
        }
    }
    QString storedTextExpression(const QString &quotedColumn, const FieldInfo &field) const override
    {
        // sqliteodbc's REALs are compared by SQLite's own text of them (sameValueCondition).
        if (m_sqliteDriver && field.kind == FieldKind::Float)
            return QStringLiteral("CAST(%1 AS TEXT)").arg(quotedColumn);
        return isMariaDb() ? my::storedTextExpression(quotedColumn, field) : QString();
    }
    std::optional<QStringList> lookupOneRow(const QString &sql, const QList<QVariant> &values) override;

    // mdbtools reads the file in-process and answers SQLCancel with nothing to stop.
    bool canCancel() const override { return m_flavor != OdbcFlavor::Access; }
    void cancel() override
    {
        if (const std::shared_ptr<Link> link = m_link)
            cancelRunning(link);
    }

    std::unique_ptr<Cursor> tables() override
    {
        prepareGuarded();
        return guarded([&] { return tableList(m_link); });
    }
    std::unique_ptr<Cursor> fields(const QString &tableName) override
    {
        prepareGuarded();
        return guarded([&] { return fieldList(m_link, tableName, m_searchEscape); });
    }

    // The driver's quote, as read when the link opened.
    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(m_quoteOpen, m_quoteClose); }

    void lowerReadOnlyGuard() override;
    void raiseReadOnlyGuard() override;

    void beginTransaction(bool readOnly) override;
    void commit() override { endTransaction(SQL_COMMIT); }
    void rollback() override { endTransaction(SQL_ROLLBACK); }

private:
    void endTransaction(SQLSMALLINT completion);
    // What the driver and its engine are, read once the link is open.
    void readDriverTraits();
    // Prepares, binds and runs a statement the layer built; throws unless it ran.
    SQLRETURN runBound(Statement &statement, const QString &sql, const QList<QVariant> &values);
    // MariaDB's and MySQL's servers: tables that may have no transactions, and '=' that ignores
    // case, accents and trailing blanks in the default collations.
    bool isMariaDb() const { return engine() == Engine::MariaDB; }
    // MariaDB Connector/ODBC 3.1 reads past the end of a statement holding some accented capitals
    // (Ù, Ú, Û: the miscount that also shortens its text lengths); zeros after the text keep that
    // read inside a buffer of ours. The length passed stays the statement's own.
    QString paddedForDriver(const QString &sql) const
    {
        if (!m_link->lengthsFromTerminator)
            return sql;
        QString padded = sql;
        padded.resize(2 * sql.size() + 8, QChar(0));
        return padded;
    }
    // The layer's own statement, run to its end past the read-only guard.
    void run(const QString &sql);
    QString firstValue(const QString &sql);
    std::unique_ptr<Cursor> executeText(const QString &sql);
    enum class Engine { Other, PostgreSQL, MariaDB, SQLite, SqlServer };
    Engine engine() const;
    // Every statement but Exec's passes here first: the guard up, any earlier block ended.
    void prepareGuarded();
    void ensureGuard();
    void beginReadOnlyBlock(const QString &sql);
    void endReadOnlyBlock();
    void ensureOpen() const
    {
        if (!isOpen())
            throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Connessione non aperta."));
        if (m_link->abandoned)
            throw DbError(DbError::Kind::Connection, abandonedLinkText());
    }
    QString infoText(SQLUSMALLINT infoType) const;
    bool connectionDead() const;
    // A statement failure on a link the driver now knows to be dead becomes a connection failure.
    template<typename F>
    auto guarded(F &&work) -> decltype(work())
    {
        try {
            return work();
        } catch (const DbError &error) {
            if (error.kind() == DbError::Kind::Statement && connectionDead())
                throw DbError(DbError::Kind::Connection, error.message(), error.nativeCode());
            throw;
        }
    }
    DbError accessError(const DbError &driverError, const QString &sql, const QString &stderrText) const;
    void setConnectAttr(SQLINTEGER attribute, SQLULEN value)
    {
        if (!m_link->abandoned)
            odbc::api().setConnectAttrW(m_link->dbc, attribute, reinterpret_cast<SQLPOINTER>(value), 0);
    }

    const OdbcFlavor m_flavor;
    std::shared_ptr<Link> m_link;
    QString m_dbmsName;
    QString m_searchEscape;
    QChar m_quoteOpen = QLatin1Char('"');
    QChar m_quoteClose = QLatin1Char('"');
    bool m_utf8Statements = false;
    bool m_sqliteDriver = false;
    bool m_inTransaction = false;
    bool m_queryOnly = false;  // PRAGMA query_only is on for a read-only transaction
    bool m_guarded = false;    // opened with Read only
    bool m_guardUp = false;    // the engine's session read-only mode is known to be on
    bool m_exempt = false;     // Exec's next statement runs with the guard down
    enum class Block { None, Own, Savepoint };
    Block m_block = Block::None;  // the user's text runs in the layer's read-only transaction
};

// What each driver cannot carry safely is refused before anything is sent, naming the field.
void refuseUnsafeFields(OdbcFlavor flavor, const ConnectionSettings &settings)
{
    if (flavor == OdbcFlavor::Access) {
        // mdbtools reads DBQ up to the next ';' and knows no braces, so a path is passed bare.
        const QString file = settings.params.value(QStringLiteral("Database"));
        if (file.isEmpty())
            throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Indicare il file del database MS Access."));
        if (file.contains(QLatin1Char(';')))
            throw DbError(DbError::Kind::Connection,
                          QCoreApplication::translate("Quillon", "Il driver MDBTools non accetta il carattere ';' nel nome del file: %1").arg(file));
        if (!QFileInfo(file).isFile())
            throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "File del database MS Access non trovato: %1").arg(file));
    }
    if (flavor == OdbcFlavor::SqlServer) {
        // FreeTDS reads a braced value up to its first '}' (a doubled one included), and what
        // follows would be read as attributes of their own; it sends at most 128 UTF-16 code units
        // of a login name, password or database and drops the rest.
        const QString driver = QStringLiteral("FreeTDS");
        for (const char *param : {"Server", "Database", "User_Name", "Password"})
            refuseCharacter(settings.params, QLatin1String(param), QLatin1Char('}'), driver);
        for (const char *param : {"Database", "User_Name", "Password"})
            refuseLongerThan(settings.params, QLatin1String(param), 128, driver);
        // FreeTDS keeps a port number modulo 65536: 79867 would be port 14331.
        const QString port = splitHostPort(settings.params.value(QStringLiteral("Server"))).port;
        bool isNumber = false;
        const uint number = port.toUInt(&isNumber);
        if (!port.isEmpty() && (!isNumber || number == 0 || number > 65535))
            throw DbError(DbError::Kind::Connection,
                          QCoreApplication::translate("Quillon", "Il campo Server indica una porta non valida: \"%1\".").arg(port));
    } else if (flavor == OdbcFlavor::DataSource) {
        // psqlodbc keeps the first 255 characters of a user name passed to SQLConnect.
        refuseLongerThan(settings.params, QStringLiteral("User_Name"), 255, QStringLiteral("ODBC"));
    }
}

// The API counts lengths in 16-bit signed integers; a cut value could end anywhere, so an
// over-long one is refused whole.
void refuseOverlongText(const QString &connection, const ConnectionSettings &settings)
{
    bool tooLong = connection.size() > 32767;
    for (const QString &line : settings.params.lines())
        tooLong = tooLong || line.size() > 32767;
    if (tooLong)
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Parametri di connessione troppo lunghi."));
}

// A connection failure with the driver's words (the password taken out), the handles freed.
[[noreturn]] void failConnecting(Link &link, SQLSMALLINT type, SQLHANDLE handle, const QString &fallback,
                                 const QString &extra = {})
{
    DbError error = errorFrom(DbError::Kind::Connection, type, handle, link.password, fallback);
    QString message = error.message();
    if (!extra.isEmpty())
        message += QLatin1Char('\n') + scrubPassword(extra, link.password);
    if (link.dbc != SQL_NULL_HDBC)
        odbc::api().freeHandle(SQL_HANDLE_DBC, link.dbc);
    if (link.env != SQL_NULL_HENV)
        odbc::api().freeHandle(SQL_HANDLE_ENV, link.env);
    throw DbError(DbError::Kind::Connection, message, error.nativeCode());
}

void allocateHandles(Link &link, OdbcFlavor flavor, const ConnectionSettings &settings)
{
    if (!SQL_SUCCEEDED(odbc::api().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &link.env)))
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Gestore ODBC (unixODBC) non disponibile."));
    if (!SQL_SUCCEEDED(odbc::api().setEnvAttr(link.env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0)))
        failConnecting(link, SQL_HANDLE_ENV, link.env, QCoreApplication::translate("Quillon", "Gestore ODBC non utilizzabile."));
    if (!SQL_SUCCEEDED(odbc::api().allocHandle(SQL_HANDLE_DBC, link.env, &link.dbc)))
        failConnecting(link, SQL_HANDLE_ENV, link.env, QCoreApplication::translate("Quillon", "Gestore ODBC non utilizzabile."));

    if (flavor != OdbcFlavor::Access && settings.loginTimeoutSeconds > 0) {
        // FreeTDS waits for minutes on a server that accepts the socket but never answers.
        const auto seconds = SQLULEN(settings.loginTimeoutSeconds);
        odbc::api().setConnectAttrW(link.dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
        if (flavor == OdbcFlavor::SqlServer)
            odbc::api().setConnectAttrW(link.dbc, SQL_ATTR_CONNECTION_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), 0);
    }
}

// The three values go as separate arguments, so nothing in them is parsed as an attribute;
// an empty user or password leaves the data source's own in force.
void connectToDataSource(Link &link, const ConnectionSettings &settings)
{
    const QString dsn = settings.params.value(QStringLiteral("DataSource"));
    const QString user = settings.params.value(QStringLiteral("User_Name"));
    const QString &password = link.password;
    const SQLRETURN rc = odbc::api().connectW(link.dbc, wide(dsn), SQLSMALLINT(dsn.size()), user.isEmpty() ? nullptr : wide(user),
                                     SQLSMALLINT(user.size()), password.isEmpty() ? nullptr : wide(password),
                                     SQLSMALLINT(password.size()));
    if (!SQL_SUCCEEDED(rc))
        failConnecting(link, SQL_HANDLE_DBC, link.dbc, QCoreApplication::translate("Quillon", "Connessione ODBC non riuscita."));
}

// The connection string is blanked as soon as the driver has it: it holds the password.
void connectWithString(Link &link, OdbcFlavor flavor, QString &connection, const ConnectionSettings &settings)
{
    std::unique_ptr<OutputCapture> capture;
    if (flavor == OdbcFlavor::Access)
        capture = std::make_unique<OutputCapture>(&isMdbToolsNoise);
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = odbc::api().driverConnectW(link.dbc, nullptr, wide(connection), SQLSMALLINT(connection.size()), nullptr,
                                           0, &outLength, SQL_DRIVER_NOPROMPT);
    connection.fill(QLatin1Char(' '));
    const bool unreadable = SQL_SUCCEEDED(rc) && flavor == OdbcFlavor::Access && catalogueEntries(link.dbc) == 0;
    const QString noise = capture ? capture->finish() : QString();
    if (unreadable) {
        odbc::api().disconnect(link.dbc);
        const QString file = settings.params.value(QStringLiteral("Database"));
        QString message = QCoreApplication::translate("Quillon", "File del database MS Access vuoto o danneggiato: %1").arg(file);
        if (!noise.isEmpty())
            message += QLatin1Char('\n') + noise;
        odbc::api().freeHandle(SQL_HANDLE_DBC, link.dbc);
        odbc::api().freeHandle(SQL_HANDLE_ENV, link.env);
        throw DbError(DbError::Kind::Connection, message);
    }
    if (!SQL_SUCCEEDED(rc)) {
        const QString fallback = flavor == OdbcFlavor::Access ? QCoreApplication::translate("Quillon", "Impossibile aprire il database MS Access.")
                                                               : QCoreApplication::translate("Quillon", "Connessione ODBC non riuscita.");
        failConnecting(link, SQL_HANDLE_DBC, link.dbc, fallback, noise);
    }
}

void OdbcBackend::open(const ConnectionSettings &settings)
{
    close();
    refuseUnsafeFields(m_flavor, settings);
    QString connection = connectionString(m_flavor, settings.params);
    refuseOverlongText(connection, settings);

    auto link = std::make_shared<Link>();
    link->flavor = m_flavor;
    link->password = settings.params.value(QStringLiteral("Password"));
    link->format = settings.format;
    allocateHandles(*link, m_flavor, settings);
    const SocketsBeforeConnect socketsBefore;
    if (m_flavor == OdbcFlavor::DataSource) {
        connection.fill(QLatin1Char(' '));
        connectToDataSource(*link, settings);
    } else {
        connectWithString(*link, m_flavor, connection, settings);
    }
    link->socket.attach(socketsBefore.newTcpSocket());
    m_link = std::move(link);

    readDriverTraits();
    // mdbtools never writes, so there is nothing to guard.
    m_guarded = settings.tx.readOnly && m_flavor != OdbcFlavor::Access;
    m_guardUp = false;
    m_exempt = false;
    m_block = Block::None;
    if (m_guarded) {
        // The standard attribute, for a driver that honours it. Measured with unixODBC 2.3.11:
        // psqlodbc 13.02 accepts it, MariaDB Connector/ODBC 3.1.15 and sqliteodbc 0.9998 answer
        // with a warning, and all three read it back as read-write and let every write through;
        // hence the engine's own session statement below wherever the engine is known.
        setConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
        try {
            ensureGuard();
        } catch (const DbError &) {
            close();
            throw;
        }
    }
}

void OdbcBackend::readDriverTraits()
{
    m_dbmsName = infoText(SQL_DBMS_NAME);
    // sqliteodbc 0.9998 turns a surrogate pair of UTF-16 statement text into garbage, while its
    // narrow functions take UTF-8 as it is.
    const QString driverName = infoText(SQL_DRIVER_NAME);
    m_sqliteDriver = driverName.startsWith(QLatin1String("sqlite3odbc"), Qt::CaseInsensitive);
    m_link->lengthsFromTerminator = driverName.startsWith(QLatin1String("libmaodbc"), Qt::CaseInsensitive)
                                    || driverName.startsWith(QLatin1String("maodbc"), Qt::CaseInsensitive);
    m_utf8Statements = m_sqliteDriver;
    m_link->ignoreColumnOrigins = m_sqliteDriver;
    m_link->textOnlyDoubles = m_sqliteDriver || isMariaDb();
    if (m_flavor == OdbcFlavor::Access || m_flavor == OdbcFlavor::SqlServer) {
        m_quoteOpen = QLatin1Char('[');
        m_quoteClose = QLatin1Char(']');
    } else {
        const QString quote = infoText(SQL_IDENTIFIER_QUOTE_CHAR);
        // A blank answer means the driver has no quoting; the standard double quote is the best guess.
        m_quoteOpen = m_quoteClose = quote.trimmed().isEmpty() ? QLatin1Char('"') : quote.at(0);
        if (m_quoteOpen == QLatin1Char('['))
            m_quoteClose = QLatin1Char(']');
    }
    // mdbtools answers SQLGetInfo with bytes that are not text; it takes table names literally.
    m_searchEscape = m_flavor == OdbcFlavor::Access ? QString() : infoText(SQL_SEARCH_PATTERN_ESCAPE).left(1);
}

OdbcBackend::Engine OdbcBackend::engine() const
{
    if (m_sqliteDriver)
        return Engine::SQLite;
    const QString dbms = m_dbmsName.toUpper();
    if (dbms.contains(QLatin1String("POSTGRES")))
        return Engine::PostgreSQL;
    if (dbms.contains(QLatin1String("MYSQL")) || dbms.contains(QLatin1String("MARIADB")))
        return Engine::MariaDB;
    if (m_flavor == OdbcFlavor::SqlServer || dbms.contains(QLatin1String("SQL SERVER")))
        return Engine::SqlServer;
    return Engine::Other;
}

// Read only through ODBC: the engine's own read-only mode, as the native kinds use it. PostgreSQL
// and MariaDB: the session's transactions start read-only and the user's text runs inside a
// read-only transaction of the layer's own (PostgreSQL: a savepoint made read-only inside a
// transaction the user began with Exec); SQLite: query_only. Texts that could leave that mode are
// refused (readonlytext.h). SQL Server has no read-only transaction in T-SQL: the text itself must
// be a query that cannot write. An unknown engine has the driver's SQL_ATTR_ACCESS_MODE, which a
// driver may ignore, and the same strict rule for its text.
void OdbcBackend::ensureGuard()
{
    if (!m_guarded || m_guardUp)
        return;
    switch (engine()) {
    case Engine::PostgreSQL: run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY")); break;
    case Engine::MariaDB: run(QStringLiteral("SET SESSION TRANSACTION READ ONLY")); break;
    case Engine::SQLite: run(QStringLiteral("PRAGMA query_only=1")); break;
    case Engine::SqlServer:
    case Engine::Other: break;
    }
    m_guardUp = true;
}

void OdbcBackend::prepareGuarded()
{
    ensureOpen();
    m_exempt = false;
    endReadOnlyBlock();
    ensureGuard();
}

void OdbcBackend::beginReadOnlyBlock(const QString &sql)
{
    QString refusal;
    const QByteArray text = sql.toUtf8();
    switch (engine()) {
    case Engine::PostgreSQL: refusal = postgresReadOnlyRefusal(text); break;
    case Engine::MariaDB: refusal = mariaDbReadOnlyRefusal(text); break;
    case Engine::SQLite: refusal = sqliteReadOnlyRefusal(text); break;
    case Engine::SqlServer: refusal = sqlServerReadOnlyRefusal(text); break;
    // An Access file is read through a driver that cannot write.
    case Engine::Other:
        if (m_flavor != OdbcFlavor::Access)
            refusal = unknownEngineReadOnlyRefusal(text);
        break;
    }
    if (!refusal.isEmpty())
        throw DbError(DbError::Kind::ReadOnly, refusal);
    if (m_inTransaction)
        return;  // the layer's own transaction, read-only already
    if (engine() == Engine::PostgreSQL) {
        bool inUserTransaction = true;
        try {
            run(QStringLiteral("SAVEPOINT quillon_read_only"));
        } catch (const DbError &error) {
            if (error.kind() == DbError::Kind::Connection)
                throw;
            inUserTransaction = false;  // "can only be used in transaction blocks"
        }
        if (inUserTransaction) {
            m_block = Block::Savepoint;
            run(QStringLiteral("SET TRANSACTION READ ONLY"));
        } else {
            run(QStringLiteral("BEGIN READ ONLY"));
            m_block = Block::Own;
            // The snapshot taken here keeps SET TRANSACTION READ WRITE from working in the block.
            run(QStringLiteral("SELECT 1"));
        }
    } else if (engine() == Engine::MariaDB) {
        if (firstValue(QStringLiteral("SELECT @@in_transaction")) != QLatin1String("0"))
            throw DbError(DbError::Kind::ReadOnly, readOnlyOpenTransactionText());
        run(QStringLiteral("START TRANSACTION READ ONLY"));
        m_block = Block::Own;
    }
}

void OdbcBackend::endReadOnlyBlock()
{
    const Block block = std::exchange(m_block, Block::None);
    if (block == Block::None || !isOpen())
        return;
    try {
        if (block == Block::Own) {
            run(QStringLiteral("COMMIT"));
        } else {
            run(QStringLiteral("ROLLBACK TO SAVEPOINT quillon_read_only"));
            run(QStringLiteral("RELEASE SAVEPOINT quillon_read_only"));
        }
    } catch (const DbError &) {
        // Nothing in the block can have written; a lost link shows at the next statement.
    }
}

void OdbcBackend::lowerReadOnlyGuard()
{
    if (!m_guarded)
        return;
    ensureOpen();
    endReadOnlyBlock();
    m_guardUp = false;
    m_exempt = true;
    setConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE);
    switch (engine()) {
    case Engine::PostgreSQL: run(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE")); break;
    case Engine::MariaDB: run(QStringLiteral("SET SESSION TRANSACTION READ WRITE")); break;
    case Engine::SQLite: run(QStringLiteral("PRAGMA query_only=0")); break;
    case Engine::SqlServer:
    case Engine::Other: break;
    }
}

void OdbcBackend::raiseReadOnlyGuard()
{
    m_exempt = false;
    if (!m_guarded || !isOpen())
        return;
    endReadOnlyBlock();
    setConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
    m_guardUp = false;
    ensureGuard();
}

void OdbcBackend::close()
{
    if (!m_link)
        return;
    std::shared_ptr<Link> link = std::move(m_link);
    link->socket.detach();
    for (Statement *statement : QSet<Statement *>(link->live))
        statement->release();
    // An abandoned link is closed here only when no SQLCancel waits in the driver, and then under
    // the gate, so that none can begin on it. While one waits, its thread, the link's last holder,
    // closes the link once the driver lets it go.
    std::unique_lock gate(link->gate, std::defer_lock);
    if (link->abandoned) {
        if (gate.try_lock()) {
            link->running = SQL_NULL_HSTMT;
        } else {
            link->closedByLastHolder = true;
            m_inTransaction = false;
            m_queryOnly = false;
            m_block = Block::None;
            return;
        }
    }
    if (link->dbc != SQL_NULL_HDBC) {
        if (m_inTransaction)
            odbc::api().endTran(SQL_HANDLE_DBC, link->dbc, SQL_ROLLBACK);
        odbc::api().disconnect(link->dbc);
        odbc::api().freeHandle(SQL_HANDLE_DBC, link->dbc);
        link->dbc = SQL_NULL_HDBC;
    }
    if (link->env != SQL_NULL_HENV) {
        odbc::api().freeHandle(SQL_HANDLE_ENV, link->env);
        link->env = SQL_NULL_HENV;
    }
    m_inTransaction = false;
    m_queryOnly = false;
    m_block = Block::None;
}

QString OdbcBackend::infoText(SQLUSMALLINT infoType) const
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(odbc::api().getInfoW(m_link->dbc, infoType, buffer, sizeof buffer - sizeof(SQLWCHAR), &length)))
        return {};
    return fromWide(buffer, qBound(qsizetype(0), qsizetype(length) / qsizetype(sizeof(SQLWCHAR)), qsizetype(254)));
}

bool OdbcBackend::connectionDead() const
{
    if (!isOpen() || m_link->abandoned)
        return true;
    SQLUINTEGER dead = SQL_CD_FALSE;
    return SQL_SUCCEEDED(odbc::api().getConnectAttrW(m_link->dbc, SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr)) && dead == SQL_CD_TRUE;
}

bool OdbcBackend::isAlive()
{
    if (!isOpen())
        return false;
    if (m_flavor == OdbcFlavor::Access)
        return true;  // a local file: there is no link to lose
    if (connectionDead())
        return false;
    const QString dbms = m_dbmsName.toUpper();
    QString probe = QStringLiteral("SELECT 1");
    if (dbms.contains(QLatin1String("ORACLE")))
        probe = QStringLiteral("SELECT 1 FROM DUAL");
    else if (dbms.contains(QLatin1String("FIREBIRD")) || dbms.contains(QLatin1String("INTERBASE")))
        probe = QStringLiteral("SELECT 1 FROM RDB$DATABASE");
    else if (dbms.contains(QLatin1String("DB2")))
        probe = QStringLiteral("SELECT 1 FROM SYSIBM.SYSDUMMY1");
    try {
        run(probe);
        return true;
    } catch (const DbError &error) {
        // A probe the database does not understand still proves the link answers.
        return error.kind() != DbError::Kind::Connection && !connectionDead();
    }
}

DbError OdbcBackend::accessError(const DbError &driverError, const QString &sql, const QString &stderrText) const
{
    if (!driverError.message().contains(QLatin1String("Couldn't parse SQL"), Qt::CaseInsensitive)
        && !stderrText.contains(QLatin1String("syntax error"), Qt::CaseInsensitive))
        return driverError;
    static const QStringList writes = {"INSERT", "UPDATE", "DELETE", "CREATE", "DROP", "ALTER", "MERGE",
                                       "TRUNCATE", "GRANT", "REVOKE", "REPLACE"};
    if (writes.contains(firstKeyword(sql)))
        return DbError(DbError::Kind::ReadOnly,
                       QCoreApplication::translate("Quillon", "Il database MS Access è in sola lettura: il driver MDBTools non esegue "
                                      "INSERT, UPDATE, DELETE né modifiche alla struttura (%1).")
                           .arg(driverError.message()),
                       driverError.nativeCode());
    return DbError(DbError::Kind::Statement,
                   QCoreApplication::translate("Quillon", "Istruzione non compresa dal driver MDBTools (%1). Il driver accetta SELECT "
                                  "semplici su una sola tabella, con WHERE, LIKE, IS NULL e TOP; non accetta "
                                  "ORDER BY, alias AS, DISTINCT, join, IN (...) né espressioni.")
                       .arg(driverError.message()),
                   driverError.nativeCode());
}

std::unique_ptr<Cursor> OdbcBackend::execute(const QString &sql)
{
    ensureOpen();
    const bool exempt = std::exchange(m_exempt, false);
    if (exempt || !m_guarded)
        return executeText(sql);
    prepareGuarded();
    beginReadOnlyBlock(sql);
    try {
        return executeText(sql);
    } catch (const DbError &) {
        endReadOnlyBlock();
        throw;
    }
}

std::unique_ptr<Cursor> OdbcBackend::executeText(const QString &sql)
{
    ensureOpen();
    return guarded([&]() -> std::unique_ptr<Cursor> {
        auto statement = std::make_unique<Statement>(m_link);
        SQLRETURN rc;
        bool cancelled;
        QString noise;
        {
            std::unique_ptr<OutputCapture> capture;
            if (m_flavor == OdbcFlavor::Access)
                capture = std::make_unique<OutputCapture>(&isMdbToolsNoise);
            const QByteArray utf8 = m_utf8Statements ? sql.toUtf8() : QByteArray();
            const QString readableToItsEnd = paddedForDriver(sql);
            Statement::Running running(*statement);
            if (m_utf8Statements)
                rc = odbc::api().execDirect(statement->handle(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(utf8.constData())),
                                   SQLINTEGER(utf8.size()));
            else
                rc = odbc::api().execDirectW(statement->handle(), wide(readableToItsEnd), SQLINTEGER(sql.size()));
            cancelled = running.cancelled();
            if (capture)
                noise = capture->finish();
        }
        try {
            statement->check(rc, cancelled, QCoreApplication::translate("Quillon", "Esecuzione dell'istruzione non riuscita."));
        } catch (const DbError &error) {
            if (m_flavor == OdbcFlavor::Access && error.kind() == DbError::Kind::Statement)
                throw accessError(error, sql, noise);
            throw;
        }
        return std::make_unique<OdbcCursor>(std::move(statement));
    });
}

qint64 OdbcBackend::executeBound(const QString &sql, const QList<QVariant> &values)
{
    prepareGuarded();
    return guarded([&]() -> qint64 {
        Statement statement(m_link);
        const SQLRETURN rc = runBound(statement, sql, values);
        SQLLEN count = -1;
        if (rc == SQL_NO_DATA)
            return 0;
        if (!SQL_SUCCEEDED(odbc::api().rowCount(statement.handle(), &count)))
            return -1;
        return count;
    });
}

std::optional<qint64> OdbcBackend::countBound(const QString &sql, const QList<QVariant> &values)
{
    if (!isMariaDb())
        return std::nullopt;
    ensureOpen();
    return guarded([&]() -> std::optional<qint64> {
        Statement statement(m_link);
        runBound(statement, sql, values);
        SQLBIGINT count = 0;
        SQLLEN indicator = 0;
        statement.check(odbc::api().fetch(statement.handle()), false, QCoreApplication::translate("Quillon", "Conteggio delle righe non riuscito."));
        statement.check(odbc::api().getData(statement.handle(), 1, SQL_C_SBIGINT, &count, 0, &indicator), false,
                        QCoreApplication::translate("Quillon", "Conteggio delle righe non riuscito."));
        return qint64(count);
    });
}

std::optional<QStringList> OdbcBackend::lookupOneRow(const QString &sql, const QList<QVariant> &values)
{
    ensureOpen();
    return guarded([&]() -> std::optional<QStringList> {
        Statement statement(m_link);
        runBound(statement, sql, values);
        SQLSMALLINT columns = 0;
        statement.check(odbc::api().numResultCols(statement.handle(), &columns), false,
                        QCoreApplication::translate("Quillon", "Lettura della riga scritta non riuscita."));
        QStringList row;
        const auto fetch = [&] {
            const SQLRETURN rc = odbc::api().fetch(statement.handle());
            if (rc == SQL_NO_DATA)
                return false;
            statement.check(rc, false, QCoreApplication::translate("Quillon", "Lettura della riga scritta non riuscita."));
            return true;
        };
        if (!fetch())
            return std::nullopt;
        for (SQLUSMALLINT c = 1; c <= SQLUSMALLINT(columns); ++c) {
            // Numbers as text: a few dozen characters at most.
            char buffer[256] = {};
            SQLLEN indicator = 0;
            statement.check(odbc::api().getData(statement.handle(), c, SQL_C_CHAR, buffer, sizeof buffer, &indicator), false,
                            QCoreApplication::translate("Quillon", "Lettura della riga scritta non riuscita."));
            if (indicator == SQL_NULL_DATA || indicator < 0 || indicator >= SQLLEN(sizeof buffer))
                return std::nullopt;
            row.append(QString::fromUtf8(buffer, qsizetype(indicator)));
        }
        if (fetch())
            return std::nullopt;
        return row;
    });
}

// How one value is passed to the driver: its C and SQL types and where its bytes are.
struct ParameterShape
{
    SQLSMALLINT cType = SQL_C_WCHAR;
    SQLSMALLINT sqlType = SQL_WVARCHAR;
    SQLULEN size = 1;
    SQLPOINTER data = nullptr;
    SQLLEN bufferLength = 0;
};

// The buffers of one bound value, which the driver reads only at SQLExecute.
struct BoundValue
{
    QString text;
    QByteArray bytes;
    qint64 integer = 0;
    double real = 0;
    unsigned char bit = 0;
    SQLLEN indicator = 0;

    ParameterShape hold(const QVariant &value, bool utf8Text)
    {
        ParameterShape p;
        const int type = value.metaType().id();
        if (value.isNull()) {
            indicator = SQL_NULL_DATA;
            p.data = &integer;
        } else if (type == QMetaType::Bool) {
            p.cType = SQL_C_BIT;
            p.sqlType = SQL_BIT;
            bit = value.toBool() ? 1 : 0;
            p.data = &bit;
        } else if (type == QMetaType::Int || type == QMetaType::UInt || type == QMetaType::LongLong
                   || type == QMetaType::Short || type == QMetaType::UShort || type == QMetaType::Long) {
            p.cType = SQL_C_SBIGINT;
            p.sqlType = SQL_BIGINT;
            p.size = 19;
            integer = value.toLongLong();
            p.data = &integer;
        } else if (type == QMetaType::Double || type == QMetaType::Float) {
            p.cType = SQL_C_DOUBLE;
            p.sqlType = SQL_DOUBLE;
            p.size = 15;
            real = value.toDouble();
            p.data = &real;
        } else if (type == QMetaType::QByteArray) {
            p.cType = SQL_C_BINARY;
            bytes = value.toByteArray();
            p.sqlType = bytes.size() > 8000 ? SQL_LONGVARBINARY : SQL_VARBINARY;
            p.size = SQLULEN(qMax<qsizetype>(1, bytes.size()));
            indicator = bytes.size();
            p.data = bytes.data();
            p.bufferLength = bytes.size();
        } else {
            holdText(value, utf8Text, p);
        }
        return p;
    }

private:
    void holdText(const QVariant &value, bool utf8Text, ParameterShape &p)
    {
        const int type = value.metaType().id();
        if (type == QMetaType::QDateTime)
            text = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        else if (type == QMetaType::QDate)
            text = value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else if (type == QMetaType::QTime)
            text = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz"));
        else
            text = value.toString();
        if (utf8Text) {
            p.cType = SQL_C_CHAR;
            bytes = text.toUtf8();
            p.sqlType = text.size() > 4000 ? SQL_LONGVARCHAR : SQL_VARCHAR;
            indicator = bytes.size();
            p.data = bytes.data();
        } else {
            p.sqlType = text.size() > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR;
            indicator = text.size() * qsizetype(sizeof(SQLWCHAR));
            p.data = wide(text);
        }
        p.size = SQLULEN(qMax<qsizetype>(1, text.size()));
        p.bufferLength = indicator;
    }
};

SQLRETURN OdbcBackend::runBound(Statement &statement, const QString &sql, const QList<QVariant> &values)
{
    const QByteArray utf8Sql = sql.toUtf8();
    const QString readableToItsEnd = paddedForDriver(sql);
    const SQLRETURN prepared =
        m_utf8Statements ? odbc::api().prepare(statement.handle(), reinterpret_cast<SQLCHAR *>(const_cast<char *>(utf8Sql.constData())),
                                      SQLINTEGER(utf8Sql.size()))
                         : odbc::api().prepareW(statement.handle(), wide(readableToItsEnd), SQLINTEGER(sql.size()));
    statement.check(prepared, false, QCoreApplication::translate("Quillon", "Preparazione dell'istruzione non riuscita."));
    // Every buffer must stay where it is until SQLExecute has read it.
    std::vector<BoundValue> bound(std::size_t(values.size()));
    for (qsizetype i = 0; i < values.size(); ++i) {
        BoundValue &b = bound[std::size_t(i)];
        const ParameterShape p = b.hold(values.at(i), m_utf8Statements);
        const SQLRETURN rc = odbc::api().bindParameter(statement.handle(), SQLUSMALLINT(i + 1), SQL_PARAM_INPUT, p.cType,
                                              p.sqlType, p.size, 0, p.data, p.bufferLength, &b.indicator);
        statement.check(rc, false, QCoreApplication::translate("Quillon", "Impossibile passare il valore %1.").arg(i + 1));
    }
    SQLRETURN rc;
    bool cancelled;
    {
        Statement::Running running(statement);
        rc = odbc::api().execute(statement.handle());
        cancelled = running.cancelled();
    }
    statement.check(rc, cancelled, QCoreApplication::translate("Quillon", "Esecuzione dell'istruzione non riuscita."));
    return rc;
}

void OdbcBackend::beginTransaction(bool readOnly)
{
    prepareGuarded();
    if (m_inTransaction)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Una transazione è già aperta."));
    if (m_flavor == OdbcFlavor::Access) {
        m_inTransaction = true;  // the file is never written: there is nothing to commit
        return;
    }
    if (readOnly)
        setConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_ONLY);
    const SQLRETURN rc = odbc::api().setConnectAttrW(m_link->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!SQL_SUCCEEDED(rc)) {
        setConnectAttr(SQL_ATTR_ACCESS_MODE, SQL_MODE_READ_WRITE);
        throw errorFrom(DbError::Kind::Statement, SQL_HANDLE_DBC, m_link->dbc, m_link->password,
                        QCoreApplication::translate("Quillon", "Impossibile aprire la transazione."));
    }
    m_inTransaction = true;
    if (readOnly) {
        // MariaDB's and psqlodbc's drivers accept SQL_ATTR_ACCESS_MODE and ignore it; their
        // servers take the standard statement, which binds the transaction autocommit-off starts.
        // sqliteodbc ignores the attribute too, and SQLite has no read-only transaction; the
        // connection's query_only switch refuses every write until it is turned off at the end.
        const QString dbms = m_dbmsName.toUpper();
        QString statement;
        if (dbms.contains(QLatin1String("MYSQL")) || dbms.contains(QLatin1String("MARIADB"))
            || dbms.contains(QLatin1String("POSTGRES")))
            statement = QStringLiteral("SET TRANSACTION READ ONLY");
        else if (m_sqliteDriver && !m_guarded)  // a guarded connection has query_only on for good
            statement = QStringLiteral("PRAGMA query_only=1");
        if (!statement.isEmpty()) {
            try {
                run(statement);
                m_queryOnly = m_sqliteDriver;
            } catch (const DbError &) {
                endTransaction(SQL_ROLLBACK);
                throw;
            }
        }
    }
}

QString OdbcBackend::firstValue(const QString &sql)
{
    std::unique_ptr<Cursor> cursor = executeText(sql);
    RowStore rows;
    rows.reset(cursor->fields());
    if (!cursor->hasResultSet() || cursor->fetch(rows, 1) < 1)
        return {};
    return rows.text(0, 0);
}

void OdbcBackend::run(const QString &sql)
{
    std::unique_ptr<Cursor> cursor = executeText(sql);
    if (cursor->hasResultSet()) {
        RowStore rows;
        rows.reset(cursor->fields());
        while (cursor->fetch(rows, 64) > 0) {
        }
    }
}

void OdbcBackend::endTransaction(SQLSMALLINT completion)
{
    ensureOpen();
    if (!m_inTransaction)
        return;
    if (m_flavor == OdbcFlavor::Access) {
        m_inTransaction = false;
        return;
    }
    const SQLRETURN rc = odbc::api().endTran(SQL_HANDLE_DBC, m_link->dbc, completion);
    if (!SQL_SUCCEEDED(rc) && completion == SQL_COMMIT) {
        // The transaction stays open: the caller decides whether to roll it back.
        throw errorFrom(DbError::Kind::Statement, SQL_HANDLE_DBC, m_link->dbc, m_link->password,
                        QCoreApplication::translate("Quillon", "Conferma della transazione non riuscita."));
    }
    m_inTransaction = false;
    odbc::api().setConnectAttrW(m_link->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    setConnectAttr(SQL_ATTR_ACCESS_MODE, m_guarded ? SQL_MODE_READ_ONLY : SQL_MODE_READ_WRITE);
    if (m_queryOnly) {
        // Left on, the switch would refuse every later write on this connection.
        run(QStringLiteral("PRAGMA query_only=0"));
        m_queryOnly = false;
    }
    if (!SQL_SUCCEEDED(rc))
        throw errorFrom(DbError::Kind::Statement, SQL_HANDLE_DBC, m_link->dbc, m_link->password,
                        QCoreApplication::translate("Quillon", "Annullamento della transazione non riuscito."));
}

} // namespace

std::unique_ptr<Backend> createOdbcBackend(OdbcFlavor flavor)
{
    return std::make_unique<OdbcBackend>(flavor);
}

} // namespace dal
