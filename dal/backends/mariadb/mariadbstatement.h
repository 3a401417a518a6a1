#pragma once

#include "dal/backends/mariadb/mariadbsession.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace dal::my {

// A server-side prepared statement: the layer's own statements and catalogue lookups, whose values
// travel apart from the SQL text and can never change what it does.
class PreparedStatement
{
public:
    // Throws DbError when the server refuses the text.
    PreparedStatement(Session &session, const QByteArray &sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;

    // Binds one value per '?' in order and runs the statement; a null QVariant is NULL.
    void execute(const QList<QVariant> &values);
    qint64 affectedRows() const;
    // Every row of the result as text (a null QString for NULL).
    QList<QStringList> rows();

private:
    Session &m_session;
    MYSQL_STMT *m_statement = nullptr;
    // Kept alive until the statement has run: the bindings point into them.
    std::vector<QByteArray> m_texts;
    std::vector<long long> m_integers;
    std::vector<double> m_doubles;
    std::vector<unsigned long> m_lengths;
};

} // namespace dal::my
