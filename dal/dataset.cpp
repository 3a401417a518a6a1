/*
 * Holds the rows of one query on the calling thread while the cursor they come from stays on the
 * connection's worker, known here only by its id. Opening runs a job that brings the fields and
 * the first packet; later fetches append packets until the result is exhausted, when the id
 * becomes zero. Jobs capture copies of what they need, and the loaded rows change only after the
 * wait has ended. Inserts, updates and deletes build their statements on the worker, write inside
 * a transaction, and then patch the loaded rows without running the query again.
 */
#include "dal/dataset.h"

#include "dal/connection.h"
#include "dal/tracing.h"

#include <QCoreApplication>
#include <QDateTime>

#include <algorithm>
#include <atomic>

namespace dal {

namespace {

// Frees a cursor the job still holds when it fails, but only after the job has left the cancel gate.
struct RetireOnExit
{
    Session &session;
    std::unique_ptr<Cursor> &cursor;
    ~RetireOnExit() { session.retire(std::move(cursor)); }
};

// Fetches one packet, or every packet when all is set; true when the result is exhausted. The
// store's row count goes to fetched after every packet, for a wait that shows it.
bool fetchPackets(Session &session, Cursor &cursor, RowStore &store, int rowsetSize, bool all,
                  std::atomic<qsizetype> *fetched = nullptr)
{
    for (;;) {
        const int rows = cursor.fetch(store, rowsetSize);
        if (fetched)
            fetched->store(store.rowCount(), std::memory_order_relaxed);
        // A short packet is the only sign of the end. With packets of 50, a result of 120 rows
        // ends at the third packet (20 rows), while one of exactly 100 needs a third fetch that
        // brings 0.
        if (rows < rowsetSize)
            return true;
        if (!all)
            return false;
        // Some engines let a cancelled statement go on handing over rows already on their way:
        // a fetch of every row stops at the next packet all the same.
        if (session.cancelRequested())
            throw DbError(DbError::Kind::Cancelled, operationAbortedText());
    }
}

// Date-times as the engines send them (a space, not ISO's 'T'), so a row written from a date-time
// value reads the same as one fetched.
QString dateTimeText(const QDateTime &value)
{
    // The fraction appears only when it is not zero: half a second past 10:20:30 gives
    // "10:20:30.500", the full second gives "10:20:30".
    return value.toString(value.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz" : u"yyyy-MM-dd HH:mm:ss");
}

QString resultLostText()
{
    return QCoreApplication::translate("Quillon", "La connessione è stata riaperta: il risultato precedente non è più disponibile.");
}

} // namespace

DataSet::DataSet(QObject *parent) : QObject(parent) {}

// Does not go through close(), so no closed() signal leaves an object that is being destroyed. The
// cursor is given up before detaching, while the connection can still take the job.
DataSet::~DataSet()
{
    if (m_connection) {
        dropCursor();
        m_connection->detach(this);
    }
}

void DataSet::setConnection(Connection *connection)
{
    if (connection == m_connection)
        return;
    // Closing comes first, while m_connection is still the old one: dropCursor() must post the
    // release to the worker that owns the cursor, and the new connection knows nothing of that id.
    close();
    if (m_connection)
        m_connection->detach(this);
    m_connection = connection;
    if (m_connection)
        m_connection->attach(this);
}

Connection &DataSet::requireConnection() const
{
    if (!m_connection)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Il data set non è collegato a una connessione."));
    return *m_connection;
}

// The answer for a result whose fields name no table to write to: computeUpdateTarget() falls back
// on it when targetFromOrigins() finds no target.
UpdateTarget DataSet::updateTarget() const
{
    UpdateTarget target;
    target.refusal = QCoreApplication::translate("Quillon", "Impossibile scrivere le righe di questo risultato: non provengono da una tabella.");
    return target;
}

void DataSet::open()
{
    if (m_active)
        return;
    openWith(cursorSource());
}

// Runs the source on the worker and takes over its result. The members are assigned only after
// run() has returned, so a failure throws with the data set still as it was. Options are read once
// here, and format and packet size are kept in members, so later packets are read as the first one
// was even if the connection's options change meanwhile.
void DataSet::openWith(CursorSource source)
{
    Connection &connection = requireConnection();
    connection.ensureConnected();
    const ConnectionOptions &options = connection.options();
    const FormatOptions format = options.format;
    // A packet size of 0 or less would never let a fetch come out short, and the end of the result
    // would go unnoticed; 1 is the least that works.
    const int rowsetSize = std::max(1, options.fetch.rowsetSize);
    const bool all = options.fetch.mode == FetchMode::All;
    const bool autoReconnect = options.resource.autoReconnect;

    JobResult result = connection.run(
        [source, format, rowsetSize, all, autoReconnect](Session &session, JobResult &r) {
            // Only starting the statement is covered by the reconnect. Once rows are being read, a
            // lost link fails the job instead of running the source a second time.
            std::unique_ptr<Cursor> cursor = session.withReconnect(autoReconnect, [&] { return source(session.backend()); });
            // Declared after cursor, so it is destroyed before it: on a throw the session receives
            // the cursor before the unique_ptr could free it here.
            const RetireOnExit retire{session, cursor};
            // Steps over leading results that carry no rows, such as an update placed before a
            // select, and stops at the first one that does or at the last result.
            while (!cursor->hasResultSet() && cursor->nextResult()) {
            }
            r.rowsAffected = cursor->rowsAffected();
            if (!cursor->hasResultSet())
                throw DbError(DbError::Kind::Statement,
                              QCoreApplication::translate("Quillon", "L'istruzione è stata eseguita ma non restituisce righe da mostrare."));
            r.fields = cursor->fields();
            r.rows.reset(r.fields, format);
            r.exhausted = fetchPackets(session, *cursor, r.rows, rowsetSize, all);
            // Only a cursor with rows still to come is left with the session under an id.
            // Otherwise cursorId is not set here, and the data set has nothing to release later.
            if (!r.exhausted)
                r.cursorId = session.adopt(std::move(cursor));
        },
        m_executionMode, true);

    m_fields = result.fields;
    m_format = format;
    m_rows = std::move(result.rows);
    m_cursorId = result.cursorId;
    m_exhausted = result.exhausted;
    m_rowsAffected = result.rowsAffected;
    m_rowsetSize = rowsetSize;
    // Has to be reset before computeUpdateTarget(), which reads it: left over from an earlier
    // result, it would make origins that merely have no names yet look like tables that are gone.
    m_originsNamed = false;
    m_updateTarget = computeUpdateTarget();
    m_active = true;
    m_current = m_rows.rowCount() > 0 ? 0 : -1;
    m_eof = m_rows.rowCount() == 0;
    emit opened();
    emit currentRowChanged(m_current);
}

void DataSet::close()
{
    if (!m_active)
        return;
    // Needs m_cursorId and m_connection as they are, so it comes before the state is cleared.
    // closed() is emitted last, when handlers already see an inactive, empty data set.
    dropCursor();
    m_active = false;
    m_exhausted = true;
    m_fields.clear();
    m_rows = RowStore();
    m_current = -1;
    m_eof = true;
    emit closed();
}

void DataSet::forgetConnection()
{
    // The id is cleared without posting a release, unlike in close(): this path sends nothing to
    // the connection. m_connection is null before closed() goes out, so a handler cannot reach the
    // connection through this data set.
    m_cursorId = 0;
    const bool wasActive = m_active;
    m_active = false;
    m_exhausted = true;
    m_fields.clear();
    m_rows = RowStore();
    m_current = -1;
    m_eof = true;
    m_connection = nullptr;
    if (wasActive)
        emit closed();
}

// Posts the release and does not wait, so closing costs no round trip. The job captures the id by
// value because it may run after this data set has moved on or been destroyed.
void DataSet::dropCursor()
{
    if (m_cursorId && m_connection) {
        const quint64 id = m_cursorId;
        m_connection->post([id](Session &session, JobResult &) { session.release(id); });
    }
    m_cursorId = 0;
}

// Case is ignored and the first match wins: in a join that yields "id" twice, only the first can
// be reached by name, the second by its index alone. Returns -1 when there is none.
int DataSet::fieldIndex(const QString &name) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

int DataSet::fetchMore()
{
    if (!canFetchMore())
        return 0;
    return fetch(false);
}

void DataSet::fetchAll(const std::function<bool(qsizetype)> &progress)
{
    // An empty progress function becomes a null pointer, which sends fetch() through the
    // connection's ordinary waiter; only a real one selects runPolling(), where returning false
    // cancels the job.
    if (canFetchMore())
        fetch(true, progress ? &progress : nullptr);
}

namespace {

// The packet after the one just handed over, read while the caller uses that one; the next fetch
// of the cursor takes it.
Session::FollowUp readNextPacket(quint64 id, const FieldList &fields, const FormatOptions &format, int rowsetSize)
{
    // Fields and format are copied because this runs after the fetch that queued it has ended,
    // possibly while the data set is being closed.
    return [id, fields, format, rowsetSize](Session &s) {
        Cursor *next = s.cursor(id);
        if (!next)
            return;  // released meanwhile: nobody will ask
        // Nobody waits for this job, so an error is not thrown but stored in the packet beside the
        // rows that had arrived. The fetch that takes the packet throws it then.
        Session::ReadAhead packet;
        packet.rows.reset(fields, format);
        try {
            packet.exhausted = next->fetch(packet.rows, rowsetSize) < rowsetSize;
        } catch (const DbError &error) {
            packet.error = error;
        } catch (const std::exception &error) {
            packet.error = DbError(DbError::Kind::Usage, QString::fromLocal8Bit(error.what()));
        }
        // Stopped by the user, whatever the engine answered: the fetch that takes it says so.
        if (s.cancelRequested())
            packet.error = DbError(DbError::Kind::Cancelled, operationAbortedText());
        s.keepReadAhead(id, std::move(packet));
    };
}

} // namespace

// Shared by fetchMore() and fetchAll(). The job reads one packet or all that remain, and the rows
// are then appended on this thread. A failure still delivers the rows that came before it: they
// are appended and announced first, and the error is thrown last. Returns the number of rows
// added.
int DataSet::fetch(bool all, const std::function<bool(qsizetype)> *progress)
{
    Connection &connection = requireConnection();
    const quint64 id = m_cursorId;
    const FieldList fields = m_fields;
    const FormatOptions format = m_format;
    const int rowsetSize = m_rowsetSize;
    // No packet is read ahead when all rows are wanted: that fetch leaves the cursor exhausted, so
    // there is nothing to prepare.
    const bool readAhead = m_readAhead && !all;
    // Written by the worker and read by the polling thread, hence atomic; job and poll function
    // share its ownership. Relaxed order is enough because the count is only displayed, and the
    // rows themselves arrive through the job's result.
    auto fetched = std::make_shared<std::atomic<qsizetype>>(0);
    Worker::Job job = [id, fields, format, rowsetSize, all, readAhead, fetched](Session &session, JobResult &r) {
        r.cursorId = id;
        // The id is looked up on each run, since the session may no longer hold the cursor, for
        // instance after the link was opened again. The rest of the result cannot be resumed then,
        // so the job fails rather than run the query again.
        Cursor *cursor = session.cursor(id);
        if (!cursor)
            throw DbError(DbError::Kind::Connection, resultLostText());
        try {
            // A packet read ahead is this fetch's first: rows come in the order the cursor gave them.
            if (std::optional<Session::ReadAhead> ahead = session.takeReadAhead(id)) {
                r.rows = std::move(ahead->rows);
                r.exhausted = ahead->exhausted;
                if (ahead->error)
                    throw *ahead->error;  // with the rows that had arrived, as a fetch failing now would
                // Published here because fetchPackets() reports only after its own next packet;
                // until then the progress would leave out the rows read ahead.
                fetched->store(r.rows.rowCount(), std::memory_order_relaxed);
                if (!r.exhausted && all)
                    r.exhausted = fetchPackets(session, *cursor, r.rows, rowsetSize, all, fetched.get());
            } else {
                r.rows.reset(fields, format);
                r.exhausted = fetchPackets(session, *cursor, r.rows, rowsetSize, all, fetched.get());
            }
        } catch (const DbError &) {
            // Covers a failed fetch and an error carried by a packet read ahead alike: after
            // either, the cursor is of no more use and is released at once on its own thread.
            session.release(id);
            throw;
        }
        if (r.exhausted) {
            session.release(id);
            r.cursorId = 0;
            return;
        }
        // Queued only when rows remain and the cursor is still held; both exits above have
        // released it.
        if (readAhead)
            session.runNext(readNextPacket(id, fields, format, rowsetSize));
    };
    // The job counts only its own rows, so the rows already loaded are added for the progress:
    // with 200 loaded and 50 read so far, it receives 250.
    const qsizetype before = m_rows.rowCount();
    JobResult result = progress ? connection.runPolling(std::move(job),
                                                        [progress, fetched, before] {
                                                            return (*progress)(before + fetched->load(std::memory_order_relaxed));
                                                        })
                                : connection.runKeepingResult(std::move(job), m_executionMode, true);
    if (result.error) {
        // A result that failed or was cancelled half-way ends where it is: the rows that had
        // arrived stay, no more come.
        dropCursor();
        result.exhausted = true;
    }
    m_exhausted = result.exhausted;
    if (m_exhausted)
        m_cursorId = 0;
    const qsizetype first = m_rows.rowCount();
    m_rows.append(std::move(result.rows));
    const qsizetype added = m_rows.rowCount() - first;
    // An empty last packet emits nothing: with added at 0 the range would end before it begins.
    if (added > 0)
        emit rowsAppended(first, first + added - 1);
    if (result.error)
        throw *result.error;
    return int(added);
}

void DataSet::first()
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Il data set è chiuso."));
    // An open result may have no rows loaded yet while more can come, so one packet is asked for
    // before the data set is declared empty.
    if (m_rows.rowCount() == 0 && canFetchMore())
        fetchMore();
    m_current = m_rows.rowCount() > 0 ? 0 : -1;
    m_eof = m_rows.rowCount() == 0;
    emit currentRowChanged(m_current);
}

void DataSet::next()
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Il data set è chiuso."));
    if (m_eof)
        return;
    // On the last loaded row another packet is fetched before giving up. With 50 rows loaded and
    // row 49 current, 49 + 1 >= 50 triggers the fetch; if it adds nothing, m_eof is set, the
    // current row stays 49 and no signal is sent.
    if (m_current + 1 >= m_rows.rowCount() && canFetchMore())
        fetchMore();
    if (m_current + 1 < m_rows.rowCount()) {
        ++m_current;
        emit currentRowChanged(m_current);
    } else {
        m_eof = true;
    }
}

void DataSet::setCurrentRow(qsizetype row)
{
    if (row < 0 || row >= m_rows.rowCount() || row == m_current)
        return;
    m_current = row;
    m_eof = false;
    emit currentRowChanged(m_current);
}

QString DataSet::fieldText(int column) const
{
    return m_rows.text(m_current, column);
}

QString DataSet::fieldText(const QString &name) const
{
    const int column = fieldIndex(name);
    if (column < 0)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Campo \"%1\" non trovato.").arg(name));
    return fieldText(column);
}

bool DataSet::isNull(int column) const
{
    return m_rows.isNull(m_current, column);
}

// Takes the stored texts, not those shown through the format options: these values go into the
// conditions that find the row on the server, where a trimmed or nulled text might not match.
QList<QVariant> DataSet::rowValues(qsizetype row) const
{
    QList<QVariant> values;
    values.reserve(m_fields.size());
    for (int column = 0; column < m_fields.size(); ++column)
        values.append(boundValue(m_fields.at(column), m_rows.storedText(row, column), m_rows.storedIsNull(row, column)));
    return values;
}

// The first refusal found is kept: one from the origins, then one from the shape of the query,
// then a missing table name. Names are judged only after nameOrigins() has run, because until then
// their absence just means nobody has asked.
UpdateTarget DataSet::computeUpdateTarget() const
{
    std::optional<UpdateTarget> target = targetFromOrigins(m_fields);
    if (!target)
        return updateTarget();
    if (target->refusal.isEmpty()) {
        const QString shape = shapeRefusal();
        if (!shape.isEmpty())
            target->refusal = shape;
    }
    if (target->refusal.isEmpty() && m_originsNamed && originsNeedNames())
        target->refusal = QCoreApplication::translate("Quillon", "La tabella da cui provengono le righe non esiste più: il risultato non è "
                                         "modificabile.");
    return *target;
}

bool DataSet::originsNeedNames() const
{
    return std::any_of(m_fields.cbegin(), m_fields.cend(), [](const FieldInfo &f) { return f.origin.needsNames(); });
}

// Resolves the origins' tables on the worker and judges again whether the rows can be written.
// Both the fields and the flag must be set before computeUpdateTarget(), which reads them. If the
// job throws, the flag stays false and the next check tries again; once set, it holds until the
// data set is opened anew.
void DataSet::nameOrigins() const
{
    Connection &connection = requireConnection();
    const bool autoReconnect = connection.options().resource.autoReconnect;
    const FieldList fields = m_fields;
    const JobResult result = connection.run(
        [fields, autoReconnect](Session &session, JobResult &r) {
            r.fields = fields;
            session.withReconnect(autoReconnect, [&] { session.backend().nameOrigins(r.fields); });
        },
        m_executionMode, true);
    m_fields = result.fields;
    m_originsNamed = true;
    m_updateTarget = computeUpdateTarget();
}

// The common gate of insertRow(), updateRow(), deleteRow() and editRefusal(), throwing at the
// first rule broken. Read-only on either the data set or its connection is enough to refuse.
// values is null where none are written, as for a deletion; otherwise its size must match the
// fields, so 2 values for 3 fields are refused.
void DataSet::checkWritable(const QString &operation, bool enabled, const QList<QVariant> *values,
                            bool forWrite) const
{
    if (!m_active)
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Il data set è chiuso."));
    const Connection &connection = requireConnection();
    if (m_updateOptions.readOnly || connection.options().update.readOnly)
        throw DbError(DbError::Kind::ReadOnly,
                      QCoreApplication::translate("Quillon", "Il data set è in sola lettura: %1 non è permesso.").arg(operation));
    if (!enabled)
        throw DbError(DbError::Kind::ReadOnly,
                      QCoreApplication::translate("Quillon", "%1 non è abilitato per questo data set.").arg(operation));
    // Only a write needs the names; a refusal wants them to name the tables, but not at the price
    // of reading the rest of a result still streaming on the connection.
    if (!m_originsNamed && originsNeedNames() && (forWrite || (!m_updateTarget.refusal.isEmpty() && !canFetchMore())))
        nameOrigins();
    if (!m_updateTarget.refusal.isEmpty())
        throw DbError(DbError::Kind::Usage, m_updateTarget.refusal);
    if (values && values->size() != m_fields.size())
        throw DbError(DbError::Kind::Usage,
                      QCoreApplication::translate("Quillon", "Servono %1 valori, uno per campo; ne sono stati dati %2.")
                          .arg(m_fields.size())
                          .arg(values->size()));
}

QString DataSet::editRefusal() const
{
    try {
        // Asks as an edit would, but with enabled fixed to true and forWrite false: enableUpdate
        // is not consulted, and an empty answer may come before the names of the origins have been
        // resolved.
        checkWritable(QCoreApplication::translate("Quillon", "la modifica"), true, nullptr, false);
    } catch (const DbError &error) {
        return error.message();
    }
    return {};
}

namespace {

DbError rowNotFound()
{
    return DbError(DbError::Kind::Statement, QCoreApplication::translate("Quillon", "Riga non trovata: forse è stata modificata o cancellata da un "
                                                            "altro utente. Nulla è stato scritto."));
}

DbError notOneRow(qint64 rows)
{
    return DbError(DbError::Kind::Statement,
                   QCoreApplication::translate("Quillon", "L'istruzione avrebbe interessato %1 righe invece di una. Nulla è stato scritto.").arg(rows));
}

// The function returned refers to the backend, so it may be used only inside the job that obtained
// it.
SameValue sameValueOn(const Backend &backend)
{
    return [&backend](const QString &column, const FieldInfo &field, const QVariant &original, QList<QVariant> &values) {
        return backend.sameValueCondition(column, field, original, values);
    };
}

// For picking the one row written among those the originals find: only a row shown exactly as
// the user's (1.50 beside 1.5, the integer 1 beside the real 1.0) may stand for it.
SameValue shownValueOn(const Backend &backend)
{
    return [&backend](const QString &column, const FieldInfo &field, const QVariant &original, QList<QVariant> &values) {
        return backend.shownValueCondition(column, field, original, values);
    };
}

// The write narrowed by build to one of the rows its originals find; empty where rows found alike
// could still differ in a field's stored value, or the kind has no way to pick one.
BoundStatement oneOfTwins(const Backend &backend, const QString &table, const FieldList &fields,
                          const QList<QVariant> &original, const std::function<BoundStatement(const Locate &)> &build)
{
    // The condition is only a probe: an empty answer to a condition that is always true means this
    // kind of database offers no way to pick one row.
    if (backend.oneRowOf(table, QStringLiteral("1 = 1")).isEmpty())
        return {};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (!original.value(i).isNull() && !backend.sameValueIsExact(fields.at(i)))
            return {};
    }
    const Locate locate = [&backend, &table](const QString &condition) { return backend.oneRowOf(table, condition); };
    BoundStatement st = build(locate);
    // A statement that leaves some field uncompared could pick a row that differs there, so it is
    // discarded, and an empty one makes twinsWritable() answer no.
    return st.comparesEveryField ? st : BoundStatement{};
}

} // namespace

// Runs one write in its own transaction and returns the texts the server stored for it, if they
// were asked for and found. build runs on the worker because it needs the backend, and runs again
// if the link is reopened, so it must start afresh each time. Any DbError from the write rolls the
// transaction back and reaches the caller.
std::optional<QStringList> DataSet::writeRow(std::function<RowWrite(Backend &)> build)
{
    Connection &connection = requireConnection();
    const bool txReadOnly = connection.options().tx.readOnly;
    const bool autoReconnect = connection.options().resource.autoReconnect;
    const auto stored = std::make_shared<std::optional<QStringList>>();
    const auto twins = std::make_shared<qint64>(0);
    // Cleared before the write, so a note about twins cannot outlast the write it belongs to, even
    // if this one fails.
    m_lastWriteNote.clear();
    connection.run(
        [build, txReadOnly, autoReconnect, stored, twins](Session &session, JobResult &r) {
            session.withReconnect(autoReconnect, [&] {
                Backend &backend = session.backend();
                const RowWrite write = build(backend);
                *twins = 0;
                // Nothing to write, as when an update changes no value: it returns before a
                // transaction is begun, and stored stays empty.
                if (write.statement.sql.isEmpty()) {
                    r.rowsAffected = 0;
                    return;
                }
                backend.beginTransaction(txReadOnly);
                try {
                    // The check for exactly one row happens in here, before the commit below: its
                    // exception leads to the rollback, so a write that reached too many rows is
                    // not kept.
                    const qint64 affected = writeOneRow(backend, write, txReadOnly, *twins);
                    if (!write.stored.sql.isEmpty()) {
                        try {
                            *stored = backend.lookupOneRow(write.stored.sql, write.stored.values);
                        } catch (const DbError &) {
                            // The row is written; only its text as the server keeps it is unknown.
                            stored->reset();
                        }
                    }
                    backend.commit();
                    r.rowsAffected = affected;
                    qCDebug(backendTrace(backend.driverId())) << "write:" << affected << "row, twins:" << *twins;
                } catch (const DbError &error) {
                    qCDebug(backendTrace(backend.driverId())) << "write refused or failed, rolled back; native code"
                                                               << error.nativeCode();
                    try {
                        backend.rollback();
                    } catch (const DbError &) {
                        // The first error is the one that explains what happened.
                    }
                    // The inner handler has ended by now, so this throws the write's own error
                    // again, not one from the rollback.
                    throw;
                }
            });
        },
        m_executionMode, true);
    if (*twins > 1)
        m_lastWriteNote = QCoreApplication::translate("Quillon", "Scritta una sola riga, quella mostrata: le righe che il "
                                                                 "database trova uguali a questa in ogni colonna sono %1.")
                              .arg(*twins);
    return *stored;
}

// Tells whether one of several matching rows may stand for the others. The table must have exactly
// as many columns as were compared: with 5 in the table and 4 in the result, the rows could differ
// in the fifth, and picking one would be a guess.
bool DataSet::twinsWritable(Backend &backend, const RowWrite &write)
{
    if (write.oneOfTwins.sql.isEmpty())
        return false;
    try {
        return backend.tableColumnCount(write.table) == write.columns;
    } catch (const DbError &) {
        // Unknown: the rows may differ in what is not shown, and the refusal stands.
        return false;
    }
}

// Carries out the write and insists on one row, in the transaction writeRow() has begun. If the
// matches can be counted first, the right statement is chosen before anything is written; if not,
// the write's own count decides, and one that met several rows is undone and repeated for one.
// twins receives how many rows matched when there were several.
qint64 DataSet::writeOneRow(Backend &backend, const RowWrite &write, bool txReadOnly, qint64 &twins)
{
    // Where a table may have no transactions, a write that reached several rows could not be
    // taken back: the rows are counted first, and only one is written.
    bool located = false;
    // An insert sets no matching query, so it goes straight to its statement; the count may also
    // come back without a value, and the write is then tried directly.
    if (!write.matching.sql.isEmpty()) {
        if (const std::optional<qint64> matching = backend.countBound(write.matching.sql, write.matching.values)) {
            if (*matching == 0)
                throw rowNotFound();
            if (*matching > 1) {
                if (!twinsWritable(backend, write))
                    throw notOneRow(*matching);
                // With 3 matches, twins becomes 3 and oneOfTwins runs in place of the plain
                // statement, which would have reached all three.
                twins = *matching;
                located = true;
            }
        }
    }
    const BoundStatement &first = located ? write.oneOfTwins : write.statement;
    qint64 affected = backend.executeBound(first.sql, first.values);
    if (affected == 0 && write.update) {
        // Typed again as it was ('1.50' for 1.5), the values change nothing, and some servers
        // count only changed rows: the row is there if its originals still find it now (all of
        // the twins, when one of them was written).
        const std::optional<qint64> found = backend.countFoundAfterUpdate(write.matching.sql, write.matching.values);
        // After a write aimed at one twin, the count still finds the whole group: 3 found is taken
        // as 1 row written. Without that limit the check below would refuse it as 3.
        if (found)
            affected = located ? std::min<qint64>(*found, 1) : *found;
    }
    if (affected > 1 && !located && twinsWritable(backend, write)) {
        // Nothing was counted first: the write itself met the twins. It is taken back whole, and
        // one of them is written instead.
        twins = affected;
        // The rollback also ends the transaction, so a new one is begun: writeRow() will commit or
        // roll back whatever is open when this returns.
        backend.rollback();
        backend.beginTransaction(txReadOnly);
        affected = backend.executeBound(write.oneOfTwins.sql, write.oneOfTwins.values);
        // The first try accepts only a row shown exactly like the user's. If none is, the looser
        // comparison that met the twins in the first place picks one of them.
        if (affected == 0 && !write.oneOfLookAlikes.sql.isEmpty())
            affected = backend.executeBound(write.oneOfLookAlikes.sql, write.oneOfLookAlikes.values);
    }
    // Both throws below end in writeRow()'s rollback. For a deletion, zero rows leads straight
    // here, since the second count above is made only for updates.
    if (affected == 0)
        throw rowNotFound();
    if (affected > 1)
        throw notOneRow(affected);
    return affected;
}

// Replaces the values written with the texts the server keeps, so that a later write finds the row
// by them. expressions and values must follow the same field order.
void DataSet::takeStoredTexts(QList<QVariant> &values, const QStringList &expressions,
                              const std::optional<QStringList> &stored)
{
    // Without the row found once (a twin in its other fields), the text written stays: the next
    // write may then not find the row, but never reaches another.
    if (!stored)
        return;
    // stored holds one text per expression that is not empty, so it needs its own index. With
    // expressions "", a, "", b and stored texts x, y, value 1 becomes x and value 3 becomes y,
    // while 0 and 2 stay.
    qsizetype next = 0;
    for (qsizetype i = 0; i < expressions.size() && i < values.size(); ++i) {
        if (!expressions.at(i).isEmpty())
            values[i] = stored->value(next++);
    }
}

// Appends one row at the end, turning each value into the text form the store keeps. Binary data
// becomes lowercase hex, so the bytes 0A FF are kept as "0aff"; the null test comes first because
// a null value still has a type.
void DataSet::storeRow(const QList<QVariant> &values)
{
    m_rows.beginRow();
    for (const QVariant &value : values) {
        if (value.isNull())
            m_rows.addNull();
        else if (value.typeId() == QMetaType::QByteArray)
            m_rows.addUtf8(value.toByteArray().toHex().toStdString());
        else if (value.typeId() == QMetaType::Bool)
            m_rows.addUtf8(value.toBool() ? "true" : "false");
        else if (value.typeId() == QMetaType::QDateTime)
            m_rows.addText(dateTimeText(value.toDateTime()));
        else if (value.typeId() == QMetaType::QTime)
            m_rows.addText(value.toTime().toString(value.toTime().msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss"));
        else
            m_rows.addText(value.toString());
    }
    m_rows.endRow();
}

void DataSet::insertRow(const QList<QVariant> &values)
{
    checkWritable(QStringLiteral("l'inserimento"), m_updateOptions.enableInsert, &values, true);
    // Copied for the worker: the job must not read the data set's members while this thread waits
    // and goes on repainting.
    const UpdateTarget target = m_updateTarget;
    const FieldList fields = writtenFields(target, m_fields);
    // Filled by the job and read here after writeRow() has returned; shared ownership lets the
    // stored function and this method use the same list.
    const auto expressions = std::make_shared<QStringList>();
    const std::optional<QStringList> stored = writeRow([target, fields, values, expressions](Backend &backend) {
        const Quote quote = [&backend](const QString &name) { return backend.quoteIdentifier(name); };
        const QString table = tableReference(target, quote);
        expressions->clear();  // built again when a lost connection is opened again
        // A null value gets an empty expression: there is no text to ask back for it, and
        // takeStoredTexts() skips it.
        for (qsizetype i = 0; i < fields.size(); ++i)
            expressions->append(values.value(i).isNull() ? QString()
                                                         : backend.storedTextExpression(quote(fields.at(i).name), fields.at(i)));
        RowWrite write;
        write.statement = buildInsert(table, fields, values, quote);
        write.stored = buildStoredTexts(table, fields, values, *expressions, quote, sameValueOn(backend));
        return write;
    });
    QList<QVariant> kept = values;
    takeStoredTexts(kept, *expressions, stored);
    // The new row goes after the rows loaded so far, even if more are still to come from the
    // cursor; the query's own order is not applied to it.
    const qsizetype row = m_rows.rowCount();
    storeRow(kept);
    emit rowsAppended(row, row);
}

// Finds the row by its original values, writes the new ones and replaces the loaded row. Values
// that only repeat what is shown are first turned back into the stored ones, and the loaded row is
// not touched until the write has been committed.
void DataSet::updateRow(qsizetype row, const QList<QVariant> &given)
{
    checkWritable(QCoreApplication::translate("Quillon", "la modifica"), m_updateOptions.enableUpdate, &given, true);
    if (row < 0 || row >= m_rows.rowCount())
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Riga %1 inesistente.").arg(row));
    const UpdateTarget target = m_updateTarget;
    const FieldList fields = writtenFields(target, m_fields);
    const QList<QVariant> original = rowValues(row);
    // A value given back as the row shows it (trimmed, or NULL for empty text) is the value the
    // row holds: left as stored, not written over with what the grid made of it.
    QList<QVariant> values = given;
    for (int column = 0; column < m_fields.size(); ++column) {
        const QVariant shown = boundValue(m_fields.at(column), m_rows.text(row, column), m_rows.isNull(row, column));
        const QVariant &value = values.at(column);
        // Two nulls are equal, and otherwise the texts decide. If the row holds "abc  " and shows
        // "abc" after trimming, a given "abc" is replaced by "abc  ", so the field does not count
        // as changed.
        if (shown.isNull() == value.isNull() && (shown.isNull() || shown.toString() == value.toString()))
            values[column] = original.at(column);
    }
    const bool writeAll = !m_updateOptions.updateChangedFields;
    const auto expressions = std::make_shared<QStringList>();
    const std::optional<QStringList> stored = writeRow([target, fields, original, values, writeAll, expressions](Backend &backend) {
        const Quote quote = [&backend](const QString &name) { return backend.quoteIdentifier(name); };
        const QString table = tableReference(target, quote);
        const SameValue same = sameValueOn(backend);
        const QString limit = backend.oneRowLimit();
        RowWrite write;
        write.statement = buildUpdate(table, fields, original, values, writeAll, quote, same, limit);
        write.update = true;
        // Without a statement writeRow() stops at once, so the count and the variants for twins,
        // some of which question the backend, are not built.
        if (!write.statement.sql.isEmpty()) {
            write.matching = buildCount(table, fields, original, quote, same);
            write.oneOfTwins = oneOfTwins(backend, table, fields, original, [&](const Locate &locate) {
                return buildUpdate(table, fields, original, values, writeAll, quote, shownValueOn(backend), limit, locate);
            });
            // Differs from oneOfTwins only in the comparison: by equal value rather than by equal
            // appearance. writeOneRow() turns to it when the stricter one finds no row.
            write.oneOfLookAlikes = oneOfTwins(backend, table, fields, original, [&](const Locate &locate) {
                return buildUpdate(table, fields, original, values, writeAll, quote, same, limit, locate);
            });
            write.table = table;
            write.columns = int(fields.size());
            expressions->clear();  // built again when a lost connection is opened again
            // Only the values just written are asked back; the others are the originals, already
            // the server's own text.
            for (qsizetype i = 0; i < fields.size(); ++i) {
                const QVariant &value = values.value(i);
                // With original 1.5 and 7 and given 2.50 and 7, only the first is asked back; the
                // server may keep it as 2.5, and the next write has to look for that.
                const bool written = !value.isNull() && value.toString() != original.value(i).toString();
                expressions->append(written ? backend.storedTextExpression(quote(fields.at(i).name), fields.at(i)) : QString());
            }
            write.stored = buildStoredTexts(table, fields, values, *expressions, quote, same);
        }
        return write;
    });
    QList<QVariant> kept = values;
    takeStoredTexts(kept, *expressions, stored);
    // storeRow() can only append, so the new version is built at the end and then moved to the
    // edited row's place; the other rows keep their numbers.
    storeRow(kept);
    m_rows.moveLastRowTo(row);
    emit rowChanged(row);
}

void DataSet::deleteRow(qsizetype row)
{
    checkWritable(QCoreApplication::translate("Quillon", "la cancellazione"), m_updateOptions.enableDelete, nullptr, true);
    if (row < 0 || row >= m_rows.rowCount())
        throw DbError(DbError::Kind::Usage, QCoreApplication::translate("Quillon", "Riga %1 inesistente.").arg(row));
    const UpdateTarget target = m_updateTarget;
    const FieldList fields = writtenFields(target, m_fields);
    const QList<QVariant> original = rowValues(row);
    // No stored texts are requested and the result is ignored. If the write throws, the lines that
    // remove the loaded row are not reached, and the row stays visible.
    writeRow([target, fields, original](Backend &backend) {
        const Quote quote = [&backend](const QString &name) { return backend.quoteIdentifier(name); };
        const QString table = tableReference(target, quote);
        const SameValue same = sameValueOn(backend);
        const QString limit = backend.oneRowLimit();
        RowWrite write;
        write.statement = buildDelete(table, fields, original, quote, same, limit);
        write.matching = buildCount(table, fields, original, quote, same);
        write.oneOfTwins = oneOfTwins(backend, table, fields, original, [&](const Locate &locate) {
            return buildDelete(table, fields, original, quote, shownValueOn(backend), limit, locate);
        });
        write.oneOfLookAlikes = oneOfTwins(backend, table, fields, original, [&](const Locate &locate) {
            return buildDelete(table, fields, original, quote, same, limit, locate);
        });
        write.table = table;
        write.columns = int(fields.size());
        return write;
    });
    m_rows.removeRow(row);
    emit rowsRemoved(row, row);
    // Only a current row now past the end is moved. Deleting row 2 of 3 while it is current gives
    // 1; deleting the only row gives -1 and sets m_eof.
    if (m_current >= m_rows.rowCount()) {
        m_current = m_rows.rowCount() - 1;
        m_eof = m_rows.rowCount() == 0;
        emit currentRowChanged(m_current);
    }
}

} // namespace dal
