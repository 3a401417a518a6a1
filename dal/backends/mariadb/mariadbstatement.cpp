/*
 * Runs one server-side prepared statement: the constructor prepares the SQL, execute() binds a
 * value to each parameter and runs it, and then affectedRows() or rows() reads the outcome.
 * Parameters travel as integers, doubles, bytes or text, while results come back as text whatever
 * the column's type. Failures reported by the library are thrown as DbError through the session,
 * which has to outlive the statement because the destructor still uses its function table.
 */
#include "dal/backends/mariadb/mariadbstatement.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstring>

namespace dal::my {

PreparedStatement::PreparedStatement(Session &session, const QByteArray &sql) : m_session(session)
{
    m_statement = m_session.api->stmtInit(m_session.mysql);
    if (!m_statement)
        throw m_session.lastError();
    if (m_session.api->stmtPrepare(m_statement, sql.constData(), static_cast<unsigned long>(sql.size())) != 0) {
        // The error is read before the close, which frees the handle holding it. The close is
        // needed here because a constructor that throws never reaches the destructor.
        const DbError error = m_session.statementError(m_statement);
        m_session.api->stmtClose(m_statement);
        throw error;
    }
}

PreparedStatement::~PreparedStatement()
{
    if (m_statement)
        m_session.api->stmtClose(m_statement);
}

void PreparedStatement::execute(const QList<QVariant> &values)
{
    const Api &my = *m_session.api;
    const unsigned long expected = my.stmtParamCount(m_statement);
    // The library reads as many binds as the statement has parameters and is never told the
    // array's size, so a shorter list would make it read past the end.
    if (expected != static_cast<unsigned long>(values.size())) {
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "L'istruzione ha %1 parametri, ne sono stati dati %2.")
                                                .arg(expected)
                                                .arg(values.size()));
    }
    const std::size_t count = std::size_t(values.size());
    std::vector<MYSQL_BIND> binds(count);
    // The binds hold pointers into these vectors, so they get their full size before the loop:
    // growing one later would move its elements and leave earlier binds dangling.
    m_texts.assign(count, QByteArray());
    m_integers.assign(count, 0);
    m_doubles.assign(count, 0.0);
    m_lengths.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        MYSQL_BIND &bind = binds[i];
        std::memset(&bind, 0, sizeof bind);
        const QVariant &value = values.at(qsizetype(i));
        if (value.isNull()) {
            bind.buffer_type = MYSQL_TYPE_NULL;
            continue;
        }
        switch (value.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::Long:
            m_integers[i] = value.toLongLong();
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.buffer = &m_integers[i];
            continue;
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::UShort:
        case QMetaType::ULong:
            // The cast keeps the 64 bits and is_unsigned tells the server how to read them:
            // 18446744073709551615 is held here as -1 and still arrives as itself.
            m_integers[i] = static_cast<long long>(value.toULongLong());
            bind.buffer_type = MYSQL_TYPE_LONGLONG;
            bind.is_unsigned = 1;
            bind.buffer = &m_integers[i];
            continue;
        case QMetaType::Double:
        case QMetaType::Float:
            m_doubles[i] = value.toDouble();
            bind.buffer_type = MYSQL_TYPE_DOUBLE;
            bind.buffer = &m_doubles[i];
            continue;
        case QMetaType::QByteArray:
            m_texts[i] = value.toByteArray();
            bind.buffer_type = MYSQL_TYPE_BLOB;
            break;
        case QMetaType::QDate:
            m_texts[i] = value.toDate().toString(Qt::ISODate).toUtf8();
            bind.buffer_type = MYSQL_TYPE_STRING;
            break;
        case QMetaType::QTime:
            m_texts[i] = value.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8();
            bind.buffer_type = MYSQL_TYPE_STRING;
            break;
        case QMetaType::QDateTime:
            m_texts[i] = value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8();
            bind.buffer_type = MYSQL_TYPE_STRING;
            break;
        default:
            m_texts[i] = value.toString().toUtf8();
            bind.buffer_type = MYSQL_TYPE_STRING;
            break;
        }
        // Shared by the cases that left the switch with break; the numeric ones used continue, as
        // their types have a fixed size. The text must not change after its pointer is taken.
        m_lengths[i] = static_cast<unsigned long>(m_texts[i].size());
        bind.buffer = const_cast<char *>(m_texts[i].constData());
        bind.buffer_length = m_lengths[i];
        bind.length = &m_lengths[i];
    }
    if ((count > 0 && my.stmtBindParam(m_statement, binds.data()) != 0) || my.stmtExecute(m_statement) != 0)
        throw m_session.statementError(m_statement);
}

qint64 PreparedStatement::affectedRows() const
{
    // The library reports "no count" as the largest unsigned value, which becomes -1 here.
    const my_ulonglong affected = m_session.api->stmtAffectedRows(m_statement);
    return affected == static_cast<my_ulonglong>(-1) ? -1 : qint64(affected);
}

// Gives an empty list both for a statement that yields no result set and for a result set without
// rows.
QList<QStringList> PreparedStatement::rows()
{
    const Api &my = *m_session.api;
    QList<QStringList> rows;
    MYSQL_RES *metadata = my.stmtResultMetadata(m_statement);
    if (!metadata)
        return rows;
    // Stored whole so that every column's longest value is known before the buffers are made.
    my_bool measure = 1;
    // Must come before the store, which is when the lengths are measured.
    my.stmtAttrSet(m_statement, STMT_ATTR_UPDATE_MAX_LENGTH, &measure);
    if (my.stmtStoreResult(m_statement) != 0) {
        my.freeResult(metadata);
        throw m_session.statementError(m_statement);
    }
    const unsigned int columns = my.numFields(metadata);
    const MYSQL_FIELD *fields = my.fetchFields(metadata);
    std::vector<MYSQL_BIND> binds(columns);
    std::vector<std::vector<char>> buffers(columns);
    std::vector<unsigned long> lengths(columns, 0);
    std::vector<my_bool> nulls(columns, 0);
    // Each buffer has one byte to spare: a longest value of 200 bytes gets 201, one of 10 gets 65.
    // The vectors already have their final size, so the addresses stay valid through the fetches.
    for (unsigned int c = 0; c < columns; ++c) {
        // Numbers converted to text have no max_length of their own: 64 holds any of them.
        buffers[c].resize(std::max<std::size_t>(fields[c].max_length, 64) + 1);
        MYSQL_BIND &bind = binds[c];
        std::memset(&bind, 0, sizeof bind);
        bind.buffer_type = MYSQL_TYPE_STRING;
        bind.buffer = buffers[c].data();
        bind.buffer_length = static_cast<unsigned long>(buffers[c].size());
        bind.length = &lengths[c];
        bind.is_null = &nulls[c];
    }
    my.freeResult(metadata);
    if (my.stmtBindResult(m_statement, binds.data()) != 0)
        throw m_session.statementError(m_statement);
    // Each fetch overwrites the same buffers, so a row is copied out before the next one.
    for (;;) {
        const int status = my.stmtFetch(m_statement);
        if (status == MYSQL_NO_DATA)
            break;
        if (status == 1)
            throw m_session.statementError(m_statement);
        QStringList row;
        row.reserve(columns);
        for (unsigned int c = 0; c < columns; ++c) {
            // The length reported is the value's full one, even when it did not fit, so it is
            // capped at what the buffer holds.
            const qsizetype length = qsizetype(std::min<std::size_t>(lengths[c], buffers[c].size()));
            // A null QString stands for NULL; the flag is tested first because the buffer may
            // still hold an earlier row's text.
            if (nulls[c])
                row.append(QString());
            else if (length == 0)
                row.append(QStringLiteral(""));  // empty, not NULL
            else
                row.append(QString::fromUtf8(buffers[c].data(), length));
        }
        rows.append(row);
    }
    return rows;
}

} // namespace dal::my
