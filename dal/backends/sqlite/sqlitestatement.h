#pragma once

#include "dal/backends/sqlite/sqlitelibrary.h"
#include "dal/backend.h"
#include "dal/dberror.h"

#include <QString>

#include <atomic>
#include <memory>

#include <sqlite3.h>

namespace dal::sqlite {

// Set by cancel() from the UI thread, cleared whenever the worker starts stepping a statement.
using CancelFlag = std::shared_ptr<std::atomic<bool>>;

// The progress handler that stops the statement stepping when the flag is set.
int stopWhenCancelled(void *flag);

// Every VM step count at which a cancel is noticed: small enough for milliseconds, large enough to
// cost nothing measurable.
constexpr int ProgressSteps = 1000;

DbError sqliteError(sqlite3 *db, int rc, DbError::Kind kind = DbError::Kind::Statement);

// Runs every statement of the text in order. All but the last run to completion (rows of an earlier
// SELECT are read and dropped); the last one is the result, streamed by fetch(). rowsAffected is
// the sum over the statements that changed rows, so a SELECT reports 0.
std::unique_ptr<Cursor> runStatements(sqlite3 *db, const QString &sql, int maxStringSize, CancelFlag cancel);

// A statement the layer wrote itself, freed on every path.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement() { api().finalize(m_stmt); }
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return m_stmt; }
    void bindText(int index, const QString &text);
    // True with a row to read, false when the statement is done; throws its error otherwise.
    bool step();
    QString text(int column) const;  // a null QString for NULL
    qint64 integer(int column) const { return api().columnInt64(m_stmt, column); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

} // namespace dal::sqlite
