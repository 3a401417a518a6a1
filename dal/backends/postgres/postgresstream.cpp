/*
 * Reads the results of a query already sent on the session's connection and hands them out one
 * step per call of next(). A set of rows gives SetStart, its Rows and SetEnd; a statement without
 * rows gives Command; End comes when libpq has no more results. The current PGresult and row index
 * are kept between calls, and describe() must run before appendRow(), which relies on its
 * conversions. Error paths read off what remains before throwing, because libpq accepts no new
 * query until getResult has returned null.
 */
#include "dal/backends/postgres/postgresstream.h"

#include <QCoreApplication>
#include <cstdlib>

namespace dal::pg {

namespace {

// A server set to bytea_output = 'escape' sends printable bytes as themselves, a backslash doubled
// and any other byte as a backslash and three octal digits.
std::string escapedByteaAsHex(const char *value, int length)
{
    static constexpr char digits[] = "0123456789abcdef";
    const auto isOctal = [](char c) { return c >= '0' && c <= '7'; };
    std::string hex;
    // Two digits per input character is the upper bound, since an escape sequence shrinks to one
    // byte.
    hex.reserve(std::size_t(length) * 2);
    for (int i = 0; i < length;) {
        unsigned char byte = static_cast<unsigned char>(value[i]);
        // For a doubled backslash, byte already holds the backslash, so only the index moves, past
        // both characters.
        if (value[i] == '\\' && i + 1 < length && value[i + 1] == '\\') {
            i += 2;
        } else if (value[i] == '\\' && i + 3 < length && isOctal(value[i + 1]) && isOctal(value[i + 2])
                   && isOctal(value[i + 3])) {
            // The digits weigh 64, 8 and 1: \101 gives 64 + 0 + 1 = 65, written as "41".
            byte = static_cast<unsigned char>(((value[i + 1] - '0') << 6) | ((value[i + 2] - '0') << 3)
                                              | (value[i + 3] - '0'));
            i += 4;
        } else {
            ++i;
        }
        hex.push_back(digits[byte >> 4]);
        hex.push_back(digits[byte & 0x0f]);
    }
    return hex;
}

} // namespace

PostgresStream::~PostgresStream()
{
    if (m_result)
        m_session.api->clear(m_result);
}

void PostgresStream::dropConnection()
{
    if (m_result)
        m_session.api->clear(m_result);
    // Nulled so that the destructor does not clear the same result again.
    m_result = nullptr;
}

void PostgresStream::describe(const PGresult *result)
{
    const pg::Api &pq = *m_session.api;
    const int count = pq.nfields(result);
    m_columns.clear();
    m_conversions.clear();
    m_columns.reserve(count);
    m_conversions.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const ColumnType type = columnType(pq.ftype(result, i), pq.fmod(result, i), m_session.maxStringSize);
        FieldInfo column{QString::fromUtf8(pq.fname(result, i)), type.kind, type.size};
        // The row description carries the table's oid and the column's number, 0 for an
        // expression; turning them into names needs the catalogue, left for when it is wanted.
        column.origin.reported = true;
        column.origin.tableOid = pq.ftable(result, i);
        column.origin.columnNumber = column.origin.tableOid != 0 ? pq.ftablecol(result, i) : 0;
        m_columns.append(column);
        m_conversions.push_back(type.conversion);
    }
}

void PostgresStream::appendRow(RowStore &store)
{
    const pg::Api &pq = *m_session.api;
    const int columns = int(m_conversions.size());
    store.beginRow();
    for (int c = 0; c < columns; ++c) {
        if (pq.getisnull(m_result, m_row, c)) {
            store.addNull();
            continue;
        }
        const char *value = pq.getvalue(m_result, m_row, c);
        const int length = pq.getlength(m_result, m_row, c);
        switch (m_conversions[std::size_t(c)]) {
        case Conversion::None:
            store.addUtf8(value, length);
            break;
        case Conversion::Boolean:
            store.addUtf8(value[0] == 't' ? std::string_view("true") : std::string_view("false"));
            break;
        case Conversion::Bytea:
            // Hex output starts with \x, which escape output cannot, as it doubles a literal
            // backslash. Dropping the prefix leaves bare hex digits under either server setting.
            if (length >= 2 && value[0] == '\\' && value[1] == 'x')
                store.addUtf8(value + 2, length - 2);
            else
                store.addUtf8(escapedByteaAsHex(value, length));
            break;
        }
    }
    store.endRow();
}

void PostgresStream::skipCopyOut()
{
    const pg::Api &pq = *m_session.api;
    char *buffer = nullptr;
    // The last argument 0 makes the call wait for data. Zero or below ends the loop, both at the
    // end of the copy and on an error, and each row's buffer is ours to free.
    while (pq.getCopyData(m_session.conn, &buffer, 0) > 0) {
        pq.freemem(buffer);
        buffer = nullptr;
    }
}

void PostgresStream::drain()
{
    const pg::Api &pq = *m_session.api;
    // A COPY has to be finished inside the loop: while one is open, getResult keeps returning the
    // same COPY status and never null.
    while (PGresult *result = pq.getResult(m_session.conn)) {
        const ExecStatusType status = pq.resultStatus(result);
        if (status == PGRES_COPY_IN)
            pq.putCopyEnd(m_session.conn, "COPY FROM STDIN is not supported by this client");
        else if (status == PGRES_COPY_OUT)
            skipCopyOut();
        pq.clear(result);
        if (status == PGRES_COPY_BOTH)
            break;  // replication traffic: nothing a query tool can finish
    }
}

void PostgresStream::fail(PGresult *result)
{
    // Built first, because it reads the result cleared next and the connection state that drain()
    // may change.
    const DbError error = m_session.resultError(result);
    m_session.api->clear(result);
    drain();
    throw error;
}

ResultStream::Step PostgresStream::next(RowStore *store)
{
    const pg::Api &pq = *m_session.api;
    for (;;) {
        if (m_result) {
            if (m_row < m_rowCount) {
                // With a null store the row is still counted and reported, but its values are
                // skipped.
                if (store)
                    appendRow(*store);
                ++m_row;
                return Step::Row;
            }
            const ExecStatusType status = pq.resultStatus(m_result);
            pq.clear(m_result);
            m_result = nullptr;
            // In single-row mode each row arrives in its own PGRES_SINGLE_TUPLE result, and an
            // empty PGRES_TUPLES_OK closes the set. Two rows thus take three results but give one
            // SetStart, two Rows and one SetEnd.
            if (status == PGRES_TUPLES_OK) {
                m_inSet = false;
                return Step::SetEnd;
            }
        }

        PGresult *result = pq.getResult(m_session.conn);
        if (!result)
            return Step::End;
        switch (pq.resultStatus(result)) {
        case PGRES_SINGLE_TUPLE:
        case PGRES_TUPLES_OK:
            m_result = result;
            m_row = 0;
            m_rowCount = pq.ntuples(result);
            // Only the first result of a set is described. A query that finds nothing starts with
            // the empty PGRES_TUPLES_OK, so it still reports its columns, then SetEnd.
            if (!m_inSet) {
                m_inSet = true;
                describe(result);
                return Step::SetStart;
            }
            continue;
        case PGRES_COMMAND_OK: {
            const char *tuples = pq.cmdTuples(result);
            // The count is text: "3" after an UPDATE of three rows, empty for a command such as
            // CREATE TABLE, which gives -1.
            m_affected = (tuples && *tuples) ? std::strtoll(tuples, nullptr, 10) : -1;
            pq.clear(result);
            return Step::Command;
        }
        case PGRES_EMPTY_QUERY:
            pq.clear(result);
            continue;
        case PGRES_COPY_IN:
            // The server then reports the refusal as the statement's error.
            pq.putCopyEnd(m_session.conn, "COPY FROM STDIN is not supported by this client");
            pq.clear(result);
            continue;
        case PGRES_COPY_OUT: {
            skipCopyOut();
            pq.clear(result);
            drain();
            throw DbError(DbError::Kind::Statement,
                          QCoreApplication::translate("Quillon", "COPY ... TO STDOUT non è supportato: i dati copiati sono stati scartati."));
        }
        default:
            fail(result);
        }
    }
}

} // namespace dal::pg
