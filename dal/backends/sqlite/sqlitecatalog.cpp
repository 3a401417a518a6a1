#include "dal/backends/sqlite/sqlitelibrary.h"
#include "dal/backends/sqlite/sqlitecatalog.h"

#include "dal/backends/sqlite/sqlitestatement.h"
#include "dal/backends/sqlite/sqlitetypes.h"
#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

namespace dal::sqlite {

std::unique_ptr<Cursor> tableList(sqlite3 *db)
{
    // Ordinary tables of the main database: no views, no virtual or shadow tables, no
    // sqlite_ internals, nothing temporary.
    auto cursor = std::make_unique<MemoryCursor>(tableListFields());
    // The escape makes the underscore literal. As a LIKE wildcard it would match any character,
    // and a user's table named "sqlites" would vanish from the list.
    Statement st(db, "SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                     "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name");
    int recno = 0;
    while (st.step()) {
        cursor->addRow({QString::number(++recno), QStringLiteral("main"), QLatin1String(""), st.text(0),
                        QStringLiteral("TABLE"), QStringLiteral("MYSELF")});
    }
    return cursor;
}

std::unique_ptr<Cursor> fieldList(sqlite3 *db, const QString &tableName, int maxStringSize)
{
    auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
    QString table = tableName;
    bool withoutRowid = false;
    {
        // NOCASE folds ASCII letters only, so names differing in the case of an accented letter
        // stay different.
        Statement st(db, "SELECT name, wr FROM pragma_table_list WHERE schema = 'main' AND type = 'table' "
                         "AND name = ?1 COLLATE NOCASE");
        st.bindText(1, tableName);
        if (!st.step())
            return cursor;  // no such table: an empty list
        // From here on the stored spelling is used: asking for "orders" lists the columns under
        // "Orders" if it was created so.
        table = st.text(0);
        withoutRowid = st.integer(1) != 0;
    }
    struct Column
    {
        QString name, type, defaultValue;
        bool notNull, hasDefault;
        int pk;
    };
    QList<Column> columns;
    int pkColumns = 0;
    {
        // hidden 1 marks a virtual table's hidden column; generated columns (2, 3) are listed.
        Statement st(db, "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_xinfo(?1, 'main') "
                         "WHERE hidden <> 1 ORDER BY cid");
        st.bindText(1, table);
        while (st.step()) {
            // The values follow the order of the members, not of the SELECT. pk is the column's
            // place in the key counted from 1, or 0 outside it. DEFAULT NULL arrives as the text
            // "NULL", so it counts as a default.
            const Column column{st.text(0), st.text(1), st.text(3), st.integer(2) != 0,
                                api().columnType(st.get(), 3) != SQLITE_NULL, int(st.integer(4))};
            if (column.pk > 0)
                ++pkColumns;
            columns.append(column);
        }
    }
    int position = 0;
    for (const Column &column : std::as_const(columns)) {
        ++position;
        const DeclaredType type = classifyDeclaredType(column.type, maxStringSize);
        // A lone INTEGER PRIMARY KEY is the rowid: never NULL, numbered automatically.
        const bool rowid = !withoutRowid && column.pk > 0 && pkColumns == 1
                           && column.type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0;
        QStringList attributes{column.notNull || rowid ? QStringLiteral("NotNull") : QStringLiteral("Nullable")};
        if (column.pk > 0)
            attributes.append(QStringLiteral("PrimaryKey"));
        if (rowid)
            attributes.append(QStringLiteral("AutoIncrement"));
        if (column.hasDefault)
            attributes.append(QStringLiteral("Default"));
        const bool text = type.kind == FieldKind::Text || type.kind == FieldKind::LongText;
        // Unknown numbers become null strings: NUMERIC(10,2) gives precision 10 and scale 2,
        // NUMERIC(10) gives 10 and 0, plain NUMERIC neither.
        cursor->addRow({QString::number(position), QStringLiteral("main"), QLatin1String(""), table, column.name,
                        QString::number(position), metaDataTypeName(type.kind), column.type,
                        attributes.join(QLatin1Char(',')),
                        type.precision >= 0 ? QString::number(type.precision) : QString(),
                        type.scale >= 0 ? QString::number(type.scale) : QString(),
                        text && type.size > 0 ? QString::number(type.size) : QString()});
    }
    return cursor;
}

} // namespace dal::sqlite
