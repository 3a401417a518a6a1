/*
 * Walks the results of a query already sent on the session's connection, one step per call to
 * next(). When a result set opens, describe() records its columns and the conversion each value
 * needs, and appendRow() later applies those conversions to the rows. A non-null m_result means a
 * set is open, which decides whether next() fetches a row or moves on to the following result.
 * Rows are read straight from the connection, so an open set has to be finished or freed before
 * the connection can serve anything else.
 */
#include "dal/backends/mariadb/mariadbstream.h"

namespace dal::my {

MariaDbStream::~MariaDbStream()
{
    if (m_result)
        m_session.api->freeResult(m_result);  // reads what is left, so the connection stays in step
}

void MariaDbStream::dropConnection()
{
    if (!m_result)
        return;
    // Without its connection the result is freed without reading the rest off the socket.
    m_result->handle = nullptr;
    m_session.api->freeResult(m_result);
    // Cleared so that neither the destructor nor a later next() touches the freed result.
    m_result = nullptr;
}

void MariaDbStream::describe()
{
    const Api &my = *m_session.api;
    const unsigned int count = my.numFields(m_result);
    const MYSQL_FIELD *fields = my.fetchFields(m_result);
    // Runs again for each result set, so the previous set's columns must go first. Both lists are
    // filled in step, because appendRow() finds a value's conversion by its column index.
    m_columns.clear();
    m_conversions.clear();
    for (unsigned int i = 0; i < count; ++i) {
        const ColumnType type = columnType(my, fields[i], m_session.maxStringSize);
        FieldInfo column{QString::fromUtf8(fields[i].name, fields[i].name_length), type.kind, type.size};
        column.origin.reported = true;
        column.singlePrecision = fields[i].type == MYSQL_TYPE_FLOAT;
        // org_table and org_name are the stored table and column behind any alias (table holds the
        // alias); both are empty for an expression.
        if (fields[i].org_table_length > 0) {
            column.origin.schema = QString::fromUtf8(fields[i].db, fields[i].db_length);
            column.origin.table = QString::fromUtf8(fields[i].org_table, fields[i].org_table_length);
            column.origin.column = QString::fromUtf8(fields[i].org_name, fields[i].org_name_length);
        }
        m_columns.append(column);
        m_conversions.push_back(type.conversion);
    }
}

void MariaDbStream::appendRow(RowStore &store, MYSQL_ROW row, const unsigned long *lengths)
{
    static constexpr char digits[] = "0123456789abcdef";
    const std::size_t columns = m_conversions.size();
    store.beginRow();
    for (std::size_t c = 0; c < columns; ++c) {
        const char *value = row[c];
        if (!value) {
            store.addNull();
            continue;
        }
        // Values are taken by length, not up to a zero byte, since binary data may contain zeros.
        const unsigned long length = lengths[c];
        switch (m_conversions[c]) {
        case Conversion::None:
            store.addUtf8(value, qsizetype(length));
            break;
        case Conversion::Hex:
            m_scratch.resize(std::size_t(length) * 2);
            for (unsigned long i = 0; i < length; ++i) {
                const auto byte = static_cast<unsigned char>(value[i]);
                // High half first: byte 0xAF becomes 'a' then 'f'.
                m_scratch[2 * i] = digits[byte >> 4];
                m_scratch[2 * i + 1] = digits[byte & 0x0f];
            }
            store.addUtf8(m_scratch);
            break;
        case Conversion::Bits: {
            quint64 number = 0;
            // The first byte is the most significant: 0x01 0x02 gives 1 * 256 + 2 = 258.
            for (unsigned long i = 0; i < length; ++i)
                number = (number << 8) | static_cast<unsigned char>(value[i]);
            m_scratch = std::to_string(number);
            store.addUtf8(m_scratch);
            break;
        }
        }
    }
    store.endRow();
}

// A SELECT of two rows followed by an UPDATE yields SetStart, Row, Row, SetEnd, Command, End. With
// a null store the row is still consumed, but not kept.
ResultStream::Step MariaDbStream::next(RowStore *store)
{
    const Api &my = *m_session.api;
    MYSQL *mysql = m_session.mysql;
    if (m_result) {
        if (MYSQL_ROW row = my.fetchRow(m_result)) {
            if (store)
                appendRow(*store, row, my.fetchLengths(m_result));
            return Step::Row;
        }
        // NULL is both the end of the rows and a failure while reading them.
        const bool failed = my.errnum(mysql) != 0;
        // Taken before the result is freed, so it describes the failed read.
        const DbError error = failed ? m_session.lastError() : DbError(DbError::Kind::Statement, QString());
        my.freeResult(m_result);
        m_result = nullptr;
        if (failed)
            throw error;
        return Step::SetEnd;
    }

    // The first result belongs to the query itself; asking for the next one here would skip it.
    if (m_first) {
        m_first = false;
    } else {
        if (!my.moreResults(mysql))
            return Step::End;
        const int status = my.nextResult(mysql);
        if (status > 0)
            throw m_session.lastError();  // a later statement failed; nothing follows it
        if (status < 0)
            return Step::End;
    }

    // A field count of zero means a statement without a result set, so a null from useResult below
    // is a failure.
    if (my.fieldCount(mysql) > 0) {
        m_result = my.useResult(mysql);
        if (!m_result)
            throw m_session.lastError();
        describe();
        return Step::SetStart;
    }
    const my_ulonglong affected = my.affectedRows(mysql);
    // The client library's all-ones value means no count is available and is passed on as -1.
    m_affected = affected == static_cast<my_ulonglong>(-1) ? -1 : qint64(affected);
    return Step::Command;
}

} // namespace dal::my
