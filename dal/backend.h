#pragma once

#include "dal/dberror.h"
#include "dal/fieldinfo.h"
#include "dal/options.h"
#include "dal/paramlist.h"
#include "dal/rowstore.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace dal {

using IdentifierQuoter = std::function<QString(const QString &)>;

// The common rule: the name between the two quotes, each closing quote inside it doubled.
IdentifierQuoter delimitedQuoter(QChar open, QChar close);

// What a backend is given to open a connection: the driver identifier, the parameter lines exactly
// as the user's fields produced them, and the options that change how data is fetched.
struct ConnectionSettings
{
    QString driverId;
    ParamList params;
    FormatOptions format;
    TxOptions tx;
    int loginTimeoutSeconds = 10;
};

// One statement's outcome. Made and used on the worker thread only.
class Cursor
{
public:
    virtual ~Cursor() = default;
    // Empty when the statement produced no result set.
    virtual FieldList fields() const = 0;
    bool hasResultSet() const { return !fields().isEmpty(); }
    // Rows inserted, updated or deleted by a command; -1 when the engine does not say.
    virtual qint64 rowsAffected() const = 0;
    // Appends at most maxRows rows to store (already reset to fields()); returns how many were
    // appended. Fewer than maxRows means the result is exhausted. Throws DbError.
    virtual int fetch(RowStore &store, int maxRows) = 0;
    // Moves to the next result set of a multi-statement text; false when there is none.
    virtual bool nextResult() { return false; }
};

// One kind of database. A Backend lives on its connection's worker thread and is called only there,
// except canCancel() and cancel(), which the UI thread calls (the Working box asks whether to offer
// Cancel); the owner serialises them against the worker's opening, closing, freeing or reusing of
// statements with one mutex (CancelGate in worker.h), and calls cancel() only while a statement runs.
//
// Every kind implements the same functions in dal/backends/, so a new kind is its backend there plus
// one row in backendkinds.cpp.
class Backend
{
public:
    virtual ~Backend() = default;

    virtual QString driverId() const = 0;
    // Throws DbError with a message that never holds the password.
    virtual void open(const ConnectionSettings &settings) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // A cheap round trip telling whether the link still works (for automatic reconnection). Asked
    // after a statement failed: it must answer about the link alone, never fail because of the
    // session's state (an aborted transaction), or a reopen would silently drop that transaction.
    virtual bool isAlive() = 0;

    // Runs the text exactly as given: no parameter, macro or escape processing.
    virtual std::unique_ptr<Cursor> execute(const QString &sql) = 0;
    // Runs a statement the layer built itself, with '?' markers bound to values in order
    // (the update path of a data set, catalogue lookups by name). Returns rows affected.
    virtual qint64 executeBound(const QString &sql, const QList<QVariant> &values) = 0;

    // Called from the UI thread with the connection's cancel lock held: keep it to fixed facts.
    virtual bool canCancel() const = 0;
    // Called from the UI thread with the connection's cancel lock held while a statement runs.
    virtual void cancel() = 0;

    // Catalogue results (see metacolumns.h for their columns). fields() takes the table name as data.
    virtual std::unique_ptr<Cursor> tables() = 0;
    virtual std::unique_ptr<Cursor> fields(const QString &tableName) = 0;

    // Fills in the names of origins the driver reported by number (FieldOrigin::needsNames), with
    // one catalogue lookup for the whole list. Kinds that report names already do nothing.
    virtual void nameOrigins(FieldList &fields);

    // One identifier quoted by the connected database's rules, the closing quote doubled inside:
    // by default identifierQuoter's rule; a backend whose rule cannot be taken out replaces this.
    virtual QString quoteIdentifier(const QString &name) const { return identifierQuoter()(name); }
    // The same rule as a function of the name alone, holding copies of what it needs and never the
    // backend, so that the connection can quote on its own thread without a trip to the worker. It
    // stays right until the link is opened again (ODBC asks the driver for its quote). Empty where
    // the rule cannot be taken out: the connection then asks quoteIdentifier each time.
    virtual IdentifierQuoter identifierQuoter() const { return {}; }

    // Read only (a connection opened with TxOptions::readOnly): every statement on the link, the
    // user's Open, the catalogue and the update path alike, runs under the engine's own read-only
    // mode, so the database itself refuses any change whatever the text holds. Exec lowers that
    // guard for the one statement it runs next; raising it again is tried right after, and every
    // guarded call raises it first if it is still down, so an Exec that failed, was cancelled or
    // lost the link never leaves the connection writable. Kinds without such a mode ignore both.
    virtual void lowerReadOnlyGuard() {}
    virtual void raiseReadOnlyGuard() {}
    // The update path's test that a column of the row still holds the value the data set read,
    // compared as the database stores it: returns the condition, with its '?' markers, and appends
    // the values they take; an empty condition leaves the column out. original is the value read
    // (the row store's exact text, bound as boundValue gives it), never NULL. The default compares
    // with '=' and leaves binary columns out; kinds whose '=' is looser than the stored value
    // (trailing blanks, case, accents) or whose text of a value is not what it stores say so here.
    virtual QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                       QList<QVariant> &values) const;
    // How many rows a statement the layer built (SELECT COUNT(*) ...) counts, with its values bound.
    // Asked before the update path writes, where a table may have no transactions (MariaDB's MyISAM,
    // Aria, MEMORY) and a write of several rows could not be taken back; std::nullopt where every
    // table rolls back, and the write's own count is enough.
    virtual std::optional<qint64> countBound(const QString &sql, const QList<QVariant> &values);
    // Where an UPDATE counts the rows it changed, not the rows it found (MariaDB's servers unless
    // the client asks for found rows at login, which its ODBC driver does not), a row that already
    // held every value written counts 0. Then the update's count of the rows holding its
    // originals (buildCount) is asked again after the write, reading the rows as they are now, not
    // as the transaction first saw them; std::nullopt where the write's own count is of rows found.
    virtual std::optional<qint64> countFoundAfterUpdate(const QString &, const QList<QVariant> &) { return std::nullopt; }
    // Ends an UPDATE or DELETE of the update path so that it cannot touch more than one row, where
    // the engine has such a clause; empty elsewhere.
    virtual QString oneRowLimit() const { return {}; }
    // Rows without a key can be exact twins: equal in every column, so that nothing but the
    // engine's own row identifier tells them apart, and writing any one of them is writing the row
    // the user sees. The update path writes one of them only where all three below agree.
    // sameValueCondition, tightened where the engine's '=' also lets through a value shown
    // differently (a NUMERIC's scale, an integer beside a real of one value; text under a
    // case-blind collation is compared by its characters in sameValueCondition already): of
    // several rows that match a row's originals, only one shown exactly
    // as that row may be picked to stand for it.
    virtual QString shownValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                        QList<QVariant> &values) const
    {
        return sameValueCondition(quotedColumn, field, original, values);
    }
    // Whether sameValueCondition holds for the very value stored and no other (no collation,
    // padding or rounding of the text read lets a different value through). Default: not known.
    virtual bool sameValueIsExact(const FieldInfo &field) const;
    // The condition that picks one row, any one, of those condition finds in table, by the
    // engine's row identifier; its '?' markers are condition's, in order. Empty where the kind has
    // none to offer. Used together with oneRowLimit.
    virtual QString oneRowOf(const QString &table, const QString &condition) const;
    // How many columns table has (a SELECT * of no rows): a row shown with fewer may hide a column
    // in which its look-alikes differ.
    virtual int tableColumnCount(const QString &table);
    // Rows of a statement's result, read to the end: for the kinds' own catalogue questions.
    int countResultRows(const QString &sql);
    // Where the text the server keeps of a written value may differ from the text written (a
    // DECIMAL's scale, a FLOAT's rounding): the expression that reads a column as the data set
    // reads it, so that the row is asked back after a write; empty where the text written is the
    // text read back, or the engine compares the two alike.
    virtual QString storedTextExpression(const QString &, const FieldInfo &) const { return {}; }
    // The one row a SELECT the layer built finds, each column as text (NULL as a null QString);
    // std::nullopt when it finds none or several.
    virtual std::optional<QStringList> lookupOneRow(const QString &, const QList<QVariant> &) { return std::nullopt; }

    // Transactions the layer starts itself (the update path); readOnly per TxOptions.
    virtual void beginTransaction(bool readOnly) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Makes a pooled link as clean as a fresh one before its next user gets it: no open
    // transaction, nothing of the last user's session left where the kind allows it. Throws
    // DbError when the link cannot be made clean; the pool then drops it. The default only rolls
    // back, for kinds with no session reset of their own.
    virtual void resetSession();
};

// Creates the backend for a driver identifier of backendKinds() (backendkinds.h); throws DbError for
// an unknown identifier.
std::unique_ptr<Backend> createBackend(const QString &driverId);

} // namespace dal
