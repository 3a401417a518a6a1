/*
 * Decides from the columns' reported origins whether a result can be written back, and to which
 * table. Origins are reduced to text keys, so more than one table, a computed column or a repeated
 * column each yields a target carrying only a refusal text. An accepted target then feeds
 * tableReference, which builds the quoted table name, and writtenFields, which swaps result names
 * for the table's own column names.
 */
#include "dal/updatesql.h"

#include <QCoreApplication>
#include <QSet>

#include <algorithm>

namespace dal {

namespace {

// Tables are told apart by name where the driver gave one, by oid while the name is still unknown.
QString tableKey(const FieldOrigin &origin)
{
    if (origin.needsNames())
        return QStringLiteral("#%1").arg(origin.tableOid);
    // The null character keeps the parts apart: schema "ab" with table "c" must not equal schema
    // "a" with table "bc".
    return origin.schema + QChar(0) + origin.table;
}

QString columnKey(const FieldOrigin &origin)
{
    if (origin.needsNames())
        return tableKey(origin) + QChar(0) + QString::number(origin.columnNumber);
    return tableKey(origin) + QChar(0) + origin.column;
}

bool isComputed(const FieldOrigin &origin)
{
    if (!origin.isKnown())
        return true;
    // Column numbers of ordinary table columns start at 1, so zero or less counts as computed.
    return origin.needsNames() ? origin.columnNumber <= 0 : origin.column.isEmpty();
}

// "a", "a e b", "a, b e c"
QString spokenList(const QStringList &items)
{
    if (items.size() < 2)
        return items.value(0);
    return QStringList(items.mid(0, items.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" e ") + items.last();
}

QString mixedTablesRefusal(const QList<FieldOrigin> &tables)
{
    QStringList names;
    for (const FieldOrigin &origin : tables) {
        // One nameless table would leave a gap in the list, so the general sentence is used
        // instead.
        if (origin.needsNames())
            return QCoreApplication::translate("Quillon", "Il risultato unisce colonne di più tabelle: non è modificabile.");
        names.append(origin.table);
    }
    // The schema is named only where it is what tells two tables apart.
    if (QSet<QString>(names.cbegin(), names.cend()).size() < names.size()) {
        // Tables t of schemas a and b would read "t e t"; they become "a.t e b.t".
        names.clear();
        for (const FieldOrigin &origin : tables)
            names.append(origin.schema.isEmpty() ? origin.table : origin.schema + QLatin1Char('.') + origin.table);
    }
    return QCoreApplication::translate("Quillon", "Il risultato unisce le tabelle %1: non è modificabile.").arg(spokenList(names));
}

UpdateTarget refusal(const QString &text)
{
    UpdateTarget target;
    target.refusal = text;
    return target;
}

} // namespace

std::optional<UpdateTarget> targetFromOrigins(const FieldList &fields)
{
    const bool anyKnown = std::any_of(fields.cbegin(), fields.cend(),
                                      [](const FieldInfo &f) { return f.origin.isKnown() || f.origin.reported; });
    // No origin at all is no verdict, unlike a refusal: the caller gets nullopt and must find the
    // target another way.
    if (!anyKnown)
        return std::nullopt;

    QList<FieldOrigin> tables;
    QStringList tableKeys;
    for (const FieldInfo &field : fields) {
        // Columns without a table are left to the second loop, so a mix of tables is refused
        // before a computed column is.
        if (!field.origin.isKnown())
            continue;
        const QString key = tableKey(field.origin);
        if (!tableKeys.contains(key)) {
            tableKeys.append(key);
            tables.append(field.origin);
        }
    }
    if (tables.size() > 1)
        return refusal(mixedTablesRefusal(tables));

    QSet<QString> seen;
    for (const FieldInfo &field : fields) {
        if (isComputed(field.origin))
            return refusal(QCoreApplication::translate("Quillon", "La colonna \"%1\" è calcolata: il risultato non è modificabile.").arg(field.name));
        const QString key = columnKey(field.origin);
        if (seen.contains(key)) {
            // Writing it would assign the same column twice, perhaps with two different values.
            return refusal(QCoreApplication::translate("Quillon", "La colonna \"%1\" della tabella compare più volte nel risultato: il "
                                          "risultato non è modificabile.")
                               .arg(field.origin.needsNames() ? field.name : field.origin.column));
        }
        seen.insert(key);
    }

    UpdateTarget target;
    // There is a first table here: fields is not empty, and a field without a known origin was
    // refused above.
    const FieldOrigin &table = tables.first();
    // While only the oid is known, tableParts and columns stay empty, yet the target carries no
    // refusal.
    if (!table.needsNames()) {
        if (!table.schema.isEmpty())
            target.tableParts.append(table.schema);
        target.tableParts.append(table.table);
        for (const FieldInfo &field : fields)
            target.columns.append(field.origin.column);
    }
    return target;
}

QString tableReference(const UpdateTarget &target, const std::function<QString(const QString &)> &quote)
{
    // Without separate parts, the table text is returned as it stands, unquoted.
    if (target.tableParts.isEmpty())
        return target.table;
    QStringList quoted;
    for (const QString &part : target.tableParts)
        quoted.append(quote(part));
    return quoted.join(QLatin1Char('.'));
}

FieldList writtenFields(const UpdateTarget &target, const FieldList &fields)
{
    FieldList written = fields;
    // The columns match the fields by position; a missing or empty entry leaves the field's result
    // name in place.
    for (qsizetype i = 0; i < written.size() && i < target.columns.size(); ++i) {
        if (!target.columns.at(i).isEmpty())
            written[i].name = target.columns.at(i);
    }
    return written;
}

} // namespace dal
