#pragma once

#include "dal/backends/mariadb/mariadbsession.h"
#include "dal/backends/mariadb/mariadbtypes.h"
#include "dal/backends/streamcursor.h"

#include <string>
#include <vector>

namespace dal::my {

// The results of one mysql_real_query read with mysql_use_result: rows come off the socket one at a
// time instead of being stored whole by the client library.
class MariaDbStream : public ResultStream
{
public:
    MariaDbStream(Session &session, bool interruptible) : m_session(session), m_interruptible(interruptible) {}
    ~MariaDbStream() override;

    Step next(RowStore *store) override;
    FieldList columns() const override { return m_columns; }
    qint64 affected() const override { return m_affected; }
    void dropConnection() override;
    bool interruptible() const override { return m_interruptible; }
    void interrupt() override { m_session.stopStatement(); }

private:
    void describe();
    void appendRow(RowStore &store, MYSQL_ROW row, const unsigned long *lengths);

    Session &m_session;
    bool m_interruptible;
    MYSQL_RES *m_result = nullptr;
    bool m_first = true;
    FieldList m_columns;
    std::vector<Conversion> m_conversions;
    qint64 m_affected = -1;
    std::string m_scratch;
};

} // namespace dal::my
