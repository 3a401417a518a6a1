#pragma once

#include "dal/fieldinfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

namespace dal {

// The table a data set's rows can be written back to, found in its SELECT text: exactly one table
// in FROM, no join, subquery, set operation, grouping or DISTINCT, and a field list of plain column
// names or "*", so that every result field is a column of that table under the same name.
//
// When the driver tells where each column comes from, the origins decide instead (targetFromOrigins):
// the table is then known by its parts, quoted when a statement is built, and each field is
// written under its base column name.
struct UpdateTarget
{
    QString table;            // the table reference exactly as the statement writes it ("s"."t", main.t)
    QStringList tableParts;   // or the table as the driver names it (schema or database, table), unquoted
    QStringList columns;      // base column name of each field; empty: the fields' own names
    QString refusal;          // why the rows cannot be written back; empty when a table is known
};

UpdateTarget findUpdateTarget(const QString &selectText);

// The target the driver's column origins describe: every field a column of one table, no column
// twice. Without a single known or reported origin there is nothing to decide from, and the caller
// falls back on findUpdateTarget. Origins still waiting for their names (FieldOrigin::needsNames) are told
// apart by number, so the answer is right before the names are known; only the table parts and
// the columns are missing then, and the names of the tables in a refusal.
std::optional<UpdateTarget> targetFromOrigins(const FieldList &fields);

// Why rows of a statement whose columns all come from one table are still not rows of that table
// (DISTINCT, grouping, a set operation at the top level); empty when nothing in the text says so,
// or when the text cannot be read.
QString rowShapeRefusal(const QString &selectText);

// The table reference for a statement: the parts quoted and joined, or the statement's own text.
QString tableReference(const UpdateTarget &target, const std::function<QString(const QString &)> &quote);
// The fields under the names the target writes them to.
FieldList writtenFields(const UpdateTarget &target, const FieldList &fields);

// A statement built by the layer with its values bound in order to the '?' markers; values never
// enter the text. A NULL value is an invalid QVariant.
struct BoundStatement
{
    QString sql;
    QList<QVariant> values;
    // The WHERE compares every field, none left out: the rows it finds hold the very values of
    // each field (as far as each comparison is exact).
    bool comparesEveryField = false;
};

using Quote = std::function<QString(const QString &)>;
// The condition that a column still holds its original (non-NULL) value, with its '?' markers, the
// values they take appended; empty leaves the column out (Backend::sameValueCondition). Without
// one, the column is compared with '=', binary columns left out.
using SameValue = std::function<QString(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                        QList<QVariant> &values)>;

// Turns the WHERE's condition into one that finds a single row of those it finds
// (Backend::oneRowOf), keeping its '?' markers in order.
using Locate = std::function<QString(const QString &condition)>;

// A value of the row store (exact text, or NULL) as the QVariant to bind for a field of that kind.
QVariant boundValue(const FieldInfo &field, const QString &text, bool isNull);

// "Where all": the WHERE names every original field the SameValue condition compares (by default
// all but binary ones: their stored text is a hexadecimal rendering, not the value), comparing
// NULLs with IS NULL. limit (Backend::oneRowLimit) ends an UPDATE or DELETE; locate, where given,
// narrows the WHERE to one of the rows it finds.
BoundStatement buildInsert(const QString &table, const FieldList &fields, const QList<QVariant> &values,
                           const Quote &quote);
// writeAll false: only fields whose value changed are written. writeAll true: every other field is
// written too, as itself ("c = c"), never from the text it was read as. Binary fields are written
// only when changed.
BoundStatement buildUpdate(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const QList<QVariant> &values, bool writeAll, const Quote &quote,
                           const SameValue &same = {}, const QString &limit = {}, const Locate &locate = {});
BoundStatement buildDelete(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const Quote &quote, const SameValue &same = {}, const QString &limit = {},
                           const Locate &locate = {});
// SELECT of the expressions (one per field; empty: not asked) of the row just written with values,
// found by all of them as the SameValue condition compares a value given (for the asked ones, one
// the server may have stored in a form of its own): what the server made of the values it was given.
BoundStatement buildStoredTexts(const QString &table, const FieldList &fields, const QList<QVariant> &values,
                                const QStringList &expressions, const Quote &quote, const SameValue &same = {});
// SELECT COUNT(*) of the rows an update or delete with the same originals would reach.
BoundStatement buildCount(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                          const Quote &quote, const SameValue &same = {});

} // namespace dal
