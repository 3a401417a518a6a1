#pragma once

#include "dal/backends/postgres/postgressession.h"
#include "dal/backends/postgres/postgrestypes.h"
#include "dal/backends/streamcursor.h"

#include <vector>

namespace dal::pg {

// The results of one PQsendQuery in single-row mode: each row is its own small PGresult, so the
// client holds one row at a time whatever the size of the result.
class PostgresStream : public ResultStream
{
public:
    PostgresStream(Session &session, bool interruptible) : m_session(session), m_interruptible(interruptible) {}
    ~PostgresStream() override;

    Step next(RowStore *store) override;
    FieldList columns() const override { return m_columns; }
    qint64 affected() const override { return m_affected; }
    void dropConnection() override;
    bool interruptible() const override { return m_interruptible; }
    void interrupt() override { m_session.stopStatement(); }

private:
    void describe(const PGresult *result);
    void appendRow(RowStore &store);
    [[noreturn]] void fail(PGresult *result);
    void skipCopyOut();
    void drain();

    Session &m_session;
    bool m_interruptible;
    PGresult *m_result = nullptr;  // the result whose rows are being handed out
    int m_row = 0;
    int m_rowCount = 0;
    bool m_inSet = false;
    FieldList m_columns;
    std::vector<Conversion> m_conversions;
    qint64 m_affected = -1;
};

} // namespace dal::pg
