/*
 * Checks, on plain strings and lists, the stages by which an edited row becomes a statement. The
 * table comes from the SELECT's text or from the origins a driver reports for its fields; the
 * shape of the text can refuse a result whose rows are not rows of that table; then builders word
 * the UPDATE, DELETE or INSERT and list the values in the order of their markers. Nothing is
 * executed and no state is shared, so the tests can run in any order.
 */
#include "dal/updatesql.h"

#include <QTest>

using namespace dal;

// How the update path finds its table and words its statements, without a database.
class TestUpdateSql : public QObject
{
    Q_OBJECT

    static QString quote(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

private slots:
    // The expected table is the reference as the SELECT writes it, with its schema and quotes and
    // in its case, so that it can stand in another statement unchanged.
    void findsTheOneTableOfASelect_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("table");  // empty: refused
        QTest::newRow("star") << "SELECT * FROM clienti" << "clienti";
        QTest::newRow("columns, where, order") << "select id, nome from Clienti where id > 1 order by nome;" << "Clienti";
        QTest::newRow("schema and quotes") << "SELECT \"Id\" FROM s2.\"Ordini del giorno\" o" << "s2.\"Ordini del giorno\"";
        QTest::newRow("qualified columns and alias") << "SELECT c.id, c.nome FROM clienti AS c WHERE c.id = 1" << "clienti";
        QTest::newRow("comments and lines") << "-- elenco\nSELECT id /* chiave */\nFROM clienti\n-- fine" << "clienti";
        QTest::newRow("first n") << "SELECT FIRST 10 id FROM clienti" << "clienti";
        QTest::newRow("brackets") << "SELECT [a b] FROM [Order Details]" << "[Order Details]";
        QTest::newRow("limit") << "SELECT id FROM t LIMIT 5" << "t";
        // UNION is refused at the top level; inside the parentheses it does not change whose rows
        // come out.
        QTest::newRow("subquery in where") << "SELECT id FROM t WHERE id IN (SELECT id FROM u UNION SELECT 1)" << "t";
        QTest::newRow("FROM inside a literal") << "SELECT id FROM t WHERE x = ' FROM a JOIN b'" << "t";

        QTest::newRow("not a select") << "UPDATE t SET x = 1" << "";
        QTest::newRow("join") << "SELECT t.id FROM t JOIN u ON t.id = u.id" << "";
        QTest::newRow("left join after alias") << "SELECT id FROM t x LEFT JOIN u ON 1 = 1" << "";
        QTest::newRow("comma join") << "SELECT id FROM t, u" << "";
        QTest::newRow("expression") << "SELECT id * 2 FROM t" << "";
        QTest::newRow("function") << "SELECT upper(nome) FROM t" << "";
        QTest::newRow("alias") << "SELECT id AS k FROM t" << "";
        QTest::newRow("bare alias") << "SELECT id k FROM t" << "";
        QTest::newRow("literal") << "SELECT 'x' FROM t" << "";
        QTest::newRow("derived table") << "SELECT id FROM (SELECT id FROM t) d" << "";
        QTest::newRow("group by") << "SELECT id FROM t WHERE 1 = 1 GROUP BY id" << "";
        QTest::newRow("distinct") << "SELECT DISTINCT id FROM t" << "";
        QTest::newRow("union") << "SELECT id FROM t UNION SELECT id FROM u" << "";
        // A semicolon may end the statement, as in the row with order by, but a second statement
        // after it refuses the whole text.
        QTest::newRow("two statements") << "SELECT id FROM t; DELETE FROM t" << "";
        QTest::newRow("no from") << "SELECT 1" << "";
        QTest::newRow("unterminated literal") << "SELECT id FROM t WHERE x = 'a" << "";
    }
    void findsTheOneTableOfASelect()
    {
        QFETCH(QString, sql);
        QFETCH(QString, table);
        const UpdateTarget target = findUpdateTarget(sql);
        QCOMPARE(target.table, table);
        // A table and a refusal exclude each other, and one of the two is there in each case.
        QCOMPARE(target.refusal.isEmpty(), !table.isEmpty());
    }

    // Each case: the fields as "name=schema.table.column" ("name=" where the driver said nothing,
    // "name=!" for an expression the driver reported as one, "name=#oid:number" for an origin still
    // known only by number).
    void originsPickTheTableAndColumns_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("table");    // the quoted reference; empty when refused or not yet named
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QString>("refusal");  // a part of it; "-": no origins at all, the caller falls back
        // The fields are called k and label in the result, but the statement must name id and
        // name, the columns they come from.
        QTest::newRow("aliases write to the base columns")
            << QStringList{"k=main.t.id", "label=main.t.name"} << "\"main\".\"t\"" << QStringList{"id", "name"} << "";
        QTest::newRow("no schema") << QStringList{"ID=.T.ID"} << "\"T\"" << QStringList{"ID"} << "";
        QTest::newRow("driver said nothing") << QStringList{"a=", "b="} << "" << QStringList{"a", "b"} << "-";
        QTest::newRow("nothing but an expression, as the driver says")
            << QStringList{"n=!"} << "" << QStringList{} << "\"n\" è calcolata";
        QTest::newRow("two tables")
            << QStringList{"id=s.a.id", "x=s.b.x"} << "" << QStringList{} << "unisce le tabelle a e b:";
        QTest::newRow("three tables")
            << QStringList{"id=s.a.id", "x=s.b.x", "y=s.c.y"} << "" << QStringList{} << "le tabelle a, b e c:";
        // Both tables are called t, so the message adds the schemas to tell them apart; two
        // different names, as in the rows above, are given without one.
        QTest::newRow("one name in two schemas")
            << QStringList{"id=s1.t.id", "x=s2.t.x"} << "" << QStringList{} << "le tabelle s1.t e s2.t:";
        // An empty origin means a computed column when another field has an origin. When no field
        // has one, as in the row where the driver said nothing, it is taken as silence and the
        // caller falls back to the text.
        QTest::newRow("computed column")
            << QStringList{"id=s.a.id", "total="} << "" << QStringList{} << "La colonna \"total\" è calcolata";
        // Writing both fields would set id twice in one statement, perhaps to two values, so the
        // result is refused.
        QTest::newRow("one column twice")
            << QStringList{"id=s.a.id", "again=s.a.id"} << "" << QStringList{} << "\"id\" della tabella compare più volte";
        // The numbers are enough to see that there is one table but give no name, so the reference
        // stays empty and the fields keep their own names, with no refusal.
        QTest::newRow("one table by number")
            << QStringList{"id=#16400:1", "x=#16400:2"} << "" << QStringList{"id", "x"} << "";
        QTest::newRow("two tables by number")
            << QStringList{"id=#16400:1", "x=#16410:1"} << "" << QStringList{} << "unisce colonne di più tabelle";
        QTest::newRow("expression by number")
            << QStringList{"id=#16400:1", "n=#16400:0"} << "" << QStringList{} << "\"n\" è calcolata";
    }
    void originsPickTheTableAndColumns()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, table);
        QFETCH(QStringList, written);
        QFETCH(QString, refusal);
        FieldList list;
        for (const QString &entry : fields) {
            // Turns one entry into a field: k=main.t.id gives a field k with schema main, table t
            // and column id, and #16400:1 gives table number 16400 and column number 1. An entry
            // with nothing after the equals sign leaves the origin as constructed.
            FieldInfo field(entry.section(QLatin1Char('='), 0, 0));
            const QString origin = entry.section(QLatin1Char('='), 1);
            if (origin == QLatin1String("!")) {
                field.origin.reported = true;
            } else if (origin.startsWith(QLatin1Char('#'))) {
                field.origin.tableOid = origin.mid(1).section(QLatin1Char(':'), 0, 0).toUInt();
                field.origin.columnNumber = origin.section(QLatin1Char(':'), 1).toInt();
            } else if (!origin.isEmpty()) {
                field.origin.schema = origin.section(QLatin1Char('.'), 0, 0);
                field.origin.table = origin.section(QLatin1Char('.'), 1, 1);
                field.origin.column = origin.section(QLatin1Char('.'), 2, 2);
            }
            list.append(field);
        }
        const std::optional<UpdateTarget> target = targetFromOrigins(list);
        // No target at all differs from a target with a refusal: the first leaves the decision to
        // another path, the second ends it.
        if (refusal == QLatin1String("-")) {
            QVERIFY(!target);
            return;
        }
        QVERIFY(target);
        if (refusal.isEmpty())
            QCOMPARE(target->refusal, QString());
        else
            QVERIFY2(target->refusal.contains(refusal), qPrintable(target->refusal));
        QCOMPARE(tableReference(*target, quote), table);
        // An empty list is not compared, which is how the refused rows skip this check.
        if (!written.isEmpty()) {
            QStringList names;
            for (const FieldInfo &field : writtenFields(*target, list))
                names.append(field.name);
            QCOMPARE(names, written);
        }
    }

    void rowShapeTellsWhenRowsAreNotTableRows_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("refused");
        QTest::newRow("plain") << "SELECT id, name FROM t WHERE id > 1 ORDER BY name" << false;
        QTest::newRow("join") << "SELECT t.id FROM t JOIN u ON u.id = t.id" << true;
        QTest::newRow("self join") << "SELECT a.id, b.name FROM t a JOIN t b ON a.id = b.id" << true;
        QTest::newRow("comma join") << "SELECT a.id FROM t a, t b WHERE a.id = b.id" << true;
        // The join lies inside the parentheses, so the top level has one source, d. Words and
        // commas count at the top level only, which also lets the FROM inside EXTRACT and the
        // GROUP BY inside a subquery pass.
        QTest::newRow("join inside a derived table") << "SELECT id FROM (SELECT t.id FROM t JOIN u USING (id)) d" << false;
        QTest::newRow("commas after the from list") << "SELECT id, name FROM t WHERE id IN (1, 2) ORDER BY id, name" << false;
        QTest::newRow("from inside a function") << "SELECT EXTRACT(YEAR FROM d), id FROM t" << false;
        QTest::newRow("grouping inside a subquery") << "SELECT id FROM t WHERE id IN (SELECT id FROM u GROUP BY id)" << false;
        QTest::newRow("keyword inside a literal") << "SELECT id FROM t WHERE x = 'a UNION b'" << false;
        // The apostrophe between the dollar signs looks like the start of a literal that never
        // ends. A text that cannot be read gives no refusal here, and the GROUP after it does not
        // change that.
        QTest::newRow("unreadable text") << "SELECT id FROM t WHERE x = $$it's$$ GROUP" << false;
        QTest::newRow("distinct") << "select distinct id from t" << true;
        QTest::newRow("group by") << "SELECT id FROM t GROUP BY id" << true;
        QTest::newRow("union") << "SELECT id FROM t UNION ALL SELECT id FROM t" << true;
        QTest::newRow("except") << "SELECT id FROM t EXCEPT SELECT id FROM u" << true;
    }
    void rowShapeTellsWhenRowsAreNotTableRows()
    {
        QFETCH(QString, sql);
        QFETCH(bool, refused);
        QCOMPARE(!rowShapeRefusal(sql).isEmpty(), refused);
    }

    void whereAllNamesEveryFieldAndBindsTheValues()
    {
        const FieldList fields{{"id", FieldKind::Integer, 0}, {"nome", FieldKind::Text, 20},
                               {"foto", FieldKind::Binary, 0}, {"note", FieldKind::LongText, 0}};
        // The two lists differ in nome and note; foto is the same in both, and the original note
        // is NULL.
        const QList<QVariant> original{1, QStringLiteral("a'b"), QStringLiteral("00ff"), QVariant()};
        const QList<QVariant> changed{1, QStringLiteral("c"), QStringLiteral("00ff"), QStringLiteral("n")};

        // With true, unchanged fields are written too, but the untouched blob stays out of SET and
        // WHERE alike. The values follow the markers: c and n for SET, then 1 and a'b for WHERE.
        // The NULL note is compared with IS NULL and takes no marker.
        const BoundStatement all = buildUpdate("t", fields, original, changed, true, quote);
        // The untouched id is written as itself, never from the text it was read as.
        QCOMPARE(all.sql, QStringLiteral("UPDATE t SET \"id\" = \"id\", \"nome\" = ?, \"note\" = ? "
                                         "WHERE \"id\" = ? AND \"nome\" = ? AND \"note\" IS NULL"));
        QCOMPARE(all.values, QList<QVariant>({QStringLiteral("c"), QStringLiteral("n"), 1, QStringLiteral("a'b")}));

        const BoundStatement onlyChanged = buildUpdate("t", fields, original, changed, false, quote);
        QVERIFY(onlyChanged.sql.startsWith(QStringLiteral("UPDATE t SET \"nome\" = ?, \"note\" = ? WHERE")));

        // Equal values before and after leave nothing to set, and the empty text tells the caller
        // that there is no statement to run.
        QVERIFY(buildUpdate("t", fields, original, original, false, quote).sql.isEmpty());

        const BoundStatement removal = buildDelete("t", fields, original, quote);
        QCOMPARE(removal.sql, QStringLiteral("DELETE FROM t WHERE \"id\" = ? AND \"nome\" = ? AND \"note\" IS NULL"));

        const BoundStatement insert = buildInsert("t", fields, changed, quote);
        QCOMPARE(insert.sql, QStringLiteral("INSERT INTO t (\"id\", \"nome\", \"foto\", \"note\") VALUES (?, ?, ?, ?)"));
        QCOMPARE(insert.values, changed);
    }

    // The twin form keeps the values in the order of their markers, and says when a field was left
    // out of the comparison, where look-alikes could still differ.
    void oneOfTwinsNarrowsTheWhereAndTellsWhatItCompared()
    {
        const FieldList fields{{"n", FieldKind::Integer, 0}, {"foto", FieldKind::Binary, 0}};
        const QList<QVariant> original{7, QStringLiteral("00ff")};
        // Wraps the finished condition in a subquery that picks a key. It adds no markers of its
        // own, so the order of the values stays the same.
        const Locate locate = [](const QString &condition) { return QStringLiteral("k = (SELECT k FROM t WHERE %1)").arg(condition); };
        // Must append exactly one value for each marker it returns; one too many or too few would
        // shift the values after it.
        const SameValue exact = [](const QString &column, const FieldInfo &, const QVariant &value, QList<QVariant> &values) {
            values << value;
            return column + QStringLiteral(" = ?");
        };

        const BoundStatement update = buildUpdate("t", fields, original, {8, QStringLiteral("00ff")}, false, quote, exact,
                                                  QStringLiteral(" LIMIT 1"), locate);
        QCOMPARE(update.sql, QStringLiteral("UPDATE t SET \"n\" = ? WHERE k = (SELECT k FROM t WHERE \"n\" = ? AND "
                                            "\"foto\" = ?) LIMIT 1"));
        // 8 is the new n for SET; 7 and the blob's text are the old values, in the order of the
        // markers inside the subquery.
        QCOMPARE(update.values, QList<QVariant>({8, 7, QStringLiteral("00ff")}));
        QVERIFY(update.comparesEveryField);

        // The default comparison leaves the blob out: rows found may differ in it.
        const BoundStatement removal = buildDelete("t", fields, original, quote, {}, {}, locate);
        QCOMPARE(removal.sql, QStringLiteral("DELETE FROM t WHERE k = (SELECT k FROM t WHERE \"n\" = ?)"));
        QVERIFY(!removal.comparesEveryField);
        // A NULL blob can be compared after all, by IS NULL, so no field is left out this time.
        QVERIFY(buildDelete("t", fields, {7, QVariant()}, quote, {}, {}, locate).comparesEveryField);
    }

    void rowValuesAreBoundByKind()
    {
        QCOMPARE(boundValue({"i", FieldKind::Integer, 0}, "42", false), QVariant(qlonglong(42)));
        QCOMPARE(boundValue({"b", FieldKind::Boolean, 0}, "true", false), QVariant(true));
        // A double keeps about 17 significant digits and this number has 22, so it has to travel
        // as text.
        QCOMPARE(boundValue({"d", FieldKind::Float, 0}, "12345678901234567890.12", false),
                 QVariant(QStringLiteral("12345678901234567890.12")));  // decimals keep every digit
        // The last argument, not the text, decides about NULL: the same empty text gives NULL with
        // true and an empty string with false.
        QVERIFY(boundValue({"s", FieldKind::Text, 5}, "", true).isNull());
        QVERIFY(!boundValue({"s", FieldKind::Text, 5}, "", false).isNull());
    }
};

QTEST_GUILESS_MAIN(TestUpdateSql)
#include "tst_updatesql.moc"
