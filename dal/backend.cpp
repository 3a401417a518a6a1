#include "dal/backend.h"

#include <QCoreApplication>

namespace dal {

void Backend::resetSession()
{
    try {
        rollback();
    } catch (const DbError &error) {
        // Engines that refuse a rollback outside a transaction say so as a statement error; a
        // lost link is what matters, and isAlive() tells it below.
        if (error.kind() == DbError::Kind::Connection)
            throw;
    }
    if (!isAlive())
        throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Connessione persa."));
}

void Backend::nameOrigins(FieldList &) {}

IdentifierQuoter delimitedQuoter(QChar open, QChar close)
{
    return [open, close](const QString &name) {
        QString quoted;
        quoted.reserve(name.size() + 2);
        quoted += open;
        for (const QChar c : name) {
            quoted += c;
            if (c == close)
                quoted += c;
        }
        quoted += close;
        return quoted;
    };
}

QString Backend::sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                    QList<QVariant> &values) const
{
    // A binary value is read as its hexadecimal text, which no '=' can compare with the bytes.
    if (field.kind == FieldKind::Binary)
        return {};
    values.append(original);
    return quotedColumn + QStringLiteral(" = ?");
}

bool Backend::sameValueIsExact(const FieldInfo &) const
{
    return false;
}

QString Backend::oneRowOf(const QString &, const QString &) const
{
    return {};
}

int Backend::countResultRows(const QString &sql)
{
    const std::unique_ptr<Cursor> cursor = execute(sql);
    RowStore rows;
    rows.reset(cursor->fields());
    while (cursor->fetch(rows, 256) == 256) {
    }
    return int(rows.rowCount());
}

int Backend::tableColumnCount(const QString &table)
{
    const std::unique_ptr<Cursor> cursor = execute(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
    return int(cursor->fields().size());
}

std::optional<qint64> Backend::countBound(const QString &, const QList<QVariant> &)
{
    return std::nullopt;
}

} // namespace dal
