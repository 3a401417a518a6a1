#pragma once

#include "dal/backend.h"
#include "dal/backends/odbc/odbcbackend.h"
#include "dal/backends/odbc/odbctypes.h"
#include "dal/backends/statementlink.h"

#include <QSet>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace dal::odbc {

class Statement;

// One open ODBC connection, shared by the backend and every statement made on it, so that closing
// the connection can free statements a cursor still holds, and so that cancel() from the UI thread
// reaches only a statement the worker is running right now.
struct Link
{
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    OdbcFlavor flavor = OdbcFlavor::DataSource;
    QString password;  // only to scrub it from messages
    FormatOptions format;
    // The driver's base column names cannot be believed (sqliteodbc gives the alias), so results
    // report no origins and the statement text decides.
    bool ignoreColumnOrigins = false;
    // Doubles are read as the driver's text of them, not as binary doubles printed by the layer.
    // sqliteodbc keeps every value as SQLite's text of it, where a REAL has 15 digits: read as a
    // double it is only that text converted. MariaDB Connector/ODBC passes on the server's own text
    // (0.0000001 where a shortest printing gives 1e-07), which is the text the update path
    // compares a DOUBLE by (CONCAT), so a row read is found again.
    bool textOnlyDoubles = false;
    // The driver reports some text lengths short (see readValue): the terminator it writes decides.
    bool lengthsFromTerminator = false;

    // Guards `running` against the worker freeing that statement while SQLCancel uses it.
    std::mutex gate;
    SQLHSTMT running = SQL_NULL_HSTMT;
    std::atomic<quint64> runs = 0;  // counts the calls that set `running`
    std::atomic<bool> cancelRequested = false;
    std::atomic<bool> callActive = false;  // a call of `running` has not returned yet
    // The driver's socket, where it was found (SocketsBeforeConnect).
    StatementLink socket;
    // Given up after a cancel the server never acted on: its socket is shut down, and an SQLCancel
    // may still be waiting inside the driver with the gate held. Nothing may call the driver on it
    // again but to close it, and only once that SQLCancel has returned.
    std::atomic<bool> abandoned = false;
    bool closedByLastHolder = false;  // set by close(), under no gate, while an SQLCancel holds it

    Link() = default;
    Link(const Link &) = delete;
    Link &operator=(const Link &) = delete;
    ~Link();

    QSet<Statement *> live;  // worker thread only
};

// Called from the UI thread. SQLCancel runs on a thread of its own: some drivers (psqlodbc, MariaDB's)
// send the request over a new connection and wait for the server's answer, which a server that has
// stopped answering never gives. It reaches only the call that runs now, never one begun after it.
// A call still running two seconds later is ended by shutting the link's socket down, and the link
// is abandoned.
void cancelRunning(const std::shared_ptr<Link> &link);

// Takes the gate, or on an abandoned link only if no SQLCancel holds it; false when not taken.
bool lockUnlessAbandoned(Link &link, std::unique_lock<std::mutex> &lock);

// Why a call on an abandoned link is refused; it counts as a lost link, which the connection opens
// again where it reconnects by itself.
QString abandonedLinkText();

// A statement handle. Made, used and freed on the worker thread; run() marks it as the one a
// cancel may reach for the duration of one call.
class Statement
{
public:
    explicit Statement(std::shared_ptr<Link> link);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    SQLHSTMT handle() const { return m_handle; }
    const std::shared_ptr<Link> &link() const { return m_link; }
    bool isAccess() const { return m_link->flavor == OdbcFlavor::Access; }
    bool ignoreColumnOrigins() const { return m_link->ignoreColumnOrigins; }
    bool textOnlyDoubles() const { return m_link->textOnlyDoubles; }
    // Frees the handle now (the connection is closing); later use reports a closed connection.
    void release();
    void ensureUsable() const;

    // Marks the statement as running until destroyed; a cancel in that time sets cancelled().
    class Running
    {
    public:
        explicit Running(Statement &statement);
        ~Running();
        bool cancelled() const { return m_link->cancelRequested.load(); }

    private:
        Link *m_link;
    };

    // Throws the statement's diagnostics (or "Operation aborted" after a cancel) unless rc succeeded.
    void check(SQLRETURN rc, bool cancelled, const QString &fallback) const;
    DbError error(DbError::Kind kind, const QString &fallback) const;

private:
    std::shared_ptr<Link> m_link;
    SQLHSTMT m_handle = SQL_NULL_HSTMT;
};

// How one column's values are read: as UTF-16 text, as the driver's narrow text (numbers, dates,
// and every value of mdbtools, whose narrow text is UTF-8), as bytes, as a bit, or as a double
// written with every digit it needs (sqliteodbc's text has 15, and 0.1 + 0.2 would read as 0.3).
enum class ValueForm { Wide, Narrow, Binary, Bit, Double };

struct ColumnPlan
{
    ValueForm form = ValueForm::Wide;
};

// typeName is the driver's name for the type (SQL_DESC_TYPE_NAME, or TYPE_NAME of SQLColumns); it
// decides whether a long character column has a declared size.
FieldKind kindOfSqlType(SQLSMALLINT sqlType, SQLULEN columnSize, int maxStringSize, const QString &typeName = {});

// Column descriptions of the statement's current result; empty when it has none.
FieldList describeColumns(Statement &statement, const FormatOptions &format, QList<ColumnPlan> &plans);

// Reads column `column` (1-based) of the current row; false for NULL.
bool readValue(Statement &statement, SQLUSMALLINT column, ValueForm form, std::string &utf8);

// The result of one executed statement, fetched on demand.
class OdbcCursor : public Cursor
{
public:
    explicit OdbcCursor(std::unique_ptr<Statement> statement);

    FieldList fields() const override { return m_fields; }
    qint64 rowsAffected() const override { return m_rowsAffected; }
    int fetch(RowStore &store, int maxRows) override;
    bool nextResult() override;

private:
    void describe();
    void lookAhead();

    std::unique_ptr<Statement> m_statement;
    // Set when the current result ran out: the statement has already moved on (which closes a
    // server-side cursor, psqlodbc's with UseDeclareFetch, and the locks it holds).
    enum class Next { Unknown, Result, None, Failed } m_next = Next::Unknown;
    std::optional<DbError> m_nextError;
    FieldList m_fields;
    QList<ColumnPlan> m_plans;
    qint64 m_rowsAffected = -1;
    bool m_exhausted = false;
    std::string m_value;
};

} // namespace dal::odbc
