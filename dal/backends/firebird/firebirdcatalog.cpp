/*
 * Reads table and column descriptions out of the RDB$ system tables and reshapes them into rows of
 * in-memory cursors. Each lookup goes through one helper that opens its own read-only transaction,
 * runs a single query and returns the whole result as strings, so no cursor or transaction stays
 * open afterwards. For the field list, the numeric type codes in those rows are turned into a type
 * name, a kind and sizes. A separate entry point corrects the sizes of text columns in a result
 * that has already been described.
 */
#include "dal/backends/firebird/firebirdcatalog.h"

#include "dal/memorycursor.h"
#include "dal/metacolumns.h"

namespace dal::firebird {

namespace {

// Everything is copied into strings before the return, so the result outlives the statement and
// the transaction. A NULL becomes a null QString, which attributes() tests for. If anything
// throws, the transaction's destructor rolls back.
QList<QStringList> queryRows(const std::shared_ptr<Attachment> &attachment, const QString &sql,
                             const QList<QVariant> &values = {})
{
    Transaction transaction(attachment, true);
    // Declared after the transaction, so that it is destroyed first, on the error path too.
    Statement statement(attachment);
    statement.prepare(transaction, sql);
    if (!values.isEmpty())
        statement.bind(values, transaction);
    statement.execute(transaction);
    FormatOptions raw;
    raw.strsTrim = false;
    RowStore store;
    store.reset(statement.fields(raw), raw);
    while (statement.fetch())
        statement.appendRow(store, transaction);
    transaction.commit();
    QList<QStringList> rows;
    for (qsizetype row = 0; row < store.rowCount(); ++row) {
        QStringList values;
        for (int column = 0; column < store.columnCount(); ++column)
            values.append(store.isNull(row, column) ? QString() : store.text(row, column));
        rows.append(values);
    }
    return rows;
}

// Identifiers are CHAR columns: only the trailing pad goes, a leading blank is part of a quoted name.
const QString TableListSql = QStringLiteral(
    "SELECT TRIM(TRAILING FROM r.RDB$RELATION_NAME) FROM RDB$RELATIONS r "
    "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL AND COALESCE(r.RDB$RELATION_TYPE, 0) = 0 "
    "ORDER BY 1");

// Positions in the select list of FieldListSql. The two must change together, since describe() and
// attributes() index rows by these values.
enum FieldColumn {
    RelationName, FieldName, FieldType, SubType, Precision, Scale, CharLength, ByteLength, CharsetId, NotNull,
    HasDefault, Identity, PrimaryKey
};

// The null flag comes from the relation's own field first and from its domain in RDB$FIELDS
// second; a default counts in either place. Each column of a composite primary key gets its own 1.
// The cast gives the parameter a type of its own, with room for 255 characters, rather than one
// derived from the compared column.
const QString FieldListSql = QStringLiteral(
    "SELECT TRIM(TRAILING FROM rf.RDB$RELATION_NAME), TRIM(TRAILING FROM rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, "
    "f.RDB$FIELD_SUB_TYPE, f.RDB$FIELD_PRECISION, f.RDB$FIELD_SCALE, f.RDB$CHARACTER_LENGTH, f.RDB$FIELD_LENGTH, "
    "f.RDB$CHARACTER_SET_ID, COALESCE(rf.RDB$NULL_FLAG, f.RDB$NULL_FLAG, 0), "
    "IIF(rf.RDB$DEFAULT_SOURCE IS NULL AND f.RDB$DEFAULT_SOURCE IS NULL, 0, 1), rf.RDB$IDENTITY_TYPE, "
    "IIF(EXISTS(SELECT 1 FROM RDB$RELATION_CONSTRAINTS rc JOIN RDB$INDEX_SEGMENTS s "
    "ON s.RDB$INDEX_NAME = rc.RDB$INDEX_NAME WHERE rc.RDB$RELATION_NAME = rf.RDB$RELATION_NAME "
    "AND rc.RDB$CONSTRAINT_TYPE = 'PRIMARY KEY' AND s.RDB$FIELD_NAME = rf.RDB$FIELD_NAME), 1, 0) "
    "FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE "
    "WHERE rf.RDB$RELATION_NAME = CAST(? AS VARCHAR(255) CHARACTER SET UTF8) "
    "ORDER BY rf.RDB$FIELD_POSITION");

// Needed when RDB$CHARACTER_LENGTH is NULL, to turn a byte length into characters: 40 bytes in
// charset 4 are 10 characters. The function of this name in firebirdstatement.cpp holds the same
// table, and the two have to agree for sizes to match.
int bytesPerCharacter(int charset)
{
    switch (charset) {
    case 3: return 3;
    case 4: case 69: return 4;
    case 5: case 6: case 44: case 56: case 57: case 67: case 68: return 2;
    default: return 1;
    }
}


struct Described
{
    FieldKind kind = FieldKind::Other;
    QString typeName;
    QString precision;
    QString scale;
    QString length;
};

// A NULL number reads as 0, since toInt() of a null string gives 0. A type code without a case
// keeps the kind Other and is named by its number.
Described describe(const QStringList &row, const FormatOptions &format)
{
    const int type = row.at(FieldType).toInt();
    const int subType = row.at(SubType).toInt();
    // The system table stores the scale negated: -2 there means two decimals and becomes 2 here.
    const int scale = -row.at(Scale).toInt();
    const int charset = row.at(CharsetId).toInt();
    Described d;
    // NUMERIC and DECIMAL are stored as scaled integers, so only the subtype or the scale tells
    // them from plain ones. Type 8 with subtype 1, precision 9 and scale -2 gives "numeric(9,2)";
    // with subtype and scale both 0 it gives "integer" with 10 digits.
    const auto exact = [&](const char *plain, int defaultPrecision, int integerDigits) {
        if (subType == 1 || subType == 2 || scale > 0) {
            const int precision = row.at(Precision).toInt() > 0 ? row.at(Precision).toInt() : defaultPrecision;
            d.kind = FieldKind::Float;
            d.typeName = QStringLiteral("%1(%2,%3)").arg(subType == 2 ? QStringLiteral("decimal") : QStringLiteral("numeric"))
                             .arg(precision)
                             .arg(scale);
            d.precision = QString::number(precision);
        } else {
            d.kind = FieldKind::Integer;
            d.typeName = QString::fromLatin1(plain);
            d.precision = QString::number(integerDigits);
        }
        d.scale = QString::number(scale);
    };
    // Sixteen characters of type 14 in charset 1 give "char(16) character set octets" and the kind
    // Binary. Other text turns into LongText above maxStringSize, the same limit that
    // Statement::fields() applies to results.
    const auto text = [&](const char *name) {
        const int chars = row.at(CharLength).isEmpty() ? row.at(ByteLength).toInt() / bytesPerCharacter(charset)
                                                       : row.at(CharLength).toInt();
        d.typeName = QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(chars);
        d.length = QString::number(chars);
        if (charset == 1) {
            d.kind = FieldKind::Binary;
            d.typeName += QStringLiteral(" character set octets");
        } else {
            d.kind = chars > format.maxStringSize ? FieldKind::LongText : FieldKind::Text;
        }
    };
    switch (type) {
    // A NUMERIC without a recorded precision takes the widest that its storage holds.
    case 7: exact("smallint", 4, 5); break;
    case 8: exact("integer", 9, 10); break;
    case 16: exact("bigint", 18, 19); break;
    case 10: d.kind = FieldKind::Float; d.typeName = QStringLiteral("float"); d.precision = QStringLiteral("7"); break;
    case 11: case 27:
        d.kind = FieldKind::Float;
        d.typeName = QStringLiteral("double precision");
        d.precision = QStringLiteral("15");
        break;
    case 12: d.kind = FieldKind::Date; d.typeName = QStringLiteral("date"); break;
    case 13: d.kind = FieldKind::Time; d.typeName = QStringLiteral("time"); break;
    case 35: d.kind = FieldKind::DateTime; d.typeName = QStringLiteral("timestamp"); break;
    case 23: d.kind = FieldKind::Boolean; d.typeName = QStringLiteral("boolean"); break;
    case 14: text("char"); break;
    case 37: text("varchar"); break;
    case 40: text("cstring"); break;
    case 261:
        d.kind = subType == 1 ? FieldKind::LongText : FieldKind::Binary;
        d.typeName = subType == 1 ? QStringLiteral("blob sub_type text")
                     : subType == 0 ? QStringLiteral("blob sub_type binary")
                                    : QStringLiteral("blob sub_type %1").arg(subType);
        break;
    default:
        d.typeName = QStringLiteral("type %1").arg(type);
        break;
    }
    return d;
}

QString attributes(const QStringList &row)
{
    QStringList list;
    list.append(row.at(NotNull) == QLatin1String("1") ? QStringLiteral("NotNull") : QStringLiteral("Nullable"));
    if (row.at(PrimaryKey) == QLatin1String("1"))
        list.append(QStringLiteral("PrimaryKey"));
    // Tested for null rather than for a value, because an identity type of 0 also marks an
    // identity column.
    if (!row.at(Identity).isNull())
        list.append(QStringLiteral("AutoIncrement"));
    if (row.at(HasDefault) == QLatin1String("1"))
        list.append(QStringLiteral("Default"));
    return list.join(QLatin1Char(','));
}

const QString DeclaredLengthSql = QStringLiteral(
    "SELECT f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf JOIN RDB$FIELDS f "
    "ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = CAST(? AS VARCHAR(255) CHARACTER SET UTF8) "
    "AND rf.RDB$FIELD_NAME = CAST(? AS VARCHAR(255) CHARACTER SET UTF8)");

} // namespace

// The fields must be the list made by this statement's fields(), because origin.index addresses
// both. Each capped column costs one query in a transaction of its own.
void applyDeclaredSizes(const std::shared_ptr<Attachment> &attachment, const Statement &statement, FieldList &fields,
                        const FormatOptions &format)
{
    for (const Statement::Origin &origin : statement.cappedTextColumns()) {
        const QList<QStringList> rows = queryRows(attachment, DeclaredLengthSql, {origin.relation, origin.column});
        const int declared = rows.isEmpty() ? 0 : rows.first().first().toInt();
        FieldInfo &field = fields[origin.index];
        // Sizes only grow here. A column that is not found, or has a NULL length, counts as 0 and
        // keeps its described size.
        if (declared > field.size) {
            field.size = declared;
            if (field.kind == FieldKind::Text && declared > format.maxStringSize)
                field.kind = FieldKind::LongText;
        }
    }
}

std::unique_ptr<Cursor> tableList(const std::shared_ptr<Attachment> &attachment)
{
    auto cursor = std::make_unique<MemoryCursor>(tableListFields());
    const QString none = QStringLiteral("");
    int recno = 0;
    for (const QStringList &row : queryRows(attachment, TableListSql)) {
        cursor->addRow({QString::number(++recno), none, none, row.at(0), QStringLiteral("TABLE"),
                        QStringLiteral("MYSELF")});
    }
    return cursor;
}

std::unique_ptr<Cursor> fieldList(const std::shared_ptr<Attachment> &attachment, const QString &tableName,
                                  const FormatOptions &format)
{
    QList<QStringList> rows;
    if (tableName.size() >= 2 && tableName.startsWith(QLatin1Char('"')) && tableName.endsWith(QLatin1Char('"'))) {
        // Takes off the outer quotes and halves the doubled inner ones: "a""b" looks up a"b.
        QString inner = tableName.mid(1, tableName.size() - 2);
        inner.replace(QStringLiteral("\"\""), QStringLiteral("\""));
        rows = queryRows(attachment, FieldListSql, {inner});
    } else {
        rows = queryRows(attachment, FieldListSql, {tableName});
        const QString upper = tableName.toUpper();
        // The second query runs only if the first found nothing and upper case changes the name,
        // so a table created in quotes as orders wins over ORDERS.
        if (rows.isEmpty() && upper != tableName)
            rows = queryRows(attachment, FieldListSql, {upper});
    }
    auto cursor = std::make_unique<MemoryCursor>(fieldListFields());
    const QString none = QStringLiteral("");
    int recno = 0;
    for (const QStringList &row : rows) {
        const Described d = describe(row, format);
        // Ordinals are counted here, so they run 1, 2, 3 whatever the stored positions are. An
        // unknown table gives an empty cursor, not an error.
        ++recno;
        cursor->addRow({QString::number(recno), none, none, row.at(RelationName), row.at(FieldName),
                        QString::number(recno), metaDataTypeName(d.kind), d.typeName, attributes(row), d.precision, d.scale,
                        d.length});
    }
    return cursor;
}

} // namespace dal::firebird
