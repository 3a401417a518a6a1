/*
 * Turns the client library's error number and text, from the connection or from one prepared
 * statement, into a DbError whose kind tells a lost link, a requested cancel and other failures
 * apart.
 */
#include "dal/backends/mariadb/mariadbsession.h"

#include "dal/backends/servermessage.h"

#include <errmsg.h>
#include <mysqld_error.h>

namespace dal::my {

DbError Session::lastError() const
{
    return classify(api->errnum(mysql), api->error(mysql));
}

DbError Session::statementError(MYSQL_STMT *statement) const
{
    return classify(api->stmtErrno(statement), api->stmtError(statement));
}

DbError Session::classify(unsigned int code, const char *text) const
{
    const QString message = serverMessage(QString::fromUtf8(text ? text : ""), password);
    const QString native = QString::number(code);
    switch (code) {
    case CR_SERVER_GONE_ERROR:
    case CR_SERVER_LOST:
    case CR_SERVER_LOST_EXTENDED:
    case CR_CONNECTION_ERROR:
    case CR_CONN_HOST_ERROR:
    case ER_CONNECTION_KILLED:
    case ER_SERVER_SHUTDOWN:
        return DbError(DbError::Kind::Connection, message, native);
    // The code alone does not say who stopped the statement: it counts as a cancel only while
    // cancelRequested is set, otherwise as a statement error.
    case ER_QUERY_INTERRUPTED:
        if (cancelRequested.load())
            return DbError(DbError::Kind::Cancelled, operationAbortedText(), native);
        return DbError(DbError::Kind::Statement, message, native);
    default:
        return DbError(DbError::Kind::Statement, message, native);
    }
}

} // namespace dal::my
