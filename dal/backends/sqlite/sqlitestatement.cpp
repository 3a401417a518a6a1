/*
 * Runs SQL text on a connection and streams the last statement's rows. The cursor's constructor
 * prepares and steps the statements one after another, keeping a statement open only if it is the
 * last and has columns; fetch() then stores the row already stepped to before asking for the next.
 * Change counts are added as each statement finishes, and failures become DbError through one
 * function that also recognises a cancel. Statement is the smaller wrapper for single queries:
 * bind first, then step, then read columns while a row is current.
 */
#include "dal/backends/sqlite/sqlitelibrary.h"
#include "dal/backends/sqlite/sqlitestatement.h"

#include "dal/backends/sqlite/sqlitetypes.h"

#include <utility>

namespace dal::sqlite {

namespace {

// True when only white space, comments and semicolons are left: the statement just prepared is the
// text's last one.
bool onlyBlanksRemain(const char *p, const char *end)
{
    while (p < end) {
        const char c = *p;
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v' || c == ';') {
            ++p;
        } else if (c == '-' && p + 1 < end && p[1] == '-') {
            // The newline is left for the next round to skip; a comment without one ends the text.
            while (p < end && *p != '\n')
                ++p;
        } else if (c == '/' && p + 1 < end && p[1] == '*') {
            p += 2;
            // Stops on the closing pair, or one byte short of the end when the comment is never
            // closed, in which case the rest of the text counts as comment.
            while (p + 1 < end && !(p[0] == '*' && p[1] == '/'))
                ++p;
            p = p + 1 < end ? p + 2 : end;
        } else {
            return false;
        }
    }
    return true;
}

class StatementCursor : public Cursor
{
public:
    StatementCursor(sqlite3 *db, const QString &sql, int maxStringSize, CancelFlag cancel)
        : m_db(db), m_cancel(std::move(cancel))
    {
        // The statement pointers p and tail point into this buffer, so it has to outlive the loop.
        const QByteArray text = sql.toUtf8();
        const char *p = text.constData();
        const char *end = p + text.size();
        // Empty text, or text of comments alone, never enters the loop: no fields, no rows, 0 rows
        // affected.
        while (!onlyBlanksRemain(p, end)) {
            sqlite3_stmt *stmt = nullptr;
            const char *tail = nullptr;
            // Each statement is compiled only after the previous one has run, so "CREATE TABLE
            // t(a); SELECT * FROM t" finds its table.
            int rc = api().prepareV2(m_db, p, int(end - p), &stmt, &tail);
            if (rc != SQLITE_OK)
                throw sqliteError(m_db, rc);
            // A stray semicolon compiles to no statement. Moving on to tail skips it, and the test
            // that tail advanced prevents an endless loop.
            if (!stmt) {
                if (tail <= p)
                    break;
                p = tail;
                continue;
            }
            p = tail;
            const bool last = onlyBlanksRemain(p, end);
            // Taken before the first step, because that step can already make all the changes.
            const sqlite3_int64 before = api().totalChanges64(m_db);
            rc = api().step(stmt);
            if (last && api().columnCount(stmt) > 0) {
                if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
                    // The error is built before finalize, while the connection still holds its
                    // message. The finalize is needed here because a constructor that throws gets
                    // no destructor call.
                    const DbError error = sqliteError(m_db, rc);
                    api().finalize(stmt);
                    throw error;
                }
                m_stmt = stmt;
                m_changesBefore = before;
                m_hasRow = rc == SQLITE_ROW;
                // Must come while the first row is current and before finishStatement() frees the
                // statement.
                describeFields(maxStringSize);
                if (!m_hasRow)
                    finishStatement();
                return;
            }
            while (rc == SQLITE_ROW)
                rc = api().step(stmt);
            if (rc != SQLITE_DONE) {
                const DbError error = sqliteError(m_db, rc);
                api().finalize(stmt);
                throw error;
            }
            // Two INSERTs of 2 and 3 rows add up to 5.
            addChanges(before);
            api().finalize(stmt);
        }
    }

    // Still holds a statement when the rows were not read to the end or a step failed.
    ~StatementCursor() override
    {
        if (m_stmt)
            api().finalize(m_stmt);
    }

    FieldList fields() const override { return m_fields; }
    // For a last statement that returns rows, such as INSERT ... RETURNING, its own changes are
    // included only after the final row has been fetched.
    qint64 rowsAffected() const override { return m_rowsAffected; }

    // With 3 rows and maxRows 2, the first call returns 2 and leaves the third row current; the
    // second returns 1 and finishes the statement. After a failed step m_hasRow is false, so a
    // further call returns 0.
    int fetch(RowStore &store, int maxRows) override
    {
        // Drops a cancel left from before this call, which would otherwise stop the new steps.
        m_cancel->store(false);
        int fetched = 0;
        const int columns = int(m_fields.size());
        while (fetched < maxRows && m_hasRow) {
            store.beginRow();
            for (int column = 0; column < columns; ++column)
                addValue(store, m_stmt, column);
            store.endRow();
            ++fetched;
            const int rc = api().step(m_stmt);
            if (rc == SQLITE_ROW)
                continue;
            m_hasRow = false;
            if (rc != SQLITE_DONE)
                throw sqliteError(m_db, rc);
            finishStatement();
        }
        return fetched;
    }

private:
    void describeFields(int maxStringSize)
    {
        const int columns = api().columnCount(m_stmt);
        for (int column = 0; column < columns; ++column) {
            FieldInfo field;
            field.name = QString::fromUtf8(api().columnName(m_stmt, column));
            const char *declared = api().columnDecltype(m_stmt, column);
            if (declared && *declared) {
                const DeclaredType type = classifyDeclaredType(QString::fromUtf8(declared), maxStringSize);
                field.kind = type.kind;
                field.size = type.size;
            } else {
                // An expression has no declared type: the first row's value tells what it holds.
                field.kind = m_hasRow ? kindOfValue(api().columnType(m_stmt, column)) : FieldKind::Text;
            }
            // Debian's library is built with column metadata: the engine traces a column through
            // aliases, subqueries and views to the table that stores it, and names nothing for an
            // expression.
            field.origin.reported = true;
            if (const char *table = api().columnTableName(m_stmt, column)) {
                field.origin.table = QString::fromUtf8(table);
                field.origin.column = QString::fromUtf8(api().columnOriginName(m_stmt, column));
                field.origin.schema = QString::fromUtf8(api().columnDatabaseName(m_stmt, column));
            }
            m_fields.append(field);
        }
    }

    void addChanges(sqlite3_int64 totalBefore)
    {
        // sqlite3_changes keeps the count of the last INSERT, UPDATE or DELETE, so it is only
        // believed when this very statement changed something.
        if (api().totalChanges64(m_db) != totalBefore)
            m_rowsAffected += api().changes64(m_db);
    }

    void finishStatement()
    {
        addChanges(m_changesBefore);
        // Finalising now ends the statement's read transaction instead of holding it until close.
        api().finalize(m_stmt);
        // Keeps the destructor from finalizing the same statement twice.
        m_stmt = nullptr;
    }

    sqlite3 *m_db;
    CancelFlag m_cancel;
    sqlite3_stmt *m_stmt = nullptr;
    // True while m_stmt stands on a row that has not been stored yet.
    bool m_hasRow = false;
    sqlite3_int64 m_changesBefore = 0;
    FieldList m_fields;
    qint64 m_rowsAffected = 0;
};

} // namespace

int stopWhenCancelled(void *flag)
{
    // A nonzero result makes the running step fail with SQLITE_INTERRUPT, which sqliteError()
    // reports as Cancelled. Relaxed order suffices since no other data is passed along with the
    // flag.
    return static_cast<std::atomic<bool> *>(flag)->load(std::memory_order_relaxed) ? 1 : 0;
}

DbError sqliteError(sqlite3 *db, int rc, DbError::Kind kind)
{
    // The low byte is the primary code of an extended one: 2067 & 0xff is 19, a constraint
    // failure. A cancel overrides the kind the caller passed.
    if ((rc & 0xff) == SQLITE_INTERRUPT)
        return DbError(DbError::Kind::Cancelled, operationAbortedText(), QString::number(rc));
    // The message is that of the connection's latest failed call, so this has to run before
    // further calls on it. Without a connection only the code's general text is available.
    const char *message = db ? api().errmsg(db) : api().errstr(rc);
    return DbError(kind, QString::fromUtf8(message), QString::number(rc));
}

std::unique_ptr<Cursor> runStatements(sqlite3 *db, const QString &sql, int maxStringSize, CancelFlag cancel)
{
    // The statements run here, not at the first fetch, so their errors are thrown from this call.
    return std::make_unique<StatementCursor>(db, sql, maxStringSize, std::move(cancel));
}

Statement::Statement(sqlite3 *db, const char *sql) : m_db(db)
{
    // Only the first statement of the text is compiled. On failure SQLite sets m_stmt to null, so
    // nothing is left to free.
    const int rc = api().prepareV2(db, sql, -1, &m_stmt, nullptr);
    if (rc != SQLITE_OK)
        throw sqliteError(db, rc);
}

void Statement::bindText(int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which are gone when this function returns.
    // Indexes start at 1.
    api().bindText(m_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

bool Statement::step()
{
    const int rc = api().step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    throw sqliteError(m_db, rc);
}

QString Statement::text(int column) const
{
    if (api().columnType(m_stmt, column) == SQLITE_NULL)
        return QString();
    const auto *text = reinterpret_cast<const char *>(api().columnText(m_stmt, column));
    // The length is asked after columnText, so it counts the UTF-8 form: an integer 42 is 2 bytes.
    return QString::fromUtf8(text, api().columnBytes(m_stmt, column));
}

} // namespace dal::sqlite
