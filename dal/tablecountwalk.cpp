/*
 * Walks a table list once, counting each table outside the system schemas and telling the caller
 * through the callbacks in steps. A table that fails is reported and passed over, while a lost
 * connection ends the walk with its message in the result. Errors of the list itself arise outside
 * the try block and reach the caller.
 */
#include "dal/tablecountwalk.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"

#include <QCoreApplication>

namespace dal {

namespace {

// Catalogue schemas of PostgreSQL: their tables are the server's, not the user's.
bool isSystemSchema(const QString &schema)
{
    return schema == QLatin1String("pg_catalog") || schema == QLatin1String("information_schema");
}

qint64 countOf(Query &counter, const QString &table, QString &countText)
{
    counter.setSql({QStringLiteral("SELECT COUNT(*) FROM ") + counter.connection()->quoteIdentifier(table)});
    counter.open();
    countText = counter.fieldText(0);
    bool isNumber = false;
    const qint64 count = countText.toLongLong(&isNumber);
    if (!isNumber)
        throw DbError(DbError::Kind::Statement,
                      QCoreApplication::translate("Quillon", "Conteggio non numerico: \"%1\"").arg(countText));
    counter.close();
    return count;
}

} // namespace

TableCountResult countEveryTable(MetaInfoQuery &tables, Query &counter, const TableCountSteps &steps)
{
    const int schemaColumn = tables.fieldIndex(QStringLiteral("SCHEMA_NAME"));
    const int tableColumn = tables.fieldIndex(QStringLiteral("TABLE_NAME"));
    if (schemaColumn < 0 || tableColumn < 0)
        throw DbError(DbError::Kind::Usage,
                      QCoreApplication::translate("Quillon", "L'elenco delle tabelle non ha le colonne SCHEMA_NAME e TABLE_NAME."));
    TableCountResult result;
    tables.first();
    while (!tables.eof()) {
        if (!steps.goOn(result.counted))
            break;
        // countOf throws past its own close when a table fails, so the counter may still be open
        // from the round before.
        counter.close();
        if (!isSystemSchema(tables.fieldText(schemaColumn))) {
            const QString table = tables.fieldText(tableColumn);
            // The counted and pause callbacks run inside the try as well, so a DbError from either
            // is handled like a failed count.
            try {
                QString countText;
                const qint64 count = countOf(counter, table, countText);
                steps.counted(table, countText, count);
                ++result.counted;
                steps.pause();
            } catch (const DbError &error) {
                steps.skipped(error);
                if (error.kind() == DbError::Kind::Connection) {
                    result.lostConnection = error.message();
                    // Leaves the while loop, so tables.next() is not called again.
                    break;
                }
            }
        }
        tables.next();
    }
    return result;
}

} // namespace dal
