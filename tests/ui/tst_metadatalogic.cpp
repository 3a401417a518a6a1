/*
 * Checks, row by row, how a table name is taken from the editor's lines and how a record count is
 * written for the log and for the trace. Each _data slot fills the columns that the slot of the
 * same name then fetches, once per row. All input is plain strings and lists, so neither a window
 * nor a database is involved. The last two slots work on fixed values and need no rows.
 */
#include "logic/countlog.h"
#include "logic/tablename.h"

#include <QTest>

class TestMetadataLogic : public QObject
{
    Q_OBJECT
private slots:
    void fieldsFindsTheTableName_data()
    {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("expected");  // null: no usable name
        const QString none;
        QTest::newRow("name alone") << QStringList{"CLIENTI"} << "CLIENTI";
        QTest::newRow("name with blanks around") << QStringList{"", "  \tclienti  ", ""} << "clienti";
        // The lines count as one text, so the line break before FROM separates words just as a
        // blank does.
        QTest::newRow("select over three lines")
            << QStringList{"SELECT a, b", "FROM Clienti", "WHERE a = 1"} << "Clienti";
        QTest::newRow("lower-case from and where") << QStringList{"select * from ordini where id = 1"} << "ordini";
        QTest::newRow("tabs around from") << QStringList{"select *\tfrom\tt\twhere\tx"} << "t";
        // A from that opens the text has no blank before it and is taken as part of the name.
        QTest::newRow("text beginning with FROM is not cut") << QStringList{"FROM clienti"} << "FROM clienti";
        QTest::newRow("where without from") << QStringList{"clienti where x = 1"} << "clienti";
        QTest::newRow("dash lines left out")
            << QStringList{"-- the customers", "  --  old", "select * from clienti"} << "clienti";
        QTest::newRow("dashes after text stay") << QStringList{"clienti -- note"} << "clienti -- note";
        // Upper-casing turns each ß into SS, so a position found in an upper-cased copy lies one
        // too far right after the first ß. Cutting the original there would lose a letter of the
        // name.
        QTest::newRow("letters that grow when upper-cased")
            << QStringList{"select \u00DF from Stra\u00DFe where x = 1"} << "Stra\u00DFe";
        QTest::newRow("empty editor") << QStringList{} << none;
        QTest::newRow("blank lines only") << QStringList{"", "  ", "\t"} << none;
        QTest::newRow("comment lines only") << QStringList{"-- a", "--b"} << none;
        QTest::newRow("nothing after from") << QStringList{"select * from  "} << none;
        QTest::newRow("128 characters") << QStringList{QString(128, u'n')} << QString(128, u'n');
        QTest::newRow("129 characters") << QStringList{QString(129, u'n')} << none;
        // The limit of 128 applies to the name cut out, not to the whole text, which is longer
        // here.
        QTest::newRow("128 after from") << QStringList{"select *", "from " + QString(128, u'n')} << QString(128, u'n');
    }
    void fieldsFindsTheTableName()
    {
        QFETCH(QStringList, lines);
        QFETCH(QString, expected);
        const std::optional<QString> name = logic::tableNameFromEditor(lines);
        // Null, not merely empty, marks the rows that expect no name; a name found anyway is
        // printed as the failure message.
        if (expected.isNull()) {
            QVERIFY2(!name.has_value(), qPrintable(name.value_or(QString())));
        } else {
            QVERIFY(name.has_value());
            QCOMPARE(*name, expected);
        }
    }

    void countLineLayout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("count");
        QTest::addColumn<QString>("expected");
        // CLIENTI has 7 characters and gets 18 blanks to fill 25; 1234 gets 6 in front to fill 10.
        QTest::newRow("CLIENTI 1234") << "CLIENTI" << "1234"
                                      << "  CLIENTI" + QString(18, u' ') + "  record:" + QString(6, u' ') + "1234";
        const QString name25(25, u'x');
        QTest::newRow("name of 25") << name25 << "7" << "  " + name25 + "  record:" + QString(9, u' ') + "7";
        const QString name31 = QStringLiteral("a_table_name_of_thirty_one_char");
        QTest::newRow("longer name is not cut") << name31 << "12" << "  " + name31 + "  record:" + QString(8, u' ') + "12";
        QTest::newRow("ten digits") << "T" << "1234567890" << "  T" + QString(24, u' ') + "  record:1234567890";
        // The count field is 10 wide and drops digits on the left: 98765432109 becomes 8765432109.
        QTest::newRow("eleven digits keep the last ten") << "T" << "98765432109" << "  T" + QString(24, u' ') + "  record:8765432109";
    }
    void countLineLayout()
    {
        QFETCH(QString, name);
        QFETCH(QString, count);
        QFETCH(QString, expected);
        QCOMPARE(logic::countLogLine(name, count), expected);
    }

    void countLineColumnsOfTheExample()
    {
        const QString line = logic::countLogLine(QStringLiteral("CLIENTI"), QStringLiteral("1234"));
        // 2 blanks, 25 for the name, 9 for the label and 10 for the count make 46.
        QCOMPARE(line.size(), 46);
        QCOMPARE(line.mid(2, 25).trimmed(), QStringLiteral("CLIENTI"));
        QCOMPARE(line.mid(27, 9), QStringLiteral("  record:"));
        QCOMPARE(line.mid(36), QStringLiteral("      1234"));
    }

    void countTraceCarriesTheWholeCount()
    {
        // Unlike the log line, the trace has no fixed width, so all eleven digits stay.
        QCOMPARE(logic::countTraceLine(QStringLiteral("CLIENTI"), QStringLiteral("98765432109")),
                 QStringLiteral("TABLE_NAME=CLIENTI  RecordCount=98765432109"));
        QCOMPARE(logic::countTraceLine(QStringLiteral("vuota"), QStringLiteral("0")),
                 QStringLiteral("TABLE_NAME=vuota  RecordCount=0"));
    }
};

QTEST_GUILESS_MAIN(TestMetadataLogic)
#include "tst_metadatalogic.moc"
