#pragma once

#include "dal/fieldinfo.h"
#include "dal/rowstore.h"

#include <QList>
#include <QString>
#include <QVariant>

struct sqlite3_stmt;

namespace dal::sqlite {

// How a declared column type maps to the layer's kinds.
struct DeclaredType
{
    FieldKind kind = FieldKind::Other;
    int size = 0;        // characters of a sized text type
    int precision = -1;  // of NUMERIC(p,s) and the like
    int scale = -1;
};
DeclaredType classifyDeclaredType(const QString &declared, int maxStringSize);

// The kind of an expression's column, which has no declared type, from the type of its first value.
FieldKind kindOfValue(int type);

// Turns the library's memory statistics off; called before anything else touches the library.
void configureLibrary();

// Appends one value of the current row to the store as the layer's text: integers and reals as
// exact digits, blobs as hexadecimal, text as stored.
void addValue(RowStore &store, sqlite3_stmt *stmt, int column);

// The condition that finds a column holding exactly the value read from it, with its bound value.
QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                           QList<QVariant> &values);

// One row, by its rowid, of those condition finds in table (Backend::oneRowOf). A WITHOUT ROWID
// table has a primary key, so it never holds twins and never gets here.
QString oneRowOf(const QString &table, const QString &condition);

} // namespace dal::sqlite
