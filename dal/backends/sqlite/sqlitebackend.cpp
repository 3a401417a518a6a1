#include "dal/backends/sqlite/sqlitebackend.h"

#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <string_view>
#include <utility>

// Why the sqlite3 library and not Qt's QSQLITE driver: values come out as the engine's own exact
// text straight into the row store (no QVariant per cell, which costs several times the text),
// sqlite3_step streams a result as slowly as the user scrolls, cancelling needs the handle anyway,
// the declared column types are at hand for sizes, and a text of several statements can be walked
// with the prepare tail (QSQLITE refuses it).
//
// Why cancel goes through a progress handler and not sqlite3_interrupt: an interrupt is
// connection-wide and stays armed until no statement of the connection is active, so with a second
// result still open (another data set half-fetched) it also aborted that result and every new
// statement after it. The handler stops only the statement that is stepping when the flag is set.

namespace dal {

namespace {

// Set by cancel() from the UI thread, cleared whenever the worker starts stepping a statement.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

int stopWhenCancelled(void *flag)
{
    return static_cast<std::atomic<bool> *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

// Every VM step count at which a cancel is noticed: small enough for milliseconds, large enough to
// cost nothing measurable.
constexpr int ProgressSteps = 1000;

DbError sqliteError(sqlite3 *db, int rc, DbError::Kind kind = DbError::Kind::Statement)
{
    if ((rc & 0xff) == SQLITE_INTERRUPT)
        return DbError(DbError::Kind::Cancelled, operationAbortedText(), QString::number(rc));
    const char *message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    return DbError(kind, QString::fromUtf8(message), QString::number(rc));
}

// True when only white space, comments and semicolons are left: the statement just prepared is the
// text's last one.
bool onlyBlanksRemain(const char *p, const char *end)
{
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            while (p < end && *p != '\n')
                ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

FieldKind kindOfValue(int type)
{
    switch (type) {
    case SQLITE_INTEGER: return FieldKind::Integer;
    case SQLITE_FLOAT: return FieldKind::Float;
    case SQLITE_BLOB: return FieldKind::Binary;
    default: return FieldKind::Text;
    }
}

// The library's text of a REAL ("%!.15g": at most 15 significant digits, trailing zeros dropped
// but one kept after the point, exponent form below 1e-4 and from 1e15 on), written without asking
// the library, whose printf was a seventh of the time of a long fetch. Only for a value whose shortest
// text has at most 15 digits: the library's 15 digits are then those very digits, and its text reads
// back as the same double. False for anything else (more digits, zero, infinities, and subnormals,
// whose 15 digits are the exact value's and not the shortest text's).
bool libraryRealText(double value, char (&out)[32], int &length)
{
    if (!std::isnormal(value))
        return false;
    char shortest[32];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    if (written.ec != std::errc())
        return false;
    // "-d.ddde-XX": the digits and the decimal exponent.
    char digits[20];
    int count = 0;
    const char *p = shortest;
    if (*p == '-')
        ++p;
    for (; p < written.ptr && *p != 'e'; ++p) {
        if (*p == '.')
            continue;
        if (count == 15)
            return false;
        digits[count++] = *p;
    }
    if (p == written.ptr)
        return false;
    int exponent = 0;
    if (std::from_chars(p[1] == '+' ? p + 2 : p + 1, written.ptr, exponent).ec != std::errc())
        return false;
    char *o = out;
    if (value < 0)
        *o++ = '-';
    if (exponent < -4 || exponent > 14) {
        *o++ = digits[0];
        *o++ = '.';
        if (count == 1)
            *o++ = '0';
        for (int i = 1; i < count; ++i)
            *o++ = digits[i];
        *o++ = 'e';
        *o++ = exponent < 0 ? '-' : '+';
        const int magnitude = exponent < 0 ? -exponent : exponent;
        if (magnitude >= 100)
            *o++ = char('0' + magnitude / 100);
        *o++ = char('0' + magnitude / 10 % 10);
        *o++ = char('0' + magnitude % 10);
    } else if (exponent >= 0) {
        for (int i = 0; i <= exponent; ++i)
            *o++ = i < count ? digits[i] : '0';
        *o++ = '.';
        if (count <= exponent + 1)
            *o++ = '0';
        for (int i = exponent + 1; i < count; ++i)
            *o++ = digits[i];
    } else {
        *o++ = '0';
        *o++ = '.';
        for (int i = -1; i > exponent; --i)
            *o++ = '0';
        for (int i = 0; i < count; ++i)
            *o++ = digits[i];
    }
    length = int(o - out);
    return true;
}

// The library keeps memory statistics by default, taking a process-wide lock around every
// allocation; a long fetch allocates for every value and nothing here reads the statistics. The
// setting is accepted only before the library initialises, so every way in passes here first; a
// library someone else initialised keeps its statistics, which costs speed only.
void configureLibrary()
{
    static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)configured;
}

// Whether libraryRealText writes what this very library writes: asked once of the library itself,
// over values on either side of every rule, so that a library that formats otherwise is simply
// asked for every value as before.
bool libraryRealTextMatches()
{
    static const bool matches = [] {
        configureLibrary();
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return false;
        }
        sqlite3_stmt *stmt = nullptr;
        bool same = sqlite3_prepare_v2(db, "SELECT ?1", -1, &stmt, nullptr) == SQLITE_OK;
        for (const double probe : {1.0, -1.0, 0.5, 0.1, 0.3, -2.75, 12.0, 100.0, 1369999.63, 3.14159, 1e-4, 1.25e-4,
                                   9.99e-5, 1e-5, -7.25e-7, 123456789012345.0, 999999999999999.0, 1e14, 1e15,
                                   1.5e15, 1e16, 1e20, 2.5e100, 1.5e300, 1e-300, 4.9e-324, 1.7976931348623157e308,
                                   0.30000000000000004, 1.0 / 3.0}) {
            if (!same)
                break;
            char text[32];
            int length = 0;
            if (!libraryRealText(probe, text, length))
                continue;
            sqlite3_reset(stmt);
            sqlite3_bind_double(stmt, 1, probe);
            same = sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_type(stmt, 0) == SQLITE_FLOAT
                   && std::string_view(reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0)),
                                       std::size_t(sqlite3_column_bytes(stmt, 0)))
                          == std::string_view(text, std::size_t(length));
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return same;
    }();
    return matches;
}

void addValue(RowStore &store, sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_NULL:
        store.addNull();
        break;
    case SQLITE_BLOB: {
        const auto *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        store.addUtf8(QByteArray::fromRawData(data, bytes).toHex().toStdString());
        break;
    }
    case SQLITE_INTEGER: {
        // The same digits the library would write, without its turning the value into a text of
        // its own first (an allocation and a length count for every integer of the result).
        char digits[24];
        const auto written = std::to_chars(digits, digits + sizeof digits, sqlite3_int64(sqlite3_column_int64(stmt, column)));
        store.addUtf8(digits, qsizetype(written.ptr - digits));
        break;
    }
    case SQLITE_FLOAT: {
        // The library's own text has 15 significant digits: 0.1 + 0.2 and 0.3 would read alike, and
        // the update path, which finds a row by the values it read, would take one for the other.
        // Its text stays where it is exact (1.0, 0.5); elsewhere the shortest text that reads back
        // as the very same double.
        const double value = sqlite3_column_double(stmt, column);
        char written[32];
        int length = 0;
        if (libraryRealTextMatches() && libraryRealText(value, written, length)) {
            store.addUtf8(written, length);
            break;
        }
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        double read = 0;
        // from_chars, not strtod: the application's locale may write decimals with a comma.
        if (std::from_chars(text, text + bytes, read).ec == std::errc() && read == value) {
            store.addUtf8(text, bytes);
        } else {
            char exact[32];
            const auto written = std::to_chars(exact, exact + sizeof exact, value);
            store.addUtf8(exact, qsizetype(written.ptr - exact));
        }
        break;
    }
    default: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        store.addUtf8(text, sqlite3_column_bytes(stmt, column));
        break;
    }
    }
}

// Runs every statement of the text in order. All but the last run to completion (rows of an earlier
// SELECT are read and dropped); the last one is the result, streamed by fetch(). rowsAffected is
// the sum over the statements that changed rows, so a SELECT reports 0.
class SqliteCursor : public Cursor
{
public:
    SqliteCursor(sqlite3 *db, const QString &sql, int maxStringSize, CancelFlag cancel)
        : m_db(db), m_cancel(std::move(cancel))
    {
        const QByteArray text = sql.toUtf8();
        const char *p = text.constData();
        const char *end = p + text.size();
        while (!onlyBlanksRemain(p, end)) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            int rc = sqlite3_prepare_v2(m_db, p, int(end - p), &stmt, &tail);
            if (rc != SQLITE_OK)
                throw sqliteError(m_db, rc);
            if (!stmt) {
                if (tail <= p)
                    break;
                p = tail;
                continue;
            }
            p = tail;
            const bool last = onlyBlanksRemain(p, end);
            const sqlite3_int64 before = sqlite3_total_changes64(m_db);
            rc = sqlite3_step(stmt);
            if (last && sqlite3_column_count(stmt) > 0) {
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    const DbError error = sqliteError(m_db, rc);
                    sqlite3_finalize(stmt);
                    throw error;
                }
                m_stmt = stmt;
                m_changesBefore = before;
                m_hasRow = rc == SQLITE_ROW;
                describeFields(maxStringSize);
                if (!m_hasRow)
                    finishStatement();
                return;
            }
            while (rc == SQLITE_ROW)
                rc = sqlite3_step(stmt);
            if (rc != SQLITE_DONE) {
                const DbError error = sqliteError(m_db, rc);
                sqlite3_finalize(stmt);
                throw error;
            }
            addChanges(before);
            sqlite3_finalize(stmt);
        }
    }

    ~SqliteCursor() override
    {
        if (m_stmt)
            sqlite3_finalize(m_stmt);
    }

    FieldList fields() const override { return m_fields; }
    qint64 rowsAffected() const override { return m_rowsAffected; }

    int fetch(RowStore &store, int maxRows) override
    {
        m_cancel->store(false);
        int fetched = 0;
        const int columns = int(m_fields.size());
        while (fetched < maxRows && m_hasRow) {
            store.beginRow();
            for (int column = 0; column < columns; ++column)
                addValue(store, m_stmt, column);
            store.endRow();
            ++fetched;
            const int rc = sqlite3_step(m_stmt);
            if (rc == SQLITE_ROW)
                continue;
            m_hasRow = false;
            if (rc != SQLITE_DONE)
                throw sqliteError(m_db, rc);
            finishStatement();
        }
        return fetched;
    }

private:
    void describeFields(int maxStringSize)
    {
        const int columns = sqlite3_column_count(m_stmt);
        for (int column = 0; column < columns; ++column) {
            FieldInfo field;
            field.name = QString::fromUtf8(sqlite3_column_name(m_stmt, column));
            const char *declared = sqlite3_column_decltype(m_stmt, column);
            if (declared && *declared) {
                const SqliteDeclaredType type = classifySqliteType(QString::fromUtf8(declared), maxStringSize);
                field.kind = type.kind;
                field.size = type.size;
            } else {
                // An expression has no declared type: the first row's value tells what it holds.
                field.kind = m_hasRow ? kindOfValue(sqlite3_column_type(m_stmt, column)) : FieldKind::Text;
            }
            // Debian's library is built with column metadata: the engine traces a column through
            // aliases, subqueries and views to the table that stores it, and names nothing for an
            // expression.
            field.origin.reported = true;
            if (const char *table = sqlite3_column_table_name(m_stmt, column)) {
                field.origin.table = QString::fromUtf8(table);
                field.origin.column = QString::fromUtf8(sqlite3_column_origin_name(m_stmt, column));
                field.origin.schema = QString::fromUtf8(sqlite3_column_database_name(m_stmt, column));
            }
            m_fields.append(field);
        }
    }

    void addChanges(sqlite3_int64 totalBefore)
    {
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so it is only
        // believed when this very statement changed something.
        if (sqlite3_total_changes64(m_db) != totalBefore)
            m_rowsAffected += sqlite3_changes64(m_db);
    }

    void finishStatement()
    {
        addChanges(m_changesBefore);
        // Finalising now ends the statement's read transaction instead of holding it until close.
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
    }

    sqlite3 *m_db;
    CancelFlag m_cancel;
    sqlite3_stmt *m_stmt = nullptr;
    bool m_hasRow = false;
    sqlite3_int64 m_changesBefore = 0;
    FieldList m_fields;
    qint64 m_rowsAffected = 0;
};

// A statement the layer wrote itself, freed on every path.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql) : m_db(db)
    {
        const int rc = sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(db, rc);
    }
    ~Statement() { sqlite3_finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    void bindText(int index, const QString &text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw sqliteError(m_db, rc);
    }
    QString text(int column) const
    {
        if (sqlite3_column_type(m_stmt, column) == SQLITE_NULL)
            return QString();
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(text, sqlite3_column_bytes(m_stmt, column));
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

QString pragmaKeyword(const ParamList &params, const QString &name, const QString &fallback, const QStringList &allowed)
{
    // Only known keywords reach the pragma text; anything else is refused, never spliced in.
    QString value = params.contains(name) ? params.value(name).trimmed() : fallback;
    for (const QString &keyword : allowed) {
        if (value.compare(keyword, Qt::CaseInsensitive) == 0)
            return keyword.toUpper();
    }
    throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Valore non valido per %1: \"%2\" (ammessi: %3).")
                                                 .arg(name, value, allowed.join(QStringLiteral(", "))));
}

QString sqliteSameValue(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                        QList<QVariant> &values)
{
    // A REAL read is its exact text, but bound as text it compares as text wherever the column has
    // no numeric affinity (declared without a type, or as an expression's result): it goes back as
    // the double it is. An integer stays an integer, as SQLite stored it.
    if (field.kind == FieldKind::Float && original.typeId() == QMetaType::QString) {
        const QByteArray text = original.toString().toUtf8();
        const char *begin = text.constData();
        const char *end = begin + text.size();
        const auto whole = [end](std::from_chars_result r) { return r.ec == std::errc() && r.ptr == end; };
        qint64 integer = 0;
        double real = 0;
        if (whole(std::from_chars(begin, end, integer))) {
            values.append(QVariant(qlonglong(integer)));
            return quotedColumn + QStringLiteral(" = ?");
        }
        if (whole(std::from_chars(begin, end, real))) {
            values.append(QVariant(real));
            return quotedColumn + QStringLiteral(" = ?");
        }
    }
    // A blob is read as its hexadecimal text: compared as the bytes it stands for. The cast keeps
    // the comparison byte for byte whatever the column's affinity.
    if (field.kind == FieldKind::Binary) {
        values.append(QVariant(QByteArray::fromHex(original.toString().toLatin1())));
        return QStringLiteral("CAST(%1 AS BLOB) = ?").arg(quotedColumn);
    }
    values.append(original);
    return quotedColumn + QStringLiteral(" = ?");
}

class SqliteBackend : public Backend
{
public:
    ~SqliteBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("SQLite"); }

    void open(const ConnectionSettings &settings) override
    {
        close();
        const QString path = settings.params.value(QStringLiteral("Database"));
        if (path.isEmpty())
            throw DbError(DbError::Kind::Connection,
                          QCoreApplication::translate("Quillon", "Indicare il file del database SQLite (parametro Database)."));
        const QString locking = pragmaKeyword(settings.params, QStringLiteral("LockingMode"), QStringLiteral("Normal"),
                                              {QStringLiteral("Normal"), QStringLiteral("Exclusive")});
        const QString synchronous =
            pragmaKeyword(settings.params, QStringLiteral("Synchronous"), QStringLiteral("Full"),
                          {QStringLiteral("Off"), QStringLiteral("Normal"), QStringLiteral("Full"), QStringLiteral("Extra")});

        // A read-only connection never creates a file: a mistyped name fails instead of leaving an
        // empty database behind.
        // No mutex on the handle: only the worker thread that holds the backend calls into it (a
        // cancel sets a flag of ours), and the library's lock around every column read was a
        // fifth of the time of a long fetch.
        const int flags = SQLITE_OPEN_READWRITE | (settings.tx.readOnly ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
        configureLibrary();
        sqlite3 *db = nullptr;
        const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
        const auto fail = [&](const QString &reason, int code) {
            sqlite3_close_v2(db);
            return DbError(DbError::Kind::Connection,
                           QCoreApplication::translate("Quillon", "Impossibile aprire il database SQLite \"%1\": %2").arg(path, reason),
                           QString::number(code));
        };
        if (rc != SQLITE_OK)
            throw fail(QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)), rc);
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, 5000);
        m_cancel->store(false);
        sqlite3_progress_handler(db, ProgressSteps, stopWhenCancelled, m_cancel.get());

        const QByteArray setup = QStringLiteral("PRAGMA locking_mode = %1; PRAGMA synchronous = %2;")
                                     .arg(locking, synchronous)
                                     .toUtf8();
        // SQLite opens the file lazily: reading the schema is what tells a directory or a file that
        // is not a database from a usable one, at connect time rather than at the first statement.
        for (const char *sql : {setup.constData(), "SELECT count(*) FROM sqlite_schema"}) {
            const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
            if (code != SQLITE_OK)
                throw fail(QString::fromUtf8(sqlite3_errmsg(db)), code);
        }
        m_db = db;
        m_maxStringSize = settings.format.maxStringSize;
        m_guarded = settings.tx.readOnly;
        m_guardUp = false;
        m_exempt = false;
        if (m_guarded) {
            sqlite3_set_authorizer(m_db, authorize, this);
            try {
                raiseGuard();
            } catch (const DbError &) {
                close();
                throw;
            }
        }
    }

    void close() override
    {
        if (m_db) {
            sqlite3_close_v2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }
    // A file has no link to lose.
    bool isAlive() override { return m_db != nullptr; }

    std::unique_ptr<Cursor> execute(const QString &sql) override
    {
        if (!std::exchange(m_exempt, false))
            ensureGuard();
        m_cancel->store(false);
        return std::make_unique<SqliteCursor>(m_db, sql, m_maxStringSize, m_cancel);
    }

    // query_only is SQLite's own read-only switch for a connection: with it on, the engine refuses
    // every statement that would write to any attached file ("attempt to write a readonly
    // database"), whatever the text. The authorizer keeps the user's text from switching it off.
    void lowerReadOnlyGuard() override
    {
        if (!m_guarded)
            return;
        m_guardUp = false;
        m_exempt = true;
        exec("PRAGMA query_only = 0");
    }

    void raiseReadOnlyGuard() override
    {
        m_exempt = false;
        if (m_guarded)
            raiseGuard();
    }

    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override
    {
        ensureGuard();
        m_cancel->store(false);
        const QByteArray text = sql.toUtf8();
        Statement st(m_db, text.constData());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            const int index = i + 1;
            if (value.isNull()) {
                sqlite3_bind_null(st.get(), index);
                continue;
            }
            switch (value.typeId()) {
            case QMetaType::Bool:
                sqlite3_bind_int(st.get(), index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                sqlite3_bind_int64(st.get(), index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                sqlite3_bind_double(st.get(), index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                sqlite3_bind_blob(st.get(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                // SQLite keeps the text as given: the form its date functions and the other engines
                // use, and the one the data set shows for the row just written.
                const QDateTime dateTime = value.toDateTime();
                st.bindText(index, dateTime.toString(dateTime.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"
                                                                             : u"yyyy-MM-dd HH:mm:ss"));
                break;
            }
            case QMetaType::QTime: {
                const QTime time = value.toTime();
                st.bindText(index, time.toString(time.msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss"));
                break;
            }
            default:
                st.bindText(index, value.toString());
                break;
            }
        }
        while (st.step()) {
        }
        return sqlite3_changes64(m_db);
    }

    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        return sqliteSameValue(quotedColumn, field, original, values);
    }

    bool canCancel() const override { return true; }
    void cancel() override { m_cancel->store(true); }

    std::unique_ptr<Cursor> tables() override
    {
        // Ordinary tables of the main database: no views, no virtual or shadow tables, no
        // sqlite_ internals, nothing temporary.
        ensureGuard();
        m_cancel->store(false);
        auto cursor = std::make_unique<MemoryCursor>(tableListFields());
        Statement st(m_db, "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                           "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
        int recno = 0;
        while (st.step()) {
            cursor->addRow({QString::number(++recno), QStringLiteral("main"), QLatin1String(""), st.text(0),
                            QStringLiteral("TABLE"), QStringLiteral("MYSELF")});
        }
        return cursor;
    }

    std::unique_ptr<Cursor> fields(const QString &tableName) override
    {
        ensureGuard();
        m_cancel->store(false);
        auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
        QString table = tableName;
        bool withoutRowid = false;
        {
            Statement st(m_db, "SELECT name, wr FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                               "AND name = ?1 COLLATE NOCASE");
            st.bindText(1, tableName);
            if (!st.step())
                return cursor;  // no such table: an empty list
            table = st.text(0);
            withoutRowid = st.integer(1) != 0;
        }
        struct Column
        {
            QString name, type, defaultValue;
            bool notNull, hasDefault;
            int pk;
        };
        QList<Column> columns;
        int pkColumns = 0;
        {
            // hidden 1 marks a virtual table's hidden column; generated columns (2, 3) are listed.
            Statement st(m_db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1, 'main') "
                               "WHERE hidden <> 1 ORDER BY cid");
            st.bindText(1, table);
            while (st.step()) {
                const Column column{st.text(0), st.text(1), st.text(3), st.integer(2) != 0,
                                    sqlite3_column_type(st.get(), 3) != SQLITE_NULL, int(st.integer(4))};
                if (column.pk > 0)
                    ++pkColumns;
                columns.append(column);
            }
        }
        int position = 0;
        for (const Column &column : std::as_const(columns)) {
            ++position;
            const SqliteDeclaredType type = classifySqliteType(column.type, m_maxStringSize);
            // A lone INTEGER PRIMARY KEY is the rowid: never NULL, numbered automatically.
            const bool rowid = !withoutRowid && column.pk > 0 && pkColumns == 1
                               && column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
            QStringList attributes{column.notNull || rowid ? QStringLiteral("NotNull") : QStringLiteral("Nullable")};
            if (column.pk > 0)
                attributes.append(QStringLiteral("PrimaryKey"));
            if (rowid)
                attributes.append(QStringLiteral("AutoIncrement"));
            if (column.hasDefault)
                attributes.append(QStringLiteral("Default"));
            const bool text = type.kind == FieldKind::Text || type.kind == FieldKind::LongText;
            cursor->addRow({QString::number(position), QStringLiteral("main"), QLatin1String(""), table, column.name,
                            QString::number(position), metaDataTypeName(type.kind), column.type,
                            attributes.join(QLatin1Char(',')),
                            type.precision >= 0 ? QString::number(type.precision) : QString(),
                            type.scale >= 0 ? QString::number(type.scale) : QString(),
                            text && type.size > 0 ? QString::number(type.size) : QString()});
        }
        return cursor;
    }

    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(u'"', u'"'); }

    void beginTransaction(bool readOnly) override
    {
        // Inside a transaction the user began with Exec, a savepoint nests where BEGIN would fail.
        ensureGuard();
        m_savepoint = sqlite3_get_autocommit(m_db) == 0;
        exec(m_savepoint ? "SAVEPOINT quillon_write" : "BEGIN");
        // A guarded connection is read-only already, and must stay so when the transaction ends.
        m_readOnlyTx = readOnly && !m_guarded;
        if (readOnly) {
            try {
                exec("PRAGMA query_only = 1");
            } catch (const DbError &) {
                rollback();
                throw;
            }
        }
    }

    void commit() override
    {
        exec(m_savepoint ? "RELEASE quillon_write" : "COMMIT");
        endReadOnly();
    }

    void rollback() override
    {
        const bool savepoint = m_savepoint;
        endReadOnly();
        if (savepoint)
            exec("ROLLBACK TO quillon_write; RELEASE quillon_write");
        else if (sqlite3_get_autocommit(m_db) == 0)
            exec("ROLLBACK");
    }

private:
    static int authorize(void *self, int action, const char *name, const char *value, const char *, const char *)
    {
        const auto *backend = static_cast<const SqliteBackend *>(self);
        if (!backend->m_guarded || backend->m_exempt || backend->m_settingGuard)
            return SQLITE_OK;
        if (action == SQLITE_PRAGMA && value && name && sqlite3_stricmp(name, "query_only") == 0)
            return SQLITE_DENY;
        // Attaching a file that is not there would create it, empty, even with query_only on.
        if (action == SQLITE_ATTACH && name && *name && qstrcmp(name, ":memory:") != 0
            && !QFileInfo::exists(QString::fromUtf8(name))) {
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }

    void ensureGuard()
    {
        m_exempt = false;
        if (m_guarded && !m_guardUp)
            raiseGuard();
    }

    void raiseGuard()
    {
        m_settingGuard = true;
        const int rc = sqlite3_exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        m_settingGuard = false;
        if (rc != SQLITE_OK)
            throw sqliteError(m_db, rc);
        m_guardUp = true;
    }

    void exec(const char *sql)
    {
        m_cancel->store(false);
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(m_db, rc);
    }

    void endReadOnly()
    {
        if (m_readOnlyTx) {
            m_readOnlyTx = false;
            sqlite3_exec(m_db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        }
    }

    sqlite3 *m_db = nullptr;
    CancelFlag m_cancel = std::make_shared<std::atomic<bool>>(false);
    int m_maxStringSize = 8192;
    bool m_savepoint = false;
    bool m_readOnlyTx = false;
    bool m_guarded = false;       // opened with Read only
    bool m_guardUp = false;       // query_only is known to be on
    bool m_exempt = false;        // Exec's next statement runs with the guard down
    bool m_settingGuard = false;  // the layer itself is switching query_only
};

} // namespace

SqliteDeclaredType classifySqliteType(const QString &declared, int maxStringSize)
{
    static const QRegularExpression sizes(QStringLiteral(R"(\(\s*(\d+)\s*(?:,\s*(\d+)\s*)?\))"));
    const QString type = declared.toUpper();
    SqliteDeclaredType result;
    const QRegularExpressionMatch match = sizes.match(type);
    const int first = match.hasMatch() ? match.captured(1).toInt() : -1;
    const int second = match.hasMatch() && match.capturedLength(2) > 0 ? match.captured(2).toInt() : -1;
    const auto has = [&type](const char *word) { return type.contains(QLatin1String(word)); };

    // The order follows SQLite's own affinity rules, so a column is read the way SQLite stores it.
    if (has("INT")) {
        result.kind = FieldKind::Integer;
    } else if (has("CHAR") || has("CLOB") || has("TEXT")) {
        if (first > 0) {
            result.size = first;
            result.kind = first > maxStringSize ? FieldKind::LongText : FieldKind::Text;
        } else {
            // TEXT and CLOB have no length limit: long text. An unsized CHAR or VARCHAR is a string
            // of unknown length.
            result.kind = has("CHAR") ? FieldKind::Text : FieldKind::LongText;
        }
    } else if (has("BLOB") || type.isEmpty()) {
        result.kind = type.isEmpty() ? FieldKind::Other : FieldKind::Binary;
    } else if (has("REAL") || has("FLOA") || has("DOUB")) {
        result.kind = FieldKind::Float;
    } else if (has("BOOL")) {
        result.kind = FieldKind::Boolean;
    } else if (has("DATETIME") || has("TIMESTAMP")) {
        result.kind = FieldKind::DateTime;
    } else if (has("DATE")) {
        result.kind = FieldKind::Date;
    } else if (has("TIME")) {
        result.kind = FieldKind::Time;
    } else if (has("NUMERIC") || has("DECIMAL") || has("NUMBER") || has("MONEY")) {
        result.kind = FieldKind::Float;
        result.precision = first;
        result.scale = first > 0 ? std::max(second, 0) : -1;
    }
    return result;
}

std::unique_ptr<Backend> createSqliteBackend()
{
    return std::make_unique<SqliteBackend>();
}

} // namespace dal
