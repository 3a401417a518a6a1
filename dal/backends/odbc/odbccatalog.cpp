/*
 * Answers the table-list and field-list requests with the ODBC catalogue functions and hands the
 * result back as an in-memory cursor in the layer's own column layout. Both paths have the same
 * shape: a Statement runs one catalogue call, readRows drains it into text, and the rows are then
 * filtered again here, because the filters given to the driver may let through more than was asked
 * for. The field list also looks up primary keys on a second statement, opened once the first has
 * been freed. Row positions are zero-based, so at(3) is the ODBC result's column 4.
 */
#include "dal/backends/odbc/odbccatalog.h"

#include "dal/backends/odbc/odbclibrary.h"
#include "dal/backends/sqltext.h"

#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

#include <QCoreApplication>

namespace dal::odbc {

namespace {

// Every row of a catalogue result, the first `columns` columns as text (NULL as a null QString).
// Columns are read in order: drivers need not serve SQLGetData out of order.
QList<QStringList> readRows(Statement &statement, int columns)
{
    SQLSMALLINT available = 0;
    odbc::api().numResultCols(statement.handle(), &available);
    // A driver may return fewer columns than asked for, so the shortfall is padded with null
    // strings below. Asking for 17 of a 12-column result reads 12 and adds 5, and callers can
    // index any requested column without checking.
    const int count = qMin<int>(columns, available);
    const ValueForm form = statement.isAccess() ? ValueForm::Narrow : ValueForm::Wide;
    QList<QStringList> rows;
    std::string value;
    for (;;) {
        const SQLRETURN rc = odbc::api().fetch(statement.handle());
        if (rc == SQL_NO_DATA)
            break;
        statement.check(rc, false, QCoreApplication::translate("Quillon", "Impossibile leggere il catalogo."));
        QStringList row;
        for (int column = 1; column <= count; ++column)
            row.append(readValue(statement, SQLUSMALLINT(column), form, value) ? QString::fromStdString(value)
                                                                               : QString());
        while (row.size() < columns)
            row.append(QString());
        rows.append(row);
    }
    return rows;
}

// Pattern arguments of the catalogue functions treat '_' and '%' as wildcards.
QString escapedPattern(const QString &name, const QString &escape)
{
    // Without an escape character the wildcards stay active and the driver may list extra tables;
    // columnsOfOneTable drops them afterwards.
    if (escape.isEmpty())
        return name;
    QString out;
    for (const QChar c : name) {
        // The escape character is itself escaped, or the driver would take it as applying to the
        // character after it. With a backslash as escape, a_b becomes a\_b.
        if (c == QLatin1Char('_') || c == QLatin1Char('%') || c == escape.at(0))
            out += escape.at(0);
        out += c;
    }
    return out;
}

// Gives a catalogue or schema the driver reported as NULL a string that is empty but not null.
QString emptyForNull(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// The long character types are left out, so declaredType adds no length to them.
bool isCharType(int sqlType)
{
    return sqlType == SQL_CHAR || sqlType == SQL_VARCHAR || sqlType == SQL_WCHAR || sqlType == SQL_WVARCHAR;
}

// These are the types with a declared scale; the field list shows decimal digits for no others.
bool isExactNumeric(int sqlType)
{
    return sqlType == SQL_DECIMAL || sqlType == SQL_NUMERIC;
}

} // namespace

std::unique_ptr<Cursor> tableList(const std::shared_ptr<Link> &link)
{
    Statement statement(link);
    QList<QStringList> rows;
    {
        // Declared after the statement so that it is destroyed first, while the handle it
        // registered for cancelling still exists.
        Statement::Running running(statement);
        const QString type = QStringLiteral("TABLE");
        const SQLRETURN rc = odbc::api().tablesW(statement.handle(), nullptr, 0, nullptr, 0, nullptr, 0, wide(type),
                                        SQLSMALLINT(type.size()));
        statement.check(rc, running.cancelled(), QCoreApplication::translate("Quillon", "Impossibile leggere l'elenco delle tabelle."));
        // Four columns reach as far as the table type, which the filter below tests. The rows are
        // copies, so the statement can be freed before the cursor is built.
        rows = readRows(statement, 4);
    }
    auto cursor = std::make_unique<MemoryCursor>(tableListFields());
    int recno = 0;
    for (const QStringList &row : rows) {
        // Not every driver applies the type filter (mdbtools lists its system tables too).
        if (row.at(3).compare(QLatin1String("TABLE"), Qt::CaseInsensitive) != 0)
            continue;
        if (link->flavor == OdbcFlavor::Access && row.at(2).startsWith(QLatin1String("MSys"), Qt::CaseInsensitive))
            continue;
        // The number advances only for rows that are kept, so the list runs 1, 2, 3 without gaps
        // where system tables were skipped.
        cursor->addRow({QString::number(++recno), emptyForNull(row.at(0)), emptyForNull(row.at(1)), row.at(2),
                        QStringLiteral("TABLE"), QStringLiteral("MYSELF")});
    }
    return cursor;
}

namespace {

// Of the columns listed, one table's: the exact name first, else the name in other letter case;
// and of a name found in several schemas, the first schema listed.
QList<QStringList> columnsOfOneTable(const QList<QStringList> &rows, const QString &table)
{
    auto matches = [&](const QStringList &row, Qt::CaseSensitivity cs) {
        return row.at(2).compare(table, cs) == 0;
    };
    // If Orders and ORDERS both exist, asking for Orders keeps just that one. Asking for orders
    // matches both without regard to case, and the test on the first kept row then settles on
    // whichever was listed first.
    Qt::CaseSensitivity sensitivity = Qt::CaseSensitive;
    if (std::none_of(rows.cbegin(), rows.cend(), [&](const QStringList &r) { return matches(r, Qt::CaseSensitive); }))
        sensitivity = Qt::CaseInsensitive;
    QList<QStringList> kept;
    for (const QStringList &row : rows) {
        if (!matches(row, sensitivity))
            continue;
        // The first kept row fixes the schema and the spelling of the table. Without this, the
        // columns of two tables of the same name would be merged into one list.
        if (!kept.isEmpty() && (kept.first().at(1) != row.at(1) || kept.first().at(2) != row.at(2)))
            continue;
        kept.append(row);
    }
    return kept;
}

// Key information is a courtesy: a driver without SQLPrimaryKeys still lists the fields.
QSet<QString> primaryKeyColumns(const std::shared_ptr<Link> &link, const QString &cat, const QString &sch,
                                const QString &tab)
{
    QSet<QString> primaryKey;
    try {
        // SQLPrimaryKeys takes its names literally, not as patterns, so they go unescaped and in
        // the spelling the driver itself listed.
        Statement keys(link);
        const SQLRETURN rc = odbc::api().primaryKeysW(keys.handle(), cat.isEmpty() ? nullptr : wide(cat),
                                             SQLSMALLINT(cat.size()), sch.isEmpty() ? nullptr : wide(sch),
                                             SQLSMALLINT(sch.size()), wide(tab), SQLSMALLINT(tab.size()));
        if (SQL_SUCCEEDED(rc)) {
            // readRows finishes before the first insert, so a failure while reading leaves the set
            // empty rather than holding part of a key.
            for (const QStringList &key : readRows(keys, 4))
                primaryKey.insert(key.at(3));
        }
    } catch (const DbError &) {
    }
    return primaryKey;
}

// The type as declared, with its size or precision where the driver's name lacks them.
QString declaredType(int sqlType, const QString &typeName, const QString &size, const QString &digits)
{
    if (typeName.contains(QLatin1Char('(')) || size.isEmpty())
        return typeName;
    // The name must contain "char" as well, because a driver can report other types with a
    // character code: text reported as SQL_VARCHAR stays text, while varchar of size 50 becomes
    // varchar(50).
    if (isCharType(sqlType) && typeName.contains(QLatin1String("char"), Qt::CaseInsensitive))
        return QStringLiteral("%1(%2)").arg(typeName, size);
    // For example numeric with size 10 and 2 digits becomes numeric(10,2), and with no digits
    // reported numeric(10,0).
    if (isExactNumeric(sqlType))
        return QStringLiteral("%1(%2,%3)").arg(typeName, size, digits.isEmpty() ? QStringLiteral("0") : digits);
    return typeName;
}

// NotNull / Nullable, PrimaryKey, AutoIncrement or Default, from one row of SQLColumns.
QString columnAttributes(const QStringList &row, const QSet<QString> &primaryKey)
{
    const QString &typeName = row.at(5);
    const QString &def = row.at(12);
    QStringList attributes;
    // Column 11 of SQLColumns is 0 for no nulls, 1 for nullable and 2 for unknown; an unknown
    // answer adds neither word.
    if (row.at(10) == QLatin1String("0"))
        attributes.append(QStringLiteral("NotNull"));
    else if (row.at(10) == QLatin1String("1"))
        attributes.append(QStringLiteral("Nullable"));
    if (primaryKey.contains(row.at(3)))
        attributes.append(QStringLiteral("PrimaryKey"));
    // There is no common ODBC flag for this in the row, so it is read from the default
    // (PostgreSQL's sequences appear as nextval(...)) or from the type name. Such a column is not
    // marked Default as well, even when it has one: an integer key fed by a sequence gives
    // NotNull,PrimaryKey,AutoIncrement.
    const bool autoIncrement = def.startsWith(QLatin1String("nextval("), Qt::CaseInsensitive)
                               || typeName.contains(QLatin1String("identity"), Qt::CaseInsensitive)
                               || typeName.contains(QLatin1String("serial"), Qt::CaseInsensitive)
                               || typeName.contains(QLatin1String("auto_increment"), Qt::CaseInsensitive)
                               || typeName.compare(QLatin1String("COUNTER"), Qt::CaseInsensitive) == 0;
    if (autoIncrement)
        attributes.append(QStringLiteral("AutoIncrement"));
    else if (!def.isEmpty())
        attributes.append(QStringLiteral("Default"));
    return attributes.join(QLatin1Char(','));
}

} // namespace

std::unique_ptr<Cursor> fieldList(const std::shared_ptr<Link> &link, const QString &tableName,
                                  const QString &searchEscape)
{
    // Parts count from the right: db.sales.orders gives table orders, schema sales and catalogue
    // db, while plain orders leaves the other two empty.
    const QStringList parts = splitQualifiedName(tableName, u"\"`[", false, NameReading::AsTyped);
    const QString table = parts.last();
    const QString schema = parts.size() >= 2 ? parts.at(parts.size() - 2) : QString();
    const QString catalog = parts.size() >= 3 ? parts.at(parts.size() - 3) : QString();
    // Access names go out unescaped, whatever escape the caller passes.
    const QString escape = link->flavor == OdbcFlavor::Access ? QString() : searchEscape;
    const QString tablePattern = escapedPattern(table, escape);
    const QString schemaPattern = escapedPattern(schema, escape);

    QList<QStringList> rows;
    {
        Statement statement(link);
        Statement::Running running(statement);
        // A part the user did not give is passed as a null pointer, which means no restriction,
        // whereas an empty string would ask for objects without a schema. The catalogue is not a
        // pattern argument, so it is not escaped.
        const SQLRETURN rc = odbc::api().columnsW(
            statement.handle(), catalog.isEmpty() ? nullptr : wide(catalog), SQLSMALLINT(catalog.size()),
            schema.isEmpty() ? nullptr : wide(schemaPattern), SQLSMALLINT(schemaPattern.size()),
            wide(tablePattern), SQLSMALLINT(tablePattern.size()), nullptr, 0);
        statement.check(rc, running.cancelled(), QCoreApplication::translate("Quillon", "Impossibile leggere i campi della tabella."));
        // The seventeenth column is the ordinal position, the last one used below.
        rows = readRows(statement, 17);
    }
    // The comparison uses the plain name; the escaped pattern would match no row once an escape
    // had been added.
    const QList<QStringList> kept = columnsOfOneTable(rows, table);
    QSet<QString> primaryKey;
    if (!kept.isEmpty() && link->flavor != OdbcFlavor::Access)
        primaryKey = primaryKeyColumns(link, kept.first().at(0), kept.first().at(1), kept.first().at(2));

    auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
    int recno = 0;
    for (const QStringList &row : kept) {
        const int sqlType = row.at(4).toInt();
        const QString &size = row.at(6);
        const QString &digits = row.at(8);
        // The same classification serves query results, so a field gets its kind here by the same
        // rules as there.
        const FieldKind kind = kindOfSqlType(SQLSMALLINT(sqlType), SQLULEN(size.toULongLong()), link->format.maxStringSize,
                                               row.at(5));
        // The size goes to the numeric precision or to the text length, never to both. A
        // decimal(10,2) gives 10, 2 and no length; a varchar(50) gives only the length 50.
        const bool numeric = kind == FieldKind::Integer || kind == FieldKind::Float;
        const bool text = kind == FieldKind::Text || kind == FieldKind::LongText;
        ++recno;
        cursor->addRow({QString::number(recno), emptyForNull(row.at(0)), emptyForNull(row.at(1)), row.at(2),
                        row.at(3), row.at(16).isEmpty() ? QString::number(recno) : row.at(16), metaDataTypeName(kind),
                        declaredType(sqlType, row.at(5), size, digits), columnAttributes(row, primaryKey),
                        numeric ? size : QString(), numeric && isExactNumeric(sqlType) ? digits : QString(),
                        text ? size : QString()});
    }
    return cursor;
}

} // namespace dal::odbc
