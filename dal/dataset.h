#pragma once

#include "dal/backend.h"
#include "dal/connection.h"
#include "dal/options.h"
#include "dal/rowstore.h"
#include "dal/updatesql.h"
#include "dal/waiter.h"
#include "dal/worker.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>

namespace dal {

// A result of rows read from a connection: its fields, the rows fetched so far, a current row, and
// an update path that writes rows back to the one table they came from.
//
// Rows arrive in packets of the connection's rowset size (500): open() returns once the first
// packet is in; more come only when asked for (fetchMore, next() past the fetched rows, fetchAll),
// so a SELECT over millions of rows costs one packet until then.
//
// UI-thread object. Every call that reaches the database is synchronous and throws DbError; see
// Connection for how the wait works. The first packet is part of opened(); later packets are
// announced by rowsAppended().
class DataSet : public QObject
{
    Q_OBJECT
public:
    explicit DataSet(QObject *parent = nullptr);
    ~DataSet() override;

    Connection *connection() const { return m_connection; }
    void setConnection(Connection *connection);

    ExecutionMode executionMode() const { return m_executionMode; }
    void setExecutionMode(ExecutionMode mode) { m_executionMode = mode; }
    UpdateOptions &updateOptions() { return m_updateOptions; }
    const UpdateOptions &updateOptions() const { return m_updateOptions; }

    // Opening an active data set does nothing. A closed connection is opened first.
    void open();
    void close();
    bool isActive() const { return m_active; }

    const FieldList &fields() const { return m_fields; }
    int fieldCount() const { return int(m_fields.size()); }
    // Case-insensitive; -1 when there is no such field.
    int fieldIndex(const QString &name) const;

    const RowStore &rows() const { return m_rows; }
    // Rows fetched so far.
    qsizetype recordCount() const { return m_rows.rowCount(); }
    // What the engine reported for the statement that opened this data set; -1 when it does not say.
    qint64 rowsAffected() const { return m_rowsAffected; }

    bool canFetchMore() const { return m_active && !m_exhausted; }
    // Fetches one more packet; returns how many rows it brought.
    int fetchMore();
    // progress, when given, is called every few milliseconds while the rows come, with how many
    // this data set will hold once those fetched so far are in; returning false stops the fetch,
    // which then keeps the rows that had arrived and throws DbError (Cancelled) as a cancelled
    // statement does.
    void fetchAll(const std::function<bool(qsizetype rows)> &progress = {});
    // For a caller about to walk every row (an export): while on, each packet fetched has the next
    // one read on the connection's thread while the caller works through it. The rows and errors
    // every fetch reports stay the same; only one packet more than asked for may be read.
    void setReadAhead(bool on) { m_readAhead = on; }
    bool readAhead() const { return m_readAhead; }

    void first();
    void next();
    bool eof() const { return m_eof; }
    qsizetype currentRow() const { return m_current; }
    void setCurrentRow(qsizetype row);
    // Values of the current row (exact text, empty for NULL).
    QString fieldText(int column) const;
    QString fieldText(const QString &name) const;  // throws DbError for an unknown field
    bool isNull(int column) const;

    // The update path: values bound, never spliced into the text, inside a transaction the layer
    // starts (read-only when the connection's transaction options say so). Refused with a DbError
    // (ReadOnly) when this data set's or the connection's update options are read-only, and with a
    // DbError (Usage) when the rows cannot be traced to one table: the column origins the driver
    // reports decide (every field a stored column of one table, written under that column's name),
    // the statement text only when the driver reports none. A NULL value is an invalid QVariant.
    // After a post the row holds the values written; after a refusal it is left as it was.
    // Update and delete find the row by the values as fetched (untrimmed, every digit), each
    // compared the way its kind stores it (Backend::sameValueCondition), and write one row or
    // nothing: where a table may not roll back, the matching rows are counted first. Several rows
    // found are refused, unless they are exact twins (lastWriteNote).
    void insertRow(const QList<QVariant> &values);
    // Why the update path would refuse to change these rows (closed, read-only, not traceable to one
    // table); empty when it would try. The grid asks before it enters edit mode, so the user sees
    // the reason instead of an editor that cannot post. On PostgreSQL a result that mixes tables
    // costs one catalogue lookup here, to name them, once all its rows have arrived.
    QString editRefusal() const;
    // A value given as the row shows it (fieldText, isNull) leaves the stored value as it is.
    void updateRow(qsizetype row, const QList<QVariant> &values);
    void deleteRow(qsizetype row);
    // Rows equal in every column of their table are twins: nothing but the engine's row identifier
    // (rowid, ctid, RDB$DB_KEY; on MariaDB, LIMIT 1 after a count) tells them apart, and an update or
    // delete of one of them writes exactly one. Then this says so, for the log; empty after any
    // other write. Where the result leaves out a column, or a column is compared through a text that
    // stands for several values (a MariaDB FLOAT), look-alikes may differ, and the write is refused.
    QString lastWriteNote() const { return m_lastWriteNote; }

    // Used by Connection when it closes or goes away.
    void forgetConnection();

signals:
    void opened();
    void closed();
    void rowsAppended(qsizetype first, qsizetype last);
    void rowChanged(qsizetype row);
    void rowsRemoved(qsizetype first, qsizetype last);
    void currentRowChanged(qsizetype row);

protected:
    // Made and called on the worker thread.
    using CursorSource = std::function<std::unique_ptr<Cursor>(Backend &)>;

    // Runs source and takes its first result set; a statement that produced none has still run,
    // and then throws.
    void openWith(CursorSource source);
    virtual CursorSource cursorSource() const = 0;
    // The table the update path writes to, read from the statement; a refusal when there is none.
    // Asked only when the driver reported no column origins.
    virtual UpdateTarget updateTarget() const;
    // Why the statement's rows are not rows of a table even though its columns are (see
    // rowShapeRefusal); empty when nothing says so.
    virtual QString shapeRefusal() const { return {}; }
    Connection &requireConnection() const;
    void setRowsAffected(qint64 rows) { m_rowsAffected = rows; }

private:
    int fetch(bool all, const std::function<bool(qsizetype)> *progress = nullptr);
    void dropCursor();
    QList<QVariant> rowValues(qsizetype row) const;
    // forWrite: a statement follows, so origins reported by number get their names now.
    void checkWritable(const QString &operation, bool enabled, const QList<QVariant> *values, bool forWrite) const;
    UpdateTarget computeUpdateTarget() const;
    void nameOrigins() const;
    bool originsNeedNames() const;
    // The statement that writes a row, and for an update or delete the count of the rows that
    // still hold its originals.
    struct RowWrite
    {
        BoundStatement statement;
        BoundStatement matching;
        BoundStatement stored;  // asks the written row back (buildStoredTexts); empty: not needed
        bool update = false;
        // The same write narrowed to one row of those the originals find, for exact twins; empty
        // where the kind cannot tell them apart or a field is not compared exactly.
        BoundStatement oneOfTwins;
        // The same, by the originals as sameValueCondition compares them: for when no row is shown
        // exactly as the originals read (a NUMERIC shown through a double), so that the rows found
        // all look alike on the screen.
        BoundStatement oneOfLookAlikes;
        QString table;    // the table reference, for its column count
        int columns = 0;  // the fields written: all the table's columns, or twins may differ
    };
    // The stored texts the write's stored statement read, where it found the row.
    std::optional<QStringList> writeRow(std::function<RowWrite(Backend &)> build);
    // Writes the one row inside the transaction already begun: returns 1, or throws. twins is set
    // to how many exact twins the row had when one of them was written for it.
    static qint64 writeOneRow(Backend &backend, const RowWrite &write, bool txReadOnly, qint64 &twins);
    static bool twinsWritable(Backend &backend, const RowWrite &write);
    // Puts the server's text of the values it was asked back for in place of the text written.
    static void takeStoredTexts(QList<QVariant> &values, const QStringList &expressions,
                                const std::optional<QStringList> &stored);
    void storeRow(const QList<QVariant> &values);

    QPointer<Connection> m_connection;
    ExecutionMode m_executionMode = ExecutionMode::Blocking;
    UpdateOptions m_updateOptions;
    bool m_active = false;
    // The origins' names and the target they give are filled in when first needed, from calls
    // that are otherwise reads (editRefusal): a cache, hence mutable.
    mutable FieldList m_fields;
    FormatOptions m_format;
    RowStore m_rows;
    mutable UpdateTarget m_updateTarget;
    mutable bool m_originsNamed = false;
    quint64 m_cursorId = 0;
    bool m_exhausted = true;
    qint64 m_rowsAffected = -1;
    QString m_lastWriteNote;
    qsizetype m_current = -1;
    bool m_eof = true;
    int m_rowsetSize = 500;
    bool m_readAhead = false;
};

} // namespace dal
