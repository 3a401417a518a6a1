#include "dal/updatesql.h"

#include <QTest>

using namespace dal;

// How the update path finds its table and words its statements, without a database.
class TestUpdateSql : public QObject
{
    Q_OBJECT

    static QString quote(const QString &name) { return QLatin1Char('"') + name + QLatin1Char('"'); }

private slots:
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
        QCOMPARE(target.refusal.isEmpty(), !table.isEmpty());
    }

    void whereAllNamesEveryFieldAndBindsTheValues()
    {
        const FieldList fields{{"id", FieldKind::Integer, 0}, {"nome", FieldKind::Text, 20},
                               {"foto", FieldKind::Binary, 0}, {"note", FieldKind::LongText, 0}};
        const QList<QVariant> original{1, QStringLiteral("a'b"), QStringLiteral("00ff"), QVariant()};
        const QList<QVariant> changed{1, QStringLiteral("c"), QStringLiteral("00ff"), QStringLiteral("n")};

        const BoundStatement all = buildUpdate("t", fields, original, changed, true, quote);
        QCOMPARE(all.sql, QStringLiteral("UPDATE t SET \"id\" = ?, \"nome\" = ?, \"note\" = ? "
                                         "WHERE \"id\" = ? AND \"nome\" = ? AND \"note\" IS NULL"));
        QCOMPARE(all.values, QList<QVariant>({1, QStringLiteral("c"), QStringLiteral("n"), 1, QStringLiteral("a'b")}));

        const BoundStatement onlyChanged = buildUpdate("t", fields, original, changed, false, quote);
        QVERIFY(onlyChanged.sql.startsWith(QStringLiteral("UPDATE t SET \"nome\" = ?, \"note\" = ? WHERE")));

        QVERIFY(buildUpdate("t", fields, original, original, false, quote).sql.isEmpty());

        const BoundStatement removal = buildDelete("t", fields, original, quote);
        QCOMPARE(removal.sql, QStringLiteral("DELETE FROM t WHERE \"id\" = ? AND \"nome\" = ? AND \"note\" IS NULL"));

        const BoundStatement insert = buildInsert("t", fields, changed, quote);
        QCOMPARE(insert.sql, QStringLiteral("INSERT INTO t (\"id\", \"nome\", \"foto\", \"note\") VALUES (?, ?, ?, ?)"));
        QCOMPARE(insert.values, changed);
    }

    void rowValuesAreBoundByKind()
    {
        QCOMPARE(boundValue({"i", FieldKind::Integer, 0}, "42", false), QVariant(qlonglong(42)));
        QCOMPARE(boundValue({"b", FieldKind::Boolean, 0}, "true", false), QVariant(true));
        QCOMPARE(boundValue({"d", FieldKind::Float, 0}, "12345678901234567890.12", false),
                 QVariant(QStringLiteral("12345678901234567890.12")));  // decimals keep every digit
        QVERIFY(boundValue({"s", FieldKind::Text, 5}, "", true).isNull());
        QVERIFY(!boundValue({"s", FieldKind::Text, 5}, "", false).isNull());
    }
};

QTEST_GUILESS_MAIN(TestUpdateSql)
#include "tst_updatesql.moc"
