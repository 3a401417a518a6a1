/*
 * Drives the Firebird client API: it turns status vectors into DbError, tracks running calls so
 * that another thread can cancel them, and wraps transaction and statement handles. A statement is
 * prepared, bound if it has parameters, executed and then fetched row by row; prepare() lays out
 * one row buffer, which each fetch refills and appendRow() converts to text. Blobs travel
 * separately, written before the execution and read while a row is converted, both in the
 * transaction passed in. Once the shared attachment's db handle is zero, the closing paths skip
 * their client calls.
 */
#include "dal/backends/firebird/firebirdstatement.h"

#include "dal/backends/firebird/firebirdlibrary.h"
#include "dal/backends/firebird/firebirdtypes.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace dal::firebird {

namespace {

constexpr int CharsetNone = 0;
constexpr int CharsetOctets = 1;
constexpr int CharsetUtf8 = 4;
constexpr short TextBlob = 1;
// Room for the text of a type this client does not know, which the engine converts for us.
constexpr short ForeignTypeLength = 512;
constexpr int MaxWireTextBytes = 32767;

int bytesPerCharacter(int charset)
{
    switch (charset) {
    case 3: return 3;   // UNICODE_FSS
    case 4: return 4;   // UTF8
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;  // double-byte Asian sets
    case 69: return 4;  // GB18030
    default: return 1;
    }
}

XSQLDA *sqlda(std::vector<char> &area) { return reinterpret_cast<XSQLDA *>(area.data()); }

// The zeroed bytes hold an XSQLDA together with its array of sqlvar entries. There is room for at
// least one entry even when nothing is to be described, and sqln tells the client how many fit.
// Earlier pointers into the area are invalid after this, since assign() may reallocate.
void allocateSqlda(std::vector<char> &area, int columns)
{
    area.assign(XSQLDA_LENGTH(std::max(columns, 1)), 0);
    XSQLDA *da = sqlda(area);
    da->version = SQLDA_VERSION1;
    da->sqln = short(std::max(columns, 1));
}

// Codes that mean the connection itself is gone; statusError() reports them as Connection errors
// whatever kind its caller passed.
bool isLostLink(ISC_STATUS code)
{
    switch (code) {
    case isc_network_error: case isc_net_read_err: case isc_net_write_err: case isc_lost_db_connection:
    case isc_conn_lost: case isc_att_shutdown: case isc_shutdown: case isc_bad_db_handle:
    case isc_net_server_shutdown:
        return true;
    default:
        return false;
    }
}

} // namespace

DbError statusError(const ISC_STATUS *status, DbError::Kind kind)
{
    const ISC_STATUS code = status[1];
    const QString nativeCode = QString::number(code);
    if (code == isc_cancelled)
        return DbError(DbError::Kind::Cancelled, operationAbortedText(), nativeCode);
    QStringList lines;
    const ISC_STATUS *cursor = status;
    char buffer[1024];
    // Each call writes one message and moves the cursor on, returning 0 at the end, so an error
    // with two messages reads "first - second".
    while (api().interpret(buffer, sizeof buffer, &cursor) > 0)
        lines.append(QString::fromUtf8(buffer));
    if (lines.isEmpty())
        lines.append(QStringLiteral("Firebird error %1").arg(code));
    if (isLostLink(code))
        kind = DbError::Kind::Connection;
    return DbError(kind, lines.join(QStringLiteral(" - ")), nativeCode);
}

void raise(const ISC_STATUS *status, DbError::Kind kind) { throw statusError(status, kind); }

void CancelLine::attach(isc_db_handle db)
{
    std::lock_guard guard(m_mutex);
    m_db = db;
}

void CancelLine::detach()
{
    // The handle stays valid until an abort under way has returned.
    std::unique_lock lock(m_mutex);
    m_abortDone.wait(lock, [this] { return !m_aborting; });
    m_db = 0;
}

// Numbers the call and marks it as waiting, so that a cancel can name exactly the call it hit.
// Calls must not overlap on one line: the end of an inner one would clear the flag for the outer
// one too.
CancelLine::Call::Call(std::shared_ptr<CancelLine> line) : m_line(std::move(line))
{
    std::lock_guard guard(m_line->m_mutex);
    ++m_line->m_calls;
    m_line->m_waiting = true;
}

CancelLine::Call::~Call()
{
    std::lock_guard guard(m_line->m_mutex);
    m_line->m_waiting = false;
}

// Asks the engine to stop the running call and returns that call's number, or 0 if none was
// waiting. The number is meant for abortIfStillWaiting(): if 7 was returned and call 8 has begun
// since, m_calls no longer matches and no abort is sent.
quint64 CancelLine::raise()
{
    isc_db_handle db = 0;
    quint64 call = 0;
    {
        std::lock_guard guard(m_mutex);
        db = m_db;
        call = m_waiting ? m_calls : 0;
    }
    if (!db)
        return 0;
    // With nothing running the engine answers "nothing to cancel", which is ignored. The handle
    // cannot go meanwhile: the connection's cancel lock keeps the worker from closing it.
    ISC_STATUS_ARRAY status;
    api().cancelOperation(status, &db, fb_cancel_raise);
    return call;
}

// The harder step after raise(): fb_cancel_abort breaks the connection itself, so it is sent only
// if the very same call is still waiting and no other abort is under way.
void CancelLine::abortIfStillWaiting(quint64 call)
{
    isc_db_handle db = 0;
    {
        std::lock_guard guard(m_mutex);
        if (!m_db || !m_waiting || m_calls != call || m_aborting)
            return;
        db = m_db;
        // Set under the same lock that read m_db: detach() either sees the flag and waits, or has
        // already cleared the handle and nothing is sent.
        m_aborting = true;
    }
    // Outside the lock: a press of Cancel meanwhile must never wait for it.
    ISC_STATUS_ARRAY status;
    api().cancelOperation(status, &db, fb_cancel_abort);
    {
        std::lock_guard guard(m_mutex);
        m_aborting = false;
    }
    m_abortDone.notify_all();
}

Transaction::Transaction(std::shared_ptr<Attachment> attachment, bool readOnly)
    : m_attachment(std::move(attachment))
{
    // Read committed with record versions: a reader never waits for a writer. A writer that meets a
    // lock fails at once rather than freezing the statement until someone else commits.
    const char tpb[] = {isc_tpb_version3, char(readOnly ? isc_tpb_read : isc_tpb_write), isc_tpb_read_committed,
                        isc_tpb_rec_version, isc_tpb_nowait};
    ISC_STATUS_ARRAY status;
    api().startTransaction(status, &m_handle, 1, &m_attachment->db, short(sizeof tpb), tpb);
    check(status);
    // Reached only when the start succeeded, so a transaction that failed to start is never
    // registered.
    m_attachment->transactions.insert(this);
}

// Takes over a transaction that is already running; from here this object ends it, by a rollback
// if nothing commits it first.
Transaction::Transaction(std::shared_ptr<Attachment> attachment, isc_tr_handle started)
    : m_attachment(std::move(attachment)), m_handle(started)
{
    m_attachment->transactions.insert(this);
}

// Leaving scope without a commit, through an exception for instance, undoes the work. After a
// successful commit the handle is 0 and the rollback does nothing.
Transaction::~Transaction()
{
    rollback();
    m_attachment->transactions.erase(this);
}

// On failure the handle stays set, so the caller can still roll back, as FirebirdCursor does.
// Without a handle or a connection the call returns quietly.
void Transaction::commit()
{
    if (!m_handle || !m_attachment->db)
        return;
    ISC_STATUS_ARRAY status;
    api().commitTransaction(status, &m_handle);
    check(status);
    m_handle = 0;
}

// Ignores the engine's answer and forgets the handle either way, so that it can run in destructors
// and error handlers.
void Transaction::rollback() noexcept
{
    if (!m_handle)
        return;
    if (m_attachment->db) {
        ISC_STATUS_ARRAY status;
        api().rollbackTransaction(status, &m_handle);
    }
    m_handle = 0;
}

// Asks for the transaction's id just to learn whether the handle still names a live one. Any
// failure clears the handle, after which commit() and rollback() do nothing.
void Transaction::refresh()
{
    if (!m_handle)
        return;
    const char items[] = {isc_info_tra_id};
    char reply[32];
    ISC_STATUS_ARRAY status;
    api().transactionInfo(status, &m_handle, short(sizeof items), items, short(sizeof reply), reply);
    if (failed(status))
        m_handle = 0;
}

Statement::Statement(std::shared_ptr<Attachment> attachment) : m_attachment(std::move(attachment))
{
    ISC_STATUS_ARRAY status;
    api().dsqlAllocateStatement(status, &m_attachment->db, &m_handle);
    check(status);
}

Statement::~Statement()
{
    if (m_handle && m_attachment->db) {
        ISC_STATUS_ARRAY status;
        api().dsqlFreeStatement(status, &m_handle, DSQL_drop);
    }
}

void Statement::prepare(Transaction &transaction, const QString &sql)
{
    const QByteArray text = sql.toUtf8();
    // A length of zero makes the client read up to the terminating NUL, which lifts the 64 KiB limit
    // of the length argument; QByteArray always ends in one.
    const auto length = text.size() <= 0xffff && !text.contains('\0') ? static_cast<unsigned short>(text.size()) : 0;
    // With room for 16 columns the prepare call itself can describe a result of up to that width;
    // describeOutput() asks again for a wider one.
    allocateSqlda(m_outArea, 16);
    ISC_STATUS_ARRAY status;
    api().dsqlPrepare(status, transaction.handle(), &m_handle, length, text.constData(), SQL_DIALECT_V6, sqlda(m_outArea));
    check(status);

    const char items[] = {isc_info_sql_stmt_type};
    char reply[16];
    api().dsqlSqlInfo(status, &m_handle, short(sizeof items), items, short(sizeof reply), reply);
    check(status);
    // The reply is an item byte, a two-byte length and then the value, hence the offsets 1 and 3.
    if (reply[0] == isc_info_sql_stmt_type) {
        const short len = short(api().vaxInteger(reply + 1, 2));
        m_type = int(api().vaxInteger(reply + 3, len));
    }
    describeOutput();
}

// Works in two passes: the first settles types and offsets, the second sets the pointers, because
// the buffer's address is fixed only once its total size is known. Neither m_rowBuffer nor m_nulls
// may be resized afterwards, since the sqlvar entries point into them.
void Statement::describeOutput()
{
    XSQLDA *da = sqlda(m_outArea);
    // sqld is the number of columns, sqln the number that fit. With 20 columns and room for 16,
    // the area is rebuilt and described a second time.
    if (da->sqld > da->sqln) {
        allocateSqlda(m_outArea, da->sqld);
        da = sqlda(m_outArea);
        ISC_STATUS_ARRAY status;
        api().dsqlDescribe(status, &m_handle, SQL_DIALECT_V6, da);
        check(status);
    }
    const int count = da->sqld;
    m_columns.assign(std::size_t(count), {});
    m_nulls.assign(std::size_t(count), 0);
    std::vector<std::size_t> offsets(static_cast<std::size_t>(count));
    std::size_t total = 0;
    for (int i = 0; i < count; ++i) {
        XSQLVAR &var = da->sqlvar[i];
        Column &column = m_columns[std::size_t(i)];
        short type = short(var.sqltype & ~1);
        switch (type) {
        case SQL_TEXT: case SQL_VARYING: case SQL_SHORT: case SQL_LONG: case SQL_INT64: case SQL_FLOAT:
        case SQL_DOUBLE: case SQL_D_FLOAT: case SQL_TIMESTAMP: case SQL_TYPE_DATE: case SQL_TYPE_TIME:
        case SQL_BLOB: case SQL_ARRAY: case SQL_QUAD: case SQL_BOOLEAN:
            break;
        default:
            // A newer server's type: let the engine hand it over as text.
            type = SQL_VARYING;
            var.sqllen = ForeignTypeLength;
            var.sqlscale = 0;
            var.sqlsubtype = CharsetUtf8;
            break;
        }
        var.sqltype = short(type | 1);  // always ask for the null indicator
        column.type = type;
        column.scale = var.sqlscale;
        column.subtype = var.sqlsubtype;
        // For text, the low byte of the subtype is the charset id and the high byte the collation.
        column.charset = (type == SQL_TEXT || type == SQL_VARYING) ? (var.sqlsubtype & 0xff) : 0;
        column.length = var.sqllen;
        const std::size_t bytes = std::size_t(var.sqllen) + (type == SQL_VARYING ? 2 : 0);
        // Rounds each start up to a multiple of 8. A SMALLINT at 0 ends at 2, so a VARCHAR of 40
        // bytes starts at 8 and, with its two-byte length prefix, ends at 50; the next column
        // starts at 56.
        total = (total + 7) & ~std::size_t(7);
        offsets[std::size_t(i)] = total;
        total += bytes;
    }
    m_rowBuffer.assign(total + 8, 0);
    for (int i = 0; i < count; ++i) {
        da->sqlvar[i].sqldata = m_rowBuffer.data() + offsets[std::size_t(i)];
        da->sqlvar[i].sqlind = &m_nulls[std::size_t(i)];
    }
}

FieldList Statement::fields(const FormatOptions &format) const
{
    FieldList result;
    const XSQLDA *da = reinterpret_cast<const XSQLDA *>(m_outArea.data());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const XSQLVAR &var = da->sqlvar[i];
        const Column &column = m_columns[i];
        FieldInfo field;
        field.name = QString::fromUtf8(var.aliasname, var.aliasname_length);
        switch (column.type) {
        case SQL_SHORT: case SQL_LONG: case SQL_INT64:
            // A negative scale marks a decimal number stored as an integer: 12345 at scale -2
            // stands for 123.45.
            field.kind = column.scale < 0 ? FieldKind::Float : FieldKind::Integer;
            break;
        case SQL_FLOAT: case SQL_DOUBLE: case SQL_D_FLOAT:
            field.kind = FieldKind::Float;
            break;
        case SQL_TEXT: case SQL_VARYING:
            if (column.charset == CharsetOctets) {
                field.kind = FieldKind::Binary;
                field.size = column.length;
            } else {
                // The engine describes lengths in bytes: a VARCHAR(100) in UTF8 comes as 400 and
                // gets the size 100.
                field.size = column.length / bytesPerCharacter(column.charset);
                field.kind = field.size > format.maxStringSize ? FieldKind::LongText : FieldKind::Text;
                field.padded = column.type == SQL_TEXT;
            }
            break;
        case SQL_BLOB:
            field.kind = column.subtype == TextBlob ? FieldKind::LongText : FieldKind::Binary;
            break;
        case SQL_TYPE_DATE: field.kind = FieldKind::Date; break;
        case SQL_TYPE_TIME: field.kind = FieldKind::Time; break;
        case SQL_TIMESTAMP: field.kind = FieldKind::DateTime; break;
        case SQL_BOOLEAN: field.kind = FieldKind::Boolean; break;
        default: field.kind = FieldKind::Other; break;
        }
        // The relation is the table (or view) behind any alias, sqlname its column; an expression
        // has no relation. Firebird has no schemas.
        field.origin.reported = true;
        if (var.relname_length > 0) {
            field.origin.table = QString::fromUtf8(var.relname, var.relname_length);
            field.origin.column = QString::fromUtf8(var.sqlname, var.sqlname_length);
        }
        result.append(field);
    }
    return result;
}

// Picks the text columns whose described length leaves no room for one more character within 32767
// bytes. In UTF8 the test is length > 32763, so 8191 characters (32764 bytes) are caught and 8190
// (32760 bytes) are not. One-byte charsets are left out, and so are expressions, which have no
// table to look up.
std::vector<Statement::Origin> Statement::cappedTextColumns() const
{
    std::vector<Origin> capped;
    const XSQLDA *da = reinterpret_cast<const XSQLDA *>(m_outArea.data());
    for (std::size_t i = 0; i < m_columns.size(); ++i) {
        const Column &column = m_columns[i];
        const XSQLVAR &var = da->sqlvar[i];
        const int perChar = bytesPerCharacter(column.charset);
        if ((column.type == SQL_TEXT || column.type == SQL_VARYING) && perChar > 1
            && column.length > MaxWireTextBytes - perChar && var.relname_length > 0) {
            capped.push_back({int(i), QString::fromUtf8(var.relname, var.relname_length),
                              QString::fromUtf8(var.sqlname, var.sqlname_length)});
        }
    }
    return capped;
}

namespace {

// A value's bytes as the client takes them, and their type; text goes as UTF-8 (subtype: its charset).
short encodeValue(const QVariant &value, std::string &data, short &subtype)
{
    // Types not listed, unsigned 64-bit integers among them, go as text for the engine to convert,
    // so that no large value is forced into a signed 64-bit number.
    switch (value.typeId()) {
    case QMetaType::Bool:
        data.assign(1, value.toBool() ? 1 : 0);
        return SQL_BOOLEAN;
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::Short:
    case QMetaType::UShort: case QMetaType::Long: case QMetaType::Char: case QMetaType::SChar:
    case QMetaType::UChar: {
        const ISC_INT64 number = value.toLongLong();
        data.assign(reinterpret_cast<const char *>(&number), sizeof number);
        return SQL_INT64;
    }
    case QMetaType::Double: case QMetaType::Float: {
        const double number = value.toDouble();
        data.assign(reinterpret_cast<const char *>(&number), sizeof number);
        return SQL_DOUBLE;
    }
    case QMetaType::QByteArray:
        data = value.toByteArray().toStdString();
        subtype = CharsetOctets;
        return SQL_TEXT;
    case QMetaType::QDate:
        data = value.toDate().toString(Qt::ISODate).toStdString();
        return SQL_TEXT;
    case QMetaType::QTime:
        data = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toStdString();
        return SQL_TEXT;
    case QMetaType::QDateTime:
        data = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toStdString();
        return SQL_TEXT;
    default:
        data = value.toString().toStdString();
        subtype = CharsetUtf8;
        return SQL_TEXT;
    }
}

// A value of the client's buffer, which need not be aligned for its type.
template <typename T>
T valueAt(const char *data)
{
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// Numbers, dates, times and booleans as the text the grid and the exports show.
void formatScalar(std::string &cell, short type, short scale, const char *data)
{
    switch (type) {
    case SQL_SHORT: appendScaled(cell, valueAt<ISC_SHORT>(data), scale); break;
    case SQL_LONG: appendScaled(cell, valueAt<ISC_LONG>(data), scale); break;
    case SQL_INT64: appendScaled(cell, valueAt<ISC_INT64>(data), scale); break;
    case SQL_FLOAT: appendFloat(cell, valueAt<float>(data)); break;
    case SQL_DOUBLE: case SQL_D_FLOAT: appendDouble(cell, valueAt<double>(data)); break;
    case SQL_TYPE_DATE: appendDate(cell, valueAt<ISC_DATE>(data)); break;
    case SQL_TYPE_TIME: appendTime(cell, valueAt<ISC_TIME>(data)); break;
    case SQL_TIMESTAMP: {
        const auto v = valueAt<ISC_TIMESTAMP>(data);
        appendDate(cell, v.timestamp_date);
        cell.push_back(' ');
        appendTime(cell, v.timestamp_time);
        break;
    }
    case SQL_BOOLEAN: cell = *data ? "true" : "false"; break;
    default:
        // Arrays are read only through their slices; the grid shows that one is there.
        cell = "[array]";
        break;
    }
}

} // namespace

// Call it after prepare() and before execute(), with the transaction the execution will use,
// because blob parameters are written in it. The described types are overwritten with those of the
// values, and the engine converts them to what it needs.
void Statement::bind(const QList<QVariant> &values, Transaction &transaction)
{
    allocateSqlda(m_inArea, int(values.size()));
    ISC_STATUS_ARRAY status;
    api().dsqlDescribeBind(status, &m_handle, SQL_DIALECT_V6, sqlda(m_inArea));
    check(status);
    XSQLDA *da = sqlda(m_inArea);
    // Checked before any entry is touched: only values.size() entries were allocated, while sqld
    // counts the markers in the statement.
    if (da->sqld != values.size())
        throw DbError(DbError::Kind::Usage, QStringLiteral("The statement has %1 parameter markers but %2 values were given.")
                                                .arg(da->sqld)
                                                .arg(values.size()));
    // Sized once, before the loop: sqldata and sqlind point into these vectors until execute() has
    // run, so growing them later would leave those pointers dangling.
    m_inValues.assign(std::size_t(values.size()), {});
    m_inNulls.assign(std::size_t(values.size()), 0);
    for (int i = 0; i < da->sqld; ++i) {
        XSQLVAR &var = da->sqlvar[i];
        const QVariant &value = values.at(i);
        std::string &data = m_inValues[std::size_t(i)];
        if ((var.sqltype & ~1) == SQL_BLOB && !value.isNull()) {
            // A blob marker takes the blob written first: text of any length, bytes as they are.
            const QByteArray bytes =
                value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toUtf8();
            const ISC_QUAD id = writeBlob(bytes, transaction);
            data.assign(reinterpret_cast<const char *>(&id), sizeof id);
            var.sqltype = SQL_BLOB | 1;
            var.sqllen = short(sizeof id);
            var.sqldata = data.data();
            var.sqlind = &m_inNulls[std::size_t(i)];
            continue;
        }
        // Numbers are sent unscaled, whatever scale the marker was described with, and the subtype
        // is cleared so that a charset is there only if encodeValue() sets one.
        var.sqlscale = 0;
        var.sqlsubtype = 0;
        var.sqlind = &m_inNulls[std::size_t(i)];
        if (value.isNull()) {
            // The client still wants a data address for a NULL; the indicator decides.
            m_inNulls[std::size_t(i)] = -1;
            data.assign(1, ' ');
            var.sqltype = SQL_TEXT | 1;
            var.sqllen = 1;
            var.sqldata = data.data();
            continue;
        }
        const short type = encodeValue(value, data, var.sqlsubtype);
        // sqllen is a signed short. Values for blob markers took the branch above and do not have
        // this limit.
        if (type == SQL_TEXT && data.size() > 0x7fff)
            throw DbError(DbError::Kind::Usage, QStringLiteral("Parameter %1 is longer than 32767 bytes.").arg(i + 1));
        var.sqltype = short(type | 1);
        var.sqllen = short(data.size());
        var.sqldata = data.data();
    }
}

// Runs the prepared statement with the bound values, or with none if bind() was not called. After
// a select the rows come through fetch(); after a procedure call or a RETURNING clause the row is
// already in the buffer, so appendRow() can follow directly, while fetch() returns false.
void Statement::execute(Transaction &transaction)
{
    ISC_STATUS_ARRAY status;
    const XSQLDA *in = m_inArea.empty() ? nullptr : sqlda(m_inArea);
    if (isCursor() || m_columns.empty()) {
        api().dsqlExecute(status, transaction.handle(), &m_handle, SQL_DIALECT_V6, in);
        check(status);
        m_cursorOpen = isCursor();
    } else {
        // EXECUTE PROCEDURE and INSERT ... RETURNING give their one row with the execution itself.
        api().dsqlExecute2(status, transaction.handle(), &m_handle, SQL_DIALECT_V6, in, sqlda(m_outArea));
        check(status);
    }
}

bool Statement::fetch()
{
    if (!m_cursorOpen)
        return false;
    ISC_STATUS_ARRAY status;
    const ISC_STATUS result = api().dsqlFetch(status, &m_handle, SQL_DIALECT_V6, sqlda(m_outArea));
    // 100 is the client's code for the end of the rows, not an error. Closing here makes later
    // calls return false without asking the engine.
    if (result == 100) {
        closeCursor();
        return false;
    }
    check(status);
    return true;
}

// DSQL_close ends only the cursor; the prepared statement lives on until the destructor drops it.
// The flag is cleared first, so a second call does nothing.
void Statement::closeCursor() noexcept
{
    if (!m_cursorOpen)
        return;
    m_cursorOpen = false;
    if (m_attachment->db) {
        ISC_STATUS_ARRAY status;
        api().dsqlFreeStatement(status, &m_handle, DSQL_close);
    }
}

// Converts the row now in the buffer, so it has to run before the next fetch() overwrites it.
void Statement::appendRow(RowStore &store, Transaction &transaction)
{
    store.beginRow();
    for (int i = 0; i < int(m_columns.size()); ++i)
        appendValue(store, i, transaction);
    store.endRow();
}

void Statement::appendValue(RowStore &store, int index, Transaction &transaction)
{
    if (m_nulls[std::size_t(index)] < 0) {
        store.addNull();
        return;
    }
    const Column &column = m_columns[std::size_t(index)];
    const char *data = sqlda(m_outArea)->sqlvar[index].sqldata;
    m_cell.clear();
    if (column.type == SQL_TEXT || column.type == SQL_VARYING) {
        std::string_view value(data, std::size_t(column.length));
        // A VARYING value starts with its two-byte length in host byte order; what lies beyond
        // that length may be left over from an earlier row.
        if (column.type == SQL_VARYING) {
            unsigned short length = 0;
            std::memcpy(&length, data, sizeof length);
            value = std::string_view(data + 2, length);
        } else if (column.charset != CharsetOctets && bytesPerCharacter(column.charset) > 1) {
            // A CHAR fills its whole byte length with blanks. CHAR(5) in UTF8 takes 20 bytes, so
            // "abc" arrives with 17 blanks, and the limit of 5 characters keeps two of them.
            value = firstCharacters(value, column.length / bytesPerCharacter(column.charset));
        }
        if (column.charset != CharsetOctets) {
            store.addUtf8(value.data(), qsizetype(value.size()));
            return;
        }
        appendHex(m_cell, value);
    } else if (column.type == SQL_BLOB) {
        // The row carries only the blob's id; the content takes further client calls in the same
        // transaction.
        ISC_QUAD id;
        std::memcpy(&id, data, sizeof id);
        if (column.subtype == TextBlob) {
            readBlob(id, transaction, m_cell);
        } else {
            m_raw.clear();
            readBlob(id, transaction, m_raw);
            appendHex(m_cell, m_raw);
        }
    } else {
        formatScalar(m_cell, column.type, column.scale, data);
    }
    store.addUtf8(m_cell.data(), qsizetype(m_cell.size()));
}

void Statement::readBlob(const ISC_QUAD &id, Transaction &transaction, std::string &out)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD blobId = id;
    api().openBlob2(status, &m_attachment->db, transaction.handle(), &blob, &blobId, 0, nullptr);
    check(status);
    char segment[32768];
    for (;;) {
        unsigned short got = 0;
        api().getSegment(status, &blob, &got, sizeof segment, segment);
        // isc_segment means that the buffer was full before the segment ended: the bytes are good,
        // and the next call brings the rest.
        if (!failed(status) || status[1] == isc_segment) {
            out.append(segment, got);
            continue;
        }
        if (status[1] == isc_segstr_eof)
            break;
        const DbError error = statusError(status);
        ISC_STATUS_ARRAY ignored;
        api().closeBlob(ignored, &blob);
        throw error;
    }
    api().closeBlob(status, &blob);
}

// The returned id is what bind() puts into the parameter. An empty array writes no segment and
// gives an empty blob, not a NULL.
ISC_QUAD Statement::writeBlob(const QByteArray &bytes, Transaction &transaction)
{
    ISC_STATUS_ARRAY status;
    isc_blob_handle blob = 0;
    ISC_QUAD id{};
    api().createBlob2(status, &m_attachment->db, transaction.handle(), &blob, &id, 0, nullptr);
    check(status);
    constexpr qsizetype Segment = 32768;
    for (qsizetype at = 0; at < bytes.size(); at += Segment) {
        // The segment length is an unsigned short, so the data goes out in pieces of at most 32768
        // bytes: 70000 bytes become 32768, 32768 and 4464.
        const auto length = static_cast<unsigned short>(std::min(Segment, bytes.size() - at));
        api().putSegment(status, &blob, length, bytes.constData() + at);
        if (failed(status)) {
            const DbError error = statusError(status);
            ISC_STATUS_ARRAY ignored;
            // Cancelling discards the half-written blob, where closing would keep it.
            api().cancelBlob(ignored, &blob);
            throw error;
        }
    }
    api().closeBlob(status, &blob);
    check(status);
    return id;
}

qint64 Statement::rowsAffected()
{
    const char items[] = {isc_info_sql_records};
    char reply[128];
    ISC_STATUS_ARRAY status;
    api().dsqlSqlInfo(status, &m_handle, short(sizeof items), items, short(sizeof reply), reply);
    check(status);
    // DDL reports no counts at all: it changed no rows.
    if (reply[0] != isc_info_sql_records)
        return 0;
    qint64 total = 0;
    // Skips the outer item byte and its two-byte length. What follows is a run of entries, each an
    // item byte, a two-byte length and a count, up to isc_info_end.
    const char *at = reply + 3;
    const char *end = reply + sizeof reply;
    while (at < end && *at != isc_info_end) {
        const char item = *at++;
        const short len = short(api().vaxInteger(at, 2));
        at += 2;
        const qint64 count = api().vaxInteger(at, len);
        at += len;
        // Counts of rows merely selected are passed over: an entry of 5 selected and one of 3
        // updated give 3.
        if (item == isc_info_req_insert_count || item == isc_info_req_update_count || item == isc_info_req_delete_count)
            total += count;
    }
    return total;
}

} // namespace dal::firebird
