/*
 * Runs ODBC statements on a shared Link and turns their results into fields and UTF-8 rows. A
 * cursor first describes its columns, which yields one plan per column, and then reads values in
 * the form each plan names, left to right. Cancelling happens on other threads: the Running guard
 * publishes the active handle under the link's gate and numbers each run, so that a late request
 * does not hit a later statement. If the server ignores the request, the link is marked abandoned
 * and its socket shut down; from then on new statements are refused and clean-up no longer waits
 * for the gate.
 */
#include "dal/backends/odbc/odbcstatement.h"

#include "dal/backends/odbc/odbclibrary.h"

#include <QCoreApplication>
#include <charconv>
#include <thread>
#include <vector>

namespace dal::odbc {

// Returns at once and leaves the work to two detached threads. Both hold a shared_ptr, so the link
// outlives them. The first asks the driver to cancel; the second waits and cuts the connection if
// the call is still blocked.
void cancelRunning(const std::shared_ptr<Link> &link)
{
    // Taken now, on the caller's side, to pin down which run is meant. If run 7 ends and run 8
    // begins before a thread gets going, the numbers differ and run 8 is left alone.
    const quint64 run = link->runs.load();
    const quint64 statement = link->socket.statement();
    std::thread([link, run] {
        // Holding the gate during SQLCancel keeps release() from freeing the handle while the
        // driver is using it.
        std::lock_guard lock(link->gate);
        if (link->running == SQL_NULL_HSTMT || link->runs.load() != run)
            return;
        // Set before the request, so that a call it wakes already finds the flag when it checks
        // why it failed.
        link->cancelRequested = true;
        odbc::api().cancel(link->running);
    }).detach();
    // A server that has stopped answering never acts on the request: the call waits in a read that
    // only the socket's shutdown ends. The gate is not taken here, since SQLCancel may hold it for
    // as long as the server is stopped.
    std::thread([link, run, statement] {
        // Twenty waits of 100 ms give the server about two seconds. Polling in short steps lets
        // the thread end soon after the call does.
        constexpr int steps = 20;
        for (int step = 0; step < steps; ++step) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            if (!link->callActive.load() || link->runs.load() != run)
                return;
        }
        // With no socket known there is nothing to shut down, and the driver's own cancel remains
        // the only means.
        if (!link->socket.isKnown())
            return;
        // Abandoned before the shutdown wakes the call, so that it does not wait for the gate.
        link->cancelRequested = true;
        link->abandoned = true;
        link->socket.shutDownIfStillRunning(statement);
    }).detach();
}

Link::~Link()
{
    // Statements left on the link go with the disconnect.
    if (!closedByLastHolder)
        return;
    // ODBC fixes the order: a connection must be disconnected before its handle is freed, and the
    // environment can go only after its connections.
    if (dbc != SQL_NULL_HDBC) {
        odbc::api().disconnect(dbc);
        odbc::api().freeHandle(SQL_HANDLE_DBC, dbc);
    }
    if (env != SQL_NULL_HENV)
        odbc::api().freeHandle(SQL_HANDLE_ENV, env);
}

// Takes the gate, waiting for it on a working link. On an abandoned link it only tries, because a
// cancelling thread may sit inside SQLCancel with the gate held for as long as the server is
// silent. The lock must arrive deferred. When the result is false the caller must not touch the
// handle or the running field.
bool lockUnlessAbandoned(Link &link, std::unique_lock<std::mutex> &lock)
{
    if (!link.abandoned) {
        lock.lock();
        return true;
    }
    return lock.try_lock();
}

QString abandonedLinkText()
{
    return QCoreApplication::translate("Quillon", "Il collegamento al server è stato chiuso dopo un annullamento a cui il server non ha risposto.");
}

Statement::Statement(std::shared_ptr<Link> link) : m_link(std::move(link))
{
    if (!m_link || m_link->dbc == SQL_NULL_HDBC)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Connessione non aperta."));
    if (m_link->abandoned)
        throw DbError(DbError::Kind::Connection, abandonedLinkText());
    const SQLRETURN rc = odbc::api().allocHandle(SQL_HANDLE_STMT, m_link->dbc, &m_handle);
    if (!SQL_SUCCEEDED(rc)) {
        m_handle = SQL_NULL_HSTMT;
        // There is no statement handle to question after a failed allocation, so the diagnostics
        // come from the connection.
        throw errorFrom(DbError::Kind::Statement, SQL_HANDLE_DBC, m_link->dbc, m_link->password,
                        QCoreApplication::translate("Quillon", "Impossibile preparare l'istruzione ODBC."));
    }
    // Registered only once the handle exists. release() takes the entry out again, so the raw
    // pointer does not stay in the set after the statement is gone.
    m_link->live.insert(this);
}

Statement::~Statement()
{
    release();
}

// May be called ahead of the destructor and more than once: the null handle marks the work as
// done, and ensureUsable() then refuses further use.
void Statement::release()
{
    if (m_handle == SQL_NULL_HSTMT)
        return;
    m_link->live.remove(this);
    std::unique_lock lock(m_link->gate, std::defer_lock);
    if (!lockUnlessAbandoned(*m_link, lock)) {
        m_handle = SQL_NULL_HSTMT;  // left to the abandoned link
        return;
    }
    // Cleared under the gate before the handle is freed, so that a cancelling thread that gets the
    // gate next does not pass a freed handle to the driver.
    if (m_link->running == m_handle)
        m_link->running = SQL_NULL_HSTMT;
    odbc::api().freeHandle(SQL_HANDLE_STMT, m_handle);
    m_handle = SQL_NULL_HSTMT;
}

// A cursor can still exist after its statement was released, so it asks here before using the
// handle.
void Statement::ensureUsable() const
{
    if (m_handle == SQL_NULL_HSTMT)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "La connessione è stata chiusa."));
}

Statement::Running::Running(Statement &statement) : m_link(statement.m_link.get())
{
    // Tested before the gate is taken, since on an abandoned link that lock might not be released
    // for a long time.
    if (m_link->abandoned)
        throw DbError(DbError::Kind::Connection, abandonedLinkText());
    std::lock_guard lock(m_link->gate);
    m_link->running = statement.m_handle;
    // The new number and the cleared flag are set together under the gate. A request meant for the
    // previous run then either finished earlier, and its flag is wiped here, or sees a different
    // number and gives up.
    ++m_link->runs;
    m_link->cancelRequested = false;
    m_link->socket.beginStatement();
    m_link->callActive = true;
}

Statement::Running::~Running()
{
    // Cleared before waiting for the gate. SQLCancel may still hold it although the call has
    // returned, and the watching thread would otherwise take that wait for a blocked call and cut
    // a working connection.
    m_link->callActive = false;
    std::unique_lock lock(m_link->gate, std::defer_lock);
    if (lockUnlessAbandoned(*m_link, lock))
        m_link->running = SQL_NULL_HSTMT;
}

// Call this before anything else uses the handle: the next ODBC call on it replaces the
// diagnostics.
DbError Statement::error(DbError::Kind kind, const QString &fallback) const
{
    return errorFrom(kind, SQL_HANDLE_STMT, m_handle, m_link->password, fallback);
}

// SQL_NO_DATA passes as success, so callers for whom the end of the data matters must test for it
// themselves.
void Statement::check(SQLRETURN rc, bool cancelled, const QString &fallback) const
{
    if (SQL_SUCCEEDED(rc) || rc == SQL_NO_DATA)
        return;
    // A known cancel takes precedence over the driver's message, which after a socket shutdown
    // would speak of a lost connection.
    if (cancelled)
        throw DbError(DbError::Kind::Cancelled, operationAbortedText(), QStringLiteral("HY008"));
    DbError failure = error(DbError::Kind::Statement, fallback);
    // HY008 is the SQLSTATE for a cancelled operation. This catches cancels in callers that pass
    // false for the flag, such as describeColumns and readValue.
    if (failure.nativeCode() == QLatin1String("HY008"))
        throw DbError(DbError::Kind::Cancelled, operationAbortedText(), failure.nativeCode());
    throw failure;
}

namespace {

// Character types declared with a length. sqliteodbc and psqlodbc report a VARCHAR(n) longer than
// 255 as SQL_LONGVARCHAR (with n as its size), while TEXT, CLOB and the like also arrive as
// SQL_LONGVARCHAR with a size the driver made up (psqlodbc's 8190, sqliteodbc's 65536): only the
// type name tells the two apart.
bool isSizedCharacterType(const QString &typeName)
{
    static const QSet<QString> sized{"char", "character", "varchar", "character varying", "varying character",
                                     "nchar", "nvarchar", "national char", "national character",
                                     "national varchar", "national character varying", "varchar2", "nvarchar2",
                                     "bpchar"};
    // Case, length and extra blanks are removed before the lookup, so "Character  Varying(300)" is
    // found as "character varying".
    QString name = typeName.trimmed().toLower();
    const qsizetype paren = name.indexOf(QLatin1Char('('));
    if (paren >= 0)
        name = name.left(paren).trimmed();
    return sized.contains(name.simplified());
}

// The limit is inclusive: with 255, a size of 255 fits and 256 does not. A negative limit counts
// as 0, and then nothing fits.
bool withinStringSize(SQLULEN columnSize, int maxStringSize)
{
    // A size the driver cannot tell (0) is treated as unbounded.
    return columnSize != 0 && columnSize <= SQLULEN(qMax(0, maxStringSize));
}

} // namespace

// Shared by result columns and the catalogue's field list. The type name matters only for the long
// character types; an empty one makes them LongText.
FieldKind kindOfSqlType(SQLSMALLINT sqlType, SQLULEN columnSize, int maxStringSize, const QString &typeName)
{
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
        return FieldKind::Integer;
    // Exact decimals share the Float kind, but describeColumns reads them as text, so their digits
    // do not pass through a binary double.
    case SQL_DECIMAL:
    case SQL_NUMERIC:
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldKind::Float;
    case SQL_BIT:
        return FieldKind::Boolean;
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return withinStringSize(columnSize, maxStringSize) ? FieldKind::Text : FieldKind::LongText;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        // With a limit of 500, a varchar of size 300 reported as SQL_LONGVARCHAR becomes Text,
        // while a column named text becomes LongText whatever size is reported.
        return isSizedCharacterType(typeName) && withinStringSize(columnSize, maxStringSize) ? FieldKind::Text
                                                                                              : FieldKind::LongText;
    // The ODBC 3 code and its ODBC 2 predecessor are both accepted, here and for times and
    // timestamps.
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return FieldKind::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
    case -154:  // SQL_SS_TIME2, SQL Server's time(n)
        return FieldKind::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
    case -155:  // SQL_SS_TIMESTAMPOFFSET
        return FieldKind::DateTime;
    case SQL_BINARY:
    case SQL_VARBINARY:
    case SQL_LONGVARBINARY:
        return FieldKind::Binary;
    case SQL_GUID:
        return FieldKind::Text;
    default:
        return FieldKind::Other;
    }
}


namespace {

// A text attribute of a result column; empty when the driver does not answer.
QString columnAttribute(Statement &statement, SQLUSMALLINT column, SQLUSMALLINT attribute)
{
    SQLWCHAR buffer[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(odbc::api().colAttributeW(statement.handle(), column, attribute, buffer,
                                        SQLSMALLINT(sizeof buffer - sizeof(SQLWCHAR)), &length, nullptr)))
        return {};
    // The driver gives the length in bytes, hence the division. It reports the full length even
    // when the text was cut, so the count is held to the 254 characters that fit beside the
    // terminator.
    return fromWide(buffer, qBound(qsizetype(0), qsizetype(length) / qsizetype(sizeof(SQLWCHAR)), qsizetype(254)));
}

QString columnTypeName(Statement &statement, SQLUSMALLINT column)
{
    return columnAttribute(statement, column, SQL_DESC_TYPE_NAME);
}

// The base table and column as the driver knows them; a driver that keeps no such record answers
// empty, and then the layer falls back on reading the statement. Access is not asked: its driver
// cannot write anyway, and its attribute calls are the least trustworthy part of it.
FieldOrigin columnOrigin(Statement &statement, SQLUSMALLINT column)
{
    FieldOrigin origin;
    if (statement.isAccess() || statement.ignoreColumnOrigins())
        return origin;
    origin.table = columnAttribute(statement, column, SQL_DESC_BASE_TABLE_NAME);
    // Without a table the other attributes are of no use, so the calls for them are spared. The
    // origin ends up with both table and column or entirely empty; the schema alone may be
    // lacking.
    if (origin.table.isEmpty())
        return origin;
    origin.column = columnAttribute(statement, column, SQL_DESC_BASE_COLUMN_NAME);
    origin.schema = columnAttribute(statement, column, SQL_DESC_SCHEMA_NAME);
    if (origin.column.isEmpty())
        origin = FieldOrigin();
    return origin;
}

} // namespace

// Fills plans in step with the returned fields: the same index means the same column in both. A
// statement that produces no result set gives two empty lists.
FieldList describeColumns(Statement &statement, const FormatOptions &format, QList<ColumnPlan> &plans)
{
    plans.clear();
    FieldList fields;
    SQLSMALLINT count = 0;
    SQLRETURN rc = odbc::api().numResultCols(statement.handle(), &count);
    statement.check(rc, false, QCoreApplication::translate("Quillon", "Impossibile leggere le colonne del risultato."));
    for (SQLUSMALLINT column = 1; column <= SQLUSMALLINT(qMax<SQLSMALLINT>(count, 0)); ++column) {
        std::vector<SQLWCHAR> name(256, 0);
        SQLSMALLINT nameLength = 0, sqlType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        rc = odbc::api().describeColW(statement.handle(), column, name.data(), SQLSMALLINT(name.size()), &nameLength,
                             &sqlType, &size, &digits, &nullable);
        // The length excludes the terminator, so 256 units hold a name of at most 255. For a name
        // of 300 the buffer grows to 301 and the column is described again.
        if (SQL_SUCCEEDED(rc) && nameLength >= SQLSMALLINT(name.size())) {
            name.assign(std::size_t(nameLength) + 1, 0);
            rc = odbc::api().describeColW(statement.handle(), column, name.data(), SQLSMALLINT(name.size()), &nameLength,
                                 &sqlType, &size, &digits, &nullable);
        }
        statement.check(rc, false, QCoreApplication::translate("Quillon", "Impossibile leggere le colonne del risultato."));
        FieldInfo field;
        field.name = fromWide(name.data(), qBound(qsizetype(0), qsizetype(nameLength), qsizetype(name.size()) - 1));
        QString typeName;
        // Only these two types need their name to be classified, so other columns are spared the
        // extra driver call.
        if (sqlType == SQL_LONGVARCHAR || sqlType == SQL_WLONGVARCHAR)
            typeName = columnTypeName(statement, column);
        field.kind = kindOfSqlType(sqlType, size, format.maxStringSize, typeName);
        field.singlePrecision = sqlType == SQL_REAL;
        // The driver's size is unsigned and may exceed an int; it is capped rather than allowed to
        // wrap to a negative number.
        if (field.kind == FieldKind::Text || field.kind == FieldKind::LongText)
            field.size = int(qMin<SQLULEN>(size, SQLULEN(std::numeric_limits<int>::max())));
        ColumnPlan plan;
        switch (field.kind) {
        case FieldKind::Float:
            // Only double-width types are fetched in binary. Decimals and SQL_REAL are taken as
            // the driver's text, as are doubles on statements that ask for text only.
            plan.form = (sqlType == SQL_DOUBLE || sqlType == SQL_FLOAT) && !statement.textOnlyDoubles() ? ValueForm::Double
                                                                                                           : ValueForm::Narrow;
            break;
        case FieldKind::Integer:
        case FieldKind::Date:
        case FieldKind::Time:
        case FieldKind::DateTime:
            plan.form = ValueForm::Narrow;
            break;
        case FieldKind::Boolean:
            plan.form = ValueForm::Bit;
            break;
        case FieldKind::Binary:
            plan.form = ValueForm::Binary;
            break;
        default:
            plan.form = statement.isAccess() ? ValueForm::Narrow : ValueForm::Wide;
            break;
        }
        field.origin = columnOrigin(statement, column);
        fields.append(field);
        plans.append(plan);
    }
    return fields;
}

namespace {

// A multiple of the UTF-16 unit, so that a wide piece still ends on a whole unit once the
// terminator is subtracted.
constexpr SQLLEN PieceBytes = 64 * 1024;

// Writes two lower-case digits per byte, high half first: the byte 0x4f becomes "4f".
void appendHex(std::string &out, const unsigned char *data, std::size_t length)
{
    static const char digits[] = "0123456789abcdef";
    for (std::size_t i = 0; i < length; ++i) {
        out.push_back(digits[data[i] >> 4]);
        out.push_back(digits[data[i] & 0x0f]);
    }
}

// MariaDB Connector/ODBC 3.1.15 reports text holding 'Ù', 'Ú' or 'Û' one character shorter than
// what it wrote: "Úx" as 2 bytes of UTF-16 where it wrote 4 and the terminator. The terminator the
// driver always writes tells: where it does not stand at the reported length, the value runs on to
// the first one after it. A value with a NUL of its own has its terminator right at the reported
// length and is taken as reported.
SQLLEN lengthUpToTerminator(const char *data, SQLLEN reported, SQLLEN room, SQLLEN terminator)
{
    const auto isTerminator = [&](SQLLEN at) {
        for (SQLLEN i = 0; i < terminator; ++i) {
            if (data[at + i] != 0)
                return false;
        }
        return true;
    };
    // A length that is not a whole number of units is taken as reported, since stepping on from it
    // would look at misaligned units.
    if (reported % terminator != 0 || isTerminator(reported))
        return reported;
    // For the "Úx" above, the search starts at 4, finds the terminator there and returns 4.
    // Stopping at room keeps the last unit tested inside the buffer; if no terminator turns up,
    // the reported length stands.
    for (SQLLEN at = reported + terminator; at <= room; at += terminator) {
        if (isTerminator(at))
            return at;
    }
    return reported;
}

} // namespace

// Leaves the value in utf8 and returns true, or returns false with utf8 empty for NULL. SQLGetData
// consumes the value as it goes, so a column is read once per row.
bool readValue(Statement &statement, SQLUSMALLINT column, ValueForm form, std::string &utf8)
{
    utf8.clear();
    if (form == ValueForm::Double) {
        double value = 0;
        SQLLEN indicator = 0;
        statement.check(odbc::api().getData(statement.handle(), column, SQL_C_DOUBLE, &value, 0, &indicator), false,
                        QCoreApplication::translate("Quillon", "Impossibile leggere un valore della colonna %1.").arg(column));
        if (indicator == SQL_NULL_DATA)
            return false;
        char text[32];
        // to_chars ignores the locale and writes the shortest text that reads back as the same
        // double, so 0.1 gives "0.1". The 32 characters are ample for that.
        const auto written = std::to_chars(text, text + sizeof text, value);
        utf8.assign(text, written.ptr);
        return true;
    }
    SQLSMALLINT cType = SQL_C_CHAR;
    SQLLEN terminator = 1;
    if (form == ValueForm::Wide) {
        cType = SQL_C_WCHAR;
        terminator = SQLLEN(sizeof(SQLWCHAR));
    } else if (form == ValueForm::Binary) {
        cType = SQL_C_BINARY;
        terminator = 0;
    }
    // Long values arrive in pieces; UTF-16 is joined before conversion so that a surrogate pair
    // split between two pieces survives.
    thread_local std::vector<char> piece(std::size_t(PieceBytes) + 8);
    std::u16string wide;
    std::string bytes;
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = odbc::api().getData(statement.handle(), column, cType, piece.data(), PieceBytes, &indicator);
        if (rc == SQL_NO_DATA)
            break;  // every piece has been read
        statement.check(rc, false, QCoreApplication::translate("Quillon", "Impossibile leggere un valore della colonna %1.").arg(column));
        if (indicator == SQL_NULL_DATA)
            return false;
        const SQLLEN room = PieceBytes - terminator;
        // On a cut value the indicator is what remained before this piece, or SQL_NO_TOTAL. Binary
        // data of 100,000 bytes gives 100,000 and then 34,464, so the first piece counts as 65,536
        // and the second ends the loop. The return code alone is not enough, because
        // SQL_SUCCESS_WITH_INFO can also carry an unrelated warning.
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (indicator == SQL_NO_TOTAL || indicator > room);
        SQLLEN got = more ? room : qBound<SQLLEN>(0, indicator, room);
        // Applied to the last piece only; an earlier piece is full, so its length is known without
        // the driver's figure.
        if (!more && terminator > 0 && statement.link()->lengthsFromTerminator)
            got = lengthUpToTerminator(piece.data(), got, room, terminator);
        if (cType == SQL_C_WCHAR)
            wide.append(reinterpret_cast<const char16_t *>(piece.data()), std::size_t(got) / sizeof(char16_t));
        else
            bytes.append(piece.data(), std::size_t(got));
        if (!more)
            break;
    }
    switch (form) {
    case ValueForm::Wide:
        utf8 = QString::fromUtf16(wide.data(), qsizetype(wide.size())).toStdString();
        break;
    case ValueForm::Binary:
        appendHex(utf8, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size());
        break;
    case ValueForm::Bit:
        // Drivers give a bit as the digit, or (MariaDB, for BIT(1)) as the raw byte.
        if (bytes == "1" || bytes == std::string(1, '\x01'))
            utf8 = "true";
        else if (bytes == "0" || bytes == std::string(1, '\0'))
            utf8 = "false";
        else
            utf8 = bytes;
        break;
    case ValueForm::Narrow:
    // Double returned near the top and stands here just to complete the switch. Narrow bytes pass
    // through unconverted, so they are taken to be UTF-8 already.
    case ValueForm::Double:
        utf8 = std::move(bytes);
        break;
    }
    return true;
}

// Owns the statement. If describing the columns throws, the handle is released along with the
// half-built cursor.
OdbcCursor::OdbcCursor(std::unique_ptr<Statement> statement) : m_statement(std::move(statement))
{
    describe();
}

// Runs for the first result and again after each move to a next one, discarding what was known
// about the result that follows.
void OdbcCursor::describe()
{
    m_next = Next::Unknown;
    m_nextError.reset();
    m_fields = describeColumns(*m_statement, m_statement->link()->format, m_plans);
    // A result without columns, such as that of an UPDATE, has no rows to fetch, so fetch()
    // returns 0 for it without calling the driver.
    m_exhausted = m_fields.isEmpty();
    m_rowsAffected = -1;
    if (m_fields.isEmpty()) {
        // The count stays -1 when the driver cannot tell, which keeps "unknown" apart from "no
        // rows affected".
        SQLLEN count = -1;
        if (SQL_SUCCEEDED(odbc::api().rowCount(m_statement->handle(), &count)))
            m_rowsAffected = count;
    }
}

// Adds up to maxRows rows and returns how many were added; fewer than asked for means the result
// has ended.
int OdbcCursor::fetch(RowStore &store, int maxRows)
{
    if (m_exhausted || maxRows <= 0)
        return 0;
    m_statement->ensureUsable();
    // Each batch is a run of its own. Between batches no handle is registered, so a cancel
    // arriving then does nothing.
    Statement::Running running(*m_statement);
    int rows = 0;
    while (rows < maxRows) {
        const SQLRETURN rc = odbc::api().fetch(m_statement->handle());
        if (rc == SQL_NO_DATA) {
            // lookAhead() moves the statement on to the next result. This flag stops a later
            // fetch() from reading that result's rows with the present column plans.
            m_exhausted = true;
            lookAhead();
            break;
        }
        m_statement->check(rc, running.cancelled(), QCoreApplication::translate("Quillon", "Impossibile leggere le righe del risultato."));
        store.beginRow();
        for (qsizetype column = 0; column < m_plans.size(); ++column) {
            if (readValue(*m_statement, SQLUSMALLINT(column + 1), m_plans.at(column).form, m_value))
                store.addUtf8(m_value);
            else
                store.addNull();
        }
        store.endRow();
        ++rows;
        // Some drivers end a cancelled fetch as if the rows had simply run out.
        if (running.cancelled())
            throw DbError(DbError::Kind::Cancelled, operationAbortedText(), QStringLiteral("HY008"));
    }
    // Covers a cancel that arrived during the last fetch or the look-ahead; otherwise a result cut
    // short would pass for a complete one.
    if (m_exhausted && running.cancelled())
        throw DbError(DbError::Kind::Cancelled, operationAbortedText(), QStringLiteral("HY008"));
    return rows;
}

// Called within fetch()'s run, so this step can be cancelled too. A failure is stored instead of
// thrown, so that the rows just read still reach the caller; nextResult() reports it.
void OdbcCursor::lookAhead()
{
    const SQLRETURN rc = odbc::api().moreResults(m_statement->handle());
    if (rc == SQL_NO_DATA) {
        m_next = Next::None;
    } else if (SQL_SUCCEEDED(rc)) {
        m_next = Next::Result;
    } else {
        m_next = Next::Failed;
        m_nextError = m_statement->error(DbError::Kind::Statement, QCoreApplication::translate("Quillon", "Impossibile passare al risultato successivo."));
    }
}

bool OdbcCursor::nextResult()
{
    m_statement->ensureUsable();
    // Taken and reset at once, so that a stored failure is thrown a single time and a further call
    // asks the driver afresh.
    const Next known = m_next;
    m_next = Next::Unknown;
    SQLRETURN rc = SQL_SUCCESS;
    bool cancelled = false;
    if (known == Next::Failed)
        throw *m_nextError;
    // When the look-ahead found a result, the statement already stands on it and rc stays
    // SQL_SUCCESS; another SQLMoreResults would skip that result. The driver is asked here only
    // when the present result was not read to its end or had no columns.
    if (known == Next::None) {
        rc = SQL_NO_DATA;
    } else if (known == Next::Unknown) {
        Statement::Running running(*m_statement);
        rc = odbc::api().moreResults(m_statement->handle());
        cancelled = running.cancelled();
    }
    if (rc == SQL_NO_DATA) {
        m_fields.clear();
        m_plans.clear();
        m_exhausted = true;
        // Remembered so that further calls return false without going back to the driver.
        m_next = Next::None;
        return false;
    }
    m_statement->check(rc, cancelled, QCoreApplication::translate("Quillon", "Impossibile passare al risultato successivo."));
    describe();
    return true;
}

} // namespace dal::odbc
