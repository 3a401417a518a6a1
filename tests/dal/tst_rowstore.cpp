#include "dal/rowstore.h"

#include <QTest>

using dal::FieldInfo;
using dal::FieldKind;
using dal::RowStore;

class TestRowStore : public QObject
{
    Q_OBJECT
private slots:
    void keepsValuesExactlyAndNullsApart()
    {
        RowStore store;
        store.reset({{"id", FieldKind::Integer, 0}, {"txt", FieldKind::LongText, 0}, {"d", FieldKind::Float, 0}});
        store.beginRow();
        store.addUtf8("1");
        store.addText(u"a\tb\r\nc Grüße 😀  ");
        store.addUtf8("12345678901234567890.123456789");
        store.endRow();
        store.beginRow();
        store.addNull();
        store.addUtf8("");
        store.addNull();
        store.endRow();

        QCOMPARE(store.rowCount(), 2);
        QCOMPARE(store.text(0, 1), QStringLiteral("a\tb\r\nc Grüße 😀  "));  // long text is never trimmed
        QCOMPARE(store.text(0, 2), QStringLiteral("12345678901234567890.123456789"));
        QVERIFY(store.isNull(1, 0));
        QVERIFY(!store.isNull(1, 1));
        QCOMPARE(store.text(1, 1), QString());
        QVERIFY(store.isNull(5, 0));  // outside the rows reads as NULL, never out of bounds
    }

    void appliesTextPolicyToStringColumnsOnly_data()
    {
        QTest::addColumn<bool>("trim");
        QTest::addColumn<bool>("emptyToNull");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("storedNull");
        QTest::addColumn<QString>("input");
        QTest::newRow("trailing spaces trimmed") << true << false << "ab" << false << "ab   ";
        QTest::newRow("leading spaces kept") << true << false << "  ab" << false << "  ab ";
        QTest::newRow("no trimming asked") << false << false << "ab  " << false << "ab  ";
        QTest::newRow("empty stays empty") << true << false << "" << false << "";
        QTest::newRow("empty to null when asked") << true << true << "" << true << "";
        QTest::newRow("blanks trimmed to null") << true << true << "" << true << "   ";
    }
    void appliesTextPolicyToStringColumnsOnly()
    {
        QFETCH(bool, trim);
        QFETCH(bool, emptyToNull);
        QFETCH(QString, stored);
        QFETCH(bool, storedNull);
        QFETCH(QString, input);
        dal::FormatOptions format;
        format.strsTrim = trim;
        format.strsEmpty2Null = emptyToNull;
        RowStore store;
        store.reset({{"s", FieldKind::Text, 10}, {"n", FieldKind::Integer, 0}}, format);
        store.beginRow();
        store.addText(input);
        store.addText(input);
        store.endRow();
        QCOMPARE(store.isNull(0, 0), storedNull);
        QCOMPARE(store.text(0, 0), stored);
        QCOMPARE(store.text(0, 1), input);  // a non-string column is stored as given
        // What the database sent stays whole beneath the policy: rows are found by it.
        QCOMPARE(store.storedIsNull(0, 0), false);
        QCOMPARE(store.storedText(0, 0), input);
    }

    void aLargeHandOverIsTakenOverNotCopied()
    {
        const dal::FieldList fields{{"k", FieldKind::Integer, 0}, {"v", FieldKind::Text, 40}};
        const auto fill = [&](RowStore &store, int first, int count) {
            for (int i = first; i < first + count; ++i) {
                store.beginRow();
                store.addText(QString::number(i));
                store.addText(QStringLiteral("value %1").arg(i));
                store.endRow();
            }
        };
        RowStore all;
        all.reset(fields);
        fill(all, 0, 10);
        RowStore whole;
        whole.reset(fields);
        fill(whole, 10, 100000);
        all.append(std::move(whole));
        fill(all, 100010, 5);  // new rows go on after the adopted ones
        RowStore packet;
        packet.reset(fields);
        fill(packet, 100015, 3);
        all.append(std::move(packet));

        QCOMPARE(all.rowCount(), 100018);
        for (int row : {0, 9, 10, 55555, 100009, 100010, 100014, 100017})
            QCOMPARE(all.text(row, 1), QStringLiteral("value %1").arg(row));
        QCOMPARE(whole.rowCount(), 0);
    }

    void longRowsReadBackLikeShortOnes()
    {
        // A row's offsets take two bytes a cell while its text stays under 32 KiB and four beyond:
        // rows on either side of that line, NULLs among them, read back alike whether kept where
        // they were built, copied over or taken over.
        const dal::FieldList fields{{"k", FieldKind::Integer, 0}, {"v", FieldKind::LongText, 0}, {"n", FieldKind::Text, 10}};
        // Text of the row: 1 + length + (1 on odd rows): 32767 bytes on row 2, 32768 on row 3.
        const QList<int> lengths{0, 7, 32766, 32766, 100000, 5};
        const auto value = [](int row, int length) { return QString(length, QChar(u'a' + row)); };
        const auto fill = [&](RowStore &store, int times) {
            for (int t = 0; t < times; ++t) {
                for (int row = 0; row < lengths.size(); ++row) {
                    store.beginRow();
                    store.addText(QString::number(row));
                    if (row == 1)
                        store.addNull();
                    else
                        store.addText(value(row, lengths.at(row)));
                    if (row % 2)
                        store.addUtf8("n");
                    else
                        store.addNull();
                    store.endRow();
                }
            }
        };
        const auto check = [&](const RowStore &store, qsizetype first, int times) {
            QCOMPARE(store.rowCount(), first + times * lengths.size());
            for (qsizetype at = first; at < store.rowCount(); ++at) {
                const int row = int((at - first) % lengths.size());
                QCOMPARE(store.text(at, 0), QString::number(row));
                QCOMPARE(store.isNull(at, 1), row == 1);
                QCOMPARE(store.text(at, 1), row == 1 ? QString() : value(row, lengths.at(row)));
                QCOMPARE(store.isNull(at, 2), row % 2 == 0);
                QCOMPARE(store.storedText(at, 2), row % 2 ? QStringLiteral("n") : QString());
            }
        };
        RowStore built;
        built.reset(fields);
        fill(built, 1);
        check(built, 0, 1);

        RowStore copied;
        copied.reset(fields);
        fill(copied, 1);
        RowStore packet;
        packet.reset(fields);
        fill(packet, 1);  // well under a megabyte: copied row by row
        copied.append(std::move(packet));
        check(copied, 0, 2);

        RowStore adopted;
        adopted.reset(fields);
        fill(adopted, 1);
        RowStore whole;
        whole.reset(fields);
        fill(whole, 10);  // over a megabyte: its chunks are taken over
        adopted.append(std::move(whole));
        fill(adopted, 1);
        check(adopted, 0, 12);
    }

    void rowsCanBeReplacedAndRemoved()
    {
        RowStore store;
        store.reset({{"v", FieldKind::Text, 10}});
        for (const char *value : {"a", "b", "c"}) {
            store.beginRow();
            store.addUtf8(value);
            store.endRow();
        }
        store.beginRow();
        store.addUtf8("B");
        store.endRow();
        store.moveLastRowTo(1);
        store.removeRow(0);
        QCOMPARE(store.rowCount(), 2);
        QCOMPARE(store.text(0, 0), QStringLiteral("B"));
        QCOMPARE(store.text(1, 0), QStringLiteral("c"));
    }

    void appendMovesPacketsAndStaysCompact()
    {
        RowStore all;
        const dal::FieldList fields{{"k", FieldKind::Integer, 0}, {"v", FieldKind::Text, 32}};
        all.reset(fields);
        for (int packet = 0; packet < 200; ++packet) {
            RowStore part;
            part.reset(fields);
            for (int i = 0; i < 500; ++i) {
                part.beginRow();
                part.addText(QString::number(packet * 500 + i));
                part.addUtf8("0123456789abcdef0123456789abcdef");
                part.endRow();
            }
            all.append(std::move(part));
            QCOMPARE(part.rowCount(), 0);
        }
        QCOMPARE(all.rowCount(), 100000);
        QCOMPARE(all.text(99999, 0), QStringLiteral("99999"));
        QCOMPARE(all.text(12345, 1), QStringLiteral("0123456789abcdef0123456789abcdef"));
        // About 50 bytes of payload a row: the store must not cost more than a few times that.
        QVERIFY2(all.memoryBytes() < 100000u * 120u, qPrintable(QString::number(all.memoryBytes())));
    }
};

QTEST_GUILESS_MAIN(TestRowStore)
#include "tst_rowstore.moc"
