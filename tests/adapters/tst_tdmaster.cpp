/*
 * Tests the connection adapter's property writes, its automatic definition name, its switch to
 * pooling and its default options, without a database server; one test opens a SQLite file in a
 * temporary directory. Writes go by property name through a helper and end up in two lists, the
 * connection's params() and the adapter's localParameters(), compared line by line with their
 * order. Switching pooling on moves the settings from the first list into a process-wide
 * definition. Definitions outlive a test, so the tests that inspect them use server names of their
 * own.
 */
#include "adapters/tdmaster.h"

#include "dal/connectiondefinitions.h"
#include "tests/testlib/dbverify.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>

using adapters::TDMaster;

namespace {

// Writes "Property=value" through the published properties, in order.
bool writeAll(TDMaster &master, const QStringList &writes)
{
    // Only the first '=' separates: "Provider=PG" gives Provider and PG, while "A=b=c" would give
    // A and "b=c". "Database=" gives an empty value, which the table uses to remove a key.
    for (const QString &write : writes) {
        const QString name = write.section(QLatin1Char('='), 0, 0);
        const QString value = write.section(QLatin1Char('='), 1);
        // QObject::setProperty returns false for an undeclared name, which it would otherwise turn
        // into a dynamic property unnoticed, and for a value that does not convert. The remaining
        // writes are then dropped.
        if (!master.setProperty(name.toLatin1().constData(), value)) {
            qWarning("property %s was not written", qPrintable(name));
            return false;
        }
    }
    return true;
}

QStringList withAppDir(QStringList lines)
{
    // The program's directory is known only at run time, so expected lines carry the mark <app>
    // until here. The list was taken by value, so the caller's stays as it was.
    lines.replaceInStrings(QStringLiteral("<app>"), QCoreApplication::applicationDirPath());
    return lines;
}

} // namespace

// The connection adapter's properties, checked by what they leave in the connection's parameter
// list and in the adapter's own list.
class TestTDMaster : public QObject
{
    Q_OBJECT

private slots:
    // Each row seeds the connection's list, performs the writes in order and names the lines
    // expected in both lists. The order of the lines counts, as it shows which write added a line
    // and which one changed a line in place.
    void writesFillBothLists_data()
    {
        QTest::addColumn<QStringList>("seed");    // lines already in the connection's list
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("params");
        QTest::addColumn<QStringList>("local");

        const QStringList none;
        // Choosing SQLite alone produces all three lines; the SQLite rows further down build on
        // this list.
        const QStringList sqlite{"DriverID=SQLite", "LockingMode=Normal", "Synchronous=Full"};
        QTest::newRow("ADO's ODBC provider name") << none << QStringList{"Provider=MSDASQL.1"}
                                                  << QStringList{"DriverID=ODBC"} << QStringList{"DriverID=ODBC"};
        QTest::newRow("SQLite locking and sync") << none << QStringList{"Provider=SQLite"} << sqlite << sqlite;
        // Port 0 asks for the driver's default: 5432 is stored for PG and 3306 for MySQL, while
        // the MSSQL row keeps the 0.
        QTest::newRow("PG port 0") << none << QStringList{"Provider=PG", "Port=0"}
                                   << QStringList{"DriverID=PG", "Port=5432"} << QStringList{"DriverID=PG", "Port=5432"};
        QTest::newRow("MySQL port 0") << none << QStringList{"Provider=MySQL", "Port=0"}
                                      << QStringList{"DriverID=MySQL", "Port=3306"}
                                      << QStringList{"DriverID=MySQL", "Port=3306"};
        QTest::newRow("MSSQL port 0") << none << QStringList{"Provider=MSSQL", "Port=0"}
                                      << QStringList{"DriverID=MSSQL", "Port=0"} << QStringList{"DriverID=MSSQL", "Port=0"};
        QTest::newRow("PG port given") << none << QStringList{"Provider=PG", "Port=6543"}
                                       << QStringList{"DriverID=PG", "Port=6543"} << QStringList{"DriverID=PG", "Port=6543"};

        // ODBCAdvanced repeats server and port in one text. The server write adds it, and the port
        // write then extends it where it stands, so it comes before the Port line.
        const QStringList odbc1433{"DriverID=ODBC", "Server=srv", "ODBCAdvanced=Servername=srv;Port=1433;", "Port=1433"};
        QTest::newRow("ODBC server, then port") << none << QStringList{"Provider=ODBC", "Server=srv", "Port=1433"}
                                                << odbc1433 << odbc1433;
        // With 0 already stored, the server write copies it and the text gets "Port=0;". In the
        // opposite order, in the next list, a port of 0 adds nothing to the text, although the
        // Port line is still stored.
        const QStringList odbcPort0{"DriverID=ODBC", "Port=0", "Server=srv", "ODBCAdvanced=Servername=srv;Port=0;"};
        QTest::newRow("ODBC server over a stored port 0") << none << QStringList{"Provider=ODBC", "Port=0", "Server=srv"}
                                                          << odbcPort0 << odbcPort0;
        const QStringList odbcNoPort{"DriverID=ODBC", "Server=srv", "ODBCAdvanced=Servername=srv;", "Port=0"};
        QTest::newRow("ODBC port 0 after server") << none << QStringList{"Provider=ODBC", "Server=srv", "Port=0"}
                                                  << odbcNoPort << odbcNoPort;
        // The two lists differ in order here: Port comes first in the connection's list and last
        // in the adapter's. Without a server the text has no Servername part.
        QTest::newRow("ODBC port alone") << none << QStringList{"Provider=ODBC", "Port=1433"}
                                         << QStringList{"DriverID=ODBC", "Port=1433", "ODBCAdvanced=Port=1433;"}
                                         << QStringList{"DriverID=ODBC", "ODBCAdvanced=Port=1433;", "Port=1433"};

        // The extra line goes with the server write, not with the choice of PG: the port rows
        // above set no server and do not have it.
        QTest::newRow("PG server: byte format in Params only")
            << none << QStringList{"Provider=PG", "Server=srv"}
            << QStringList{"DriverID=PG", "Server=srv", "UnknownFormat=BYTEA"} << QStringList{"DriverID=PG", "Server=srv"};
        QTest::newRow("MySQL server") << none << QStringList{"Provider=MySQL", "Server=srv"}
                                      << QStringList{"DriverID=MySQL", "Server=srv"}
                                      << QStringList{"DriverID=MySQL", "Server=srv"};

        // A name without a directory is placed in the program's directory; the two rows after it
        // show that slash and backslash paths are stored unchanged.
        QTest::newRow("SQLite bare file beside the program")
            << none << QStringList{"Provider=SQLite", "System=data.sdb"}
            << withAppDir(sqlite + QStringList{"Database=<app>/data.sdb"})
            << withAppDir(sqlite + QStringList{"Database=<app>/data.sdb"});
        QTest::newRow("SQLite path kept") << none << QStringList{"Provider=SQLite", "System=/srv/db/data.sdb"}
                                          << sqlite + QStringList{"Database=/srv/db/data.sdb"}
                                          << sqlite + QStringList{"Database=/srv/db/data.sdb"};
        QTest::newRow("SQLite drive path kept") << none << QStringList{"Provider=SQLite", "System=C:\\db\\data.sdb"}
                                                << sqlite + QStringList{"Database=C:\\db\\data.sdb"}
                                                << sqlite + QStringList{"Database=C:\\db\\data.sdb"};
        QTest::newRow("MSSQL system ignored") << none << QStringList{"Provider=MSSQL", "System=data.sdb"}
                                              << QStringList{"DriverID=MSSQL"} << QStringList{"DriverID=MSSQL"};
        QTest::newRow("ODBC system is the data source") << none << QStringList{"Provider=ODBC", "System=MyDsn"}
                                                        << QStringList{"DriverID=ODBC", "DataSource=MyDsn"}
                                                        << QStringList{"DriverID=ODBC", "DataSource=MyDsn"};

        // The property is UserName but the stored key is User_Name.
        const QStringList credentials{"Database=db", "User_Name=u", "Password=pw"};
        QTest::newRow("database, user, password") << none << QStringList{"Database=db", "UserName=u", "Password=pw"}
                                                  << credentials << credentials;
        // The line goes away altogether; no "Database=" remains in either list.
        QTest::newRow("an empty value removes the key")
            << none << QStringList{"Database=db", "UserName=u", "Database="} << QStringList{"User_Name=u"}
            << QStringList{"User_Name=u"};
        // Writing Server replaces "server=old" in its place and with the new spelling of the key.
        // The seeded PORT=1 is found too and enters ODBCAdvanced as "Port=1;", in both lists,
        // although the adapter's list has no port line of its own.
        QTest::newRow("keys compare without case")
            << QStringList{"server=old", "PORT=1"} << QStringList{"Provider=ODBC", "Server=srv"}
            << QStringList{"Server=srv", "PORT=1", "DriverID=ODBC", "ODBCAdvanced=Servername=srv;Port=1;"}
            << QStringList{"DriverID=ODBC", "Server=srv", "ODBCAdvanced=Servername=srv;Port=1;"};
    }
    void writesFillBothLists()
    {
        QFETCH(QStringList, seed);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, params);
        QFETCH(QStringList, local);

        TDMaster master;
        // Seeds are appended straight to the connection's list, past the properties, so they do
        // not show up in the adapter's list.
        for (const QString &line : seed)
            master.params().append(line);
        QVERIFY(writeAll(master, writes));
        QCOMPARE(master.params().lines(), params);
        QCOMPARE(master.localParameters().lines(), local);
    }

    void propertiesReadTheConnectionsList()
    {
        TDMaster master;
        // The provider is written in its ADO form and read back as ODBC below, because the getter
        // returns the stored driver id and not the text that was written.
        QVERIFY(writeAll(master, {"Provider=MSDASQL.1", "System=MyDsn", "Server=srv", "Port=1433", "Database=db",
                                  "UserName=u", "Password=pw"}));
        QCOMPARE(master.property("Provider").toString(), QStringLiteral("ODBC"));
        QCOMPARE(master.driverId(), QStringLiteral("ODBC"));
        QCOMPARE(master.property("System").toString(), QStringLiteral("MyDsn"));
        QCOMPARE(master.property("Server").toString(), QStringLiteral("srv"));
        QCOMPARE(master.property("Port").toInt(), 1433);
        QCOMPARE(master.property("Database").toString(), QStringLiteral("db"));
        QCOMPARE(master.property("UserName").toString(), QStringLiteral("u"));
        QCOMPARE(master.property("Password").toString(), QStringLiteral("pw"));

        // What the connection's list holds is what they read, whoever wrote it.
        master.params().setValue(QStringLiteral("port"), QStringLiteral("not a number"));
        // Text that is not a number reads as 0, and so does a missing line, checked next. The key
        // was written in lower case and is still found.
        QCOMPARE(master.Port(), 0);
        master.params().remove(QStringLiteral("Port"));
        QCOMPARE(master.Port(), 0);
        master.params().setValue(QStringLiteral("SERVER"), QStringLiteral("other"));
        QCOMPARE(master.Server(), QStringLiteral("other"));
    }

    void autoConnectionDefName_data()
    {
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QString>("name");
        // Driver, server, database, user and port are joined with '_' in this order.
        QTest::newRow("every part") << QStringList{"Provider=PG", "Server=srv", "Database=db", "UserName=u", "Port=5432"}
                                    << QStringLiteral("PG_srv_db_u_5432");
        // An empty part keeps its separator: five empty parts leave four underscores.
        QTest::newRow("nothing set") << QStringList{} << QStringLiteral("____");
        // Port 0 has already become 5432 when the name is built, so it is the default that
        // appears, after three empty parts.
        QTest::newRow("default port only") << QStringList{"Provider=PG", "Port=0"} << QStringLiteral("PG____5432");
        // The name ignores the password: every password of one user shares the definition.
        QTest::newRow("password not part of it") << QStringList{"Provider=MySQL", "UserName=u", "Password=pw"}
                                                 << QStringLiteral("MySQL___u_");
    }
    void autoConnectionDefName()
    {
        QFETCH(QStringList, writes);
        QFETCH(QString, name);
        TDMaster master;
        QVERIFY(writeAll(master, writes));
        QCOMPARE(master.AutoConnectionDefName(), name);
    }

    void pooledMovesAClosedConnectionOntoADefinition()
    {
        TDMaster master;
        QVERIFY(writeAll(master, {"Provider=PG", "Server=pooled-srv", "Database=db", "UserName=u", "Password=pw",
                                  "Port=5432"}));
        const QString name = QStringLiteral("PG_pooled-srv_db_u_5432");
        // Definitions are shared by the whole process, so an entry already present would make the
        // checks below look at someone else's values.
        QVERIFY(!dal::ConnectionDefinitions::instance().contains(name));

        master.setPooled(true);
        QVERIFY(master.Pooled());
        QCOMPARE(master.connectionDefName(), name);
        // Only the password stays with the connection. It is not part of the name, so adapters
        // sharing a definition can each have their own.
        QCOMPARE(master.params().lines(), QStringList{"Password=pw"});
        QCOMPARE(master.Server(), QString());  // the values now live in the definition
        QCOMPARE(master.localParameters().value(QStringLiteral("Pooled")), QStringLiteral("True"));

        const auto definition = dal::ConnectionDefinitions::instance().find(name);
        QVERIFY(definition.has_value());
        QCOMPARE(definition->driverId, QStringLiteral("PG"));
        // The definition holds everything the adapter's list holds, Pooled=True and the password
        // included. It is a copy: the database written further down does not reach it.
        QCOMPARE(definition->params, master.localParameters());
        QVERIFY(definition->isPooled());

        // A second request changes nothing, even after the values moved on.
        master.setDatabase(QStringLiteral("other"));
        master.setPooled(true);
        QCOMPARE(master.connectionDefName(), name);
        QCOMPARE(dal::ConnectionDefinitions::instance().find(name)->params.value(QStringLiteral("Database")),
                 QStringLiteral("db"));

        // Switching pooling off detaches the adapter from the definition but does not bring the
        // moved values back: server, user, port and driver are missing from the list below, and
        // only what was kept or written since remains.
        master.setPooled(false);
        QVERIFY(!master.Pooled());
        QCOMPARE(master.connectionDefName(), QString());
        // The parentheses keep the commas of the braced list from being read as macro arguments.
        QCOMPARE(master.params().lines(), (QStringList{"Password=pw", "Database=other", "Pooled=False"}));
        QCOMPARE(master.localParameters().value(QStringLiteral("Pooled")), QStringLiteral("False"));
        // Definitions stay for the life of the process.
        QVERIFY(dal::ConnectionDefinitions::instance().contains(name));
    }

    void secondAdapterSharesTheDefinition()
    {
        // Both adapters arrive at MySQL_shared-srv_db_u_3306, as port 0 is stored as 3306 and the
        // passwords do not count.
        const QStringList writes{"Provider=MySQL", "Server=shared-srv", "Database=db", "UserName=u", "Port=0"};
        TDMaster first;
        TDMaster second;
        QVERIFY(writeAll(first, writes + QStringList{"Password=one"}));
        QVERIFY(writeAll(second, writes + QStringList{"Password=two"}));
        first.setPooled(true);
        second.setPooled(true);
        QCOMPARE(second.connectionDefName(), first.connectionDefName());
        // The definition was registered with the first adapter's password, so the second must keep
        // its own here.
        QCOMPARE(second.params().lines(), QStringList{"Password=two"});
    }

    void pooledIsIgnoredWhileConnected()
    {
        // Declared before the adapter and therefore destroyed after it, so the database file is no
        // longer in use when the directory is removed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        TDMaster master;
        QVERIFY(writeAll(master, {"Provider=SQLite", "System=" + dir.filePath(QStringLiteral("open.sdb"))}));
        DB_VERIFY(master.setConnected(true));
        // Taken after opening, so the comparison shows only what the pooling request does.
        const QStringList before = master.params().lines();

        master.setPooled(true);
        QVERIFY(!master.Pooled());
        QCOMPARE(master.connectionDefName(), QString());
        QCOMPARE(master.params().lines(), before);
        // The refused request leaves no trace in the adapter's own list either, not even a False.
        QCOMPARE(master.localParameters().value(QStringLiteral("Pooled")), QString());
        DB_VERIFY(master.setConnected(false));

        master.setPooled(true);  // closed now: it takes
        QVERIFY(master.Pooled());
    }

    void constructorSetsTheConnectionOptions()
    {
        TDMaster master;
        const dal::ConnectionOptions &o = master.options();
        QVERIFY(o.resource.autoReconnect);
        QVERIFY(o.resource.silentMode);
        QVERIFY(!o.format.strsEmpty2Null);
        QVERIFY(o.format.strsTrim);
        QCOMPARE(o.format.maxStringSize, 8192);
        QVERIFY(!o.loginPrompt);
        QVERIFY(o.format.ownMapRules);
        using dal::DataType;
        // The rules are compared by position, so their order is part of what is checked.
        const QList<std::pair<DataType, DataType>> expected{{DataType::BCD, DataType::Extended},
                                                            {DataType::FmtBCD, DataType::Extended},
                                                            {DataType::WideMemo, DataType::WideString},
                                                            {DataType::Memo, DataType::AnsiString}};
        // Comes before the loop because QCOMPARE leaves the function on a mismatch, which keeps
        // at(i) within the list.
        QCOMPARE(o.format.mapRules.size(), expected.size());
        for (qsizetype i = 0; i < expected.size(); ++i) {
            QCOMPARE(o.format.mapRules.at(i).source, expected.at(i).first);
            QCOMPARE(o.format.mapRules.at(i).target, expected.at(i).second);
        }
        QVERIFY(!o.resource.paramCreate && !o.resource.macroCreate);
        QVERIFY(!o.resource.paramExpand && !o.resource.macroExpand);
        QVERIFY(!o.update.checkRequired && !o.update.checkReadOnly);
        QVERIFY(!master.Pooled());
        // The options set by the constructor are kept apart from the parameters: a new adapter has
        // no lines in its list.
        QVERIFY(master.localParameters().isEmpty());
    }
};

// Creates a QCoreApplication without a GUI; the rows that use applicationDirPath() need one to
// exist.
QTEST_GUILESS_MAIN(TestTDMaster)
#include "tst_tdmaster.moc"
