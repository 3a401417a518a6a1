#pragma once

#include "dal/fieldinfo.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <functional>

namespace dal {

// The table a data set's rows can be written back to, found in its SELECT text: exactly one table
// in FROM, no join, subquery, set operation, grouping or DISTINCT, and a field list of plain column
// names or "*", so that every result field is a column of that table under the same name.
struct UpdateTarget
{
    QString table;    // the table reference exactly as the statement writes it ("s"."t", main.t)
    QString refusal;  // why the rows cannot be written back; empty when table is known
};

UpdateTarget findUpdateTarget(const QString &selectText);

// A statement built by the layer with its values bound in order to the '?' markers; values never
// enter the text. A NULL value is an invalid QVariant.
struct BoundStatement
{
    QString sql;
    QList<QVariant> values;
};

using Quote = std::function<QString(const QString &)>;

// A value of the row store (exact text, or NULL) as the QVariant to bind for a field of that kind.
QVariant boundValue(const FieldInfo &field, const QString &text, bool isNull);

// "Where all": the WHERE names every original field except binary ones (their stored text is a
// hexadecimal rendering, not the value), comparing NULLs with IS NULL.
BoundStatement buildInsert(const QString &table, const FieldList &fields, const QList<QVariant> &values,
                           const Quote &quote);
// writeAll false: only fields whose value changed are written. Binary fields are written only when
// changed, for the same reason they stay out of the WHERE.
BoundStatement buildUpdate(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const QList<QVariant> &values, bool writeAll, const Quote &quote);
BoundStatement buildDelete(const QString &table, const FieldList &fields, const QList<QVariant> &original,
                           const Quote &quote);

} // namespace dal
