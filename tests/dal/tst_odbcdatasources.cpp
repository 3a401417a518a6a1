#include "dal/odbcdatasources.h"
#include "tests/testlib/testservers.h"

#include <QFileInfo>
#include <QTest>

class TestOdbcDataSources : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        testservers::exportClientEnvironment();
        const QString userIni = qEnvironmentVariable("ODBCINI");
        if (!QFileInfo::exists(userIni))
            QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/services.sh start").arg(userIni)));
    }

    void listsUserSourcesSortedThenSystemSourcesWithDuplicates()
    {
        // The files list the names out of order; the duplicate name is defined in both files.
        QCOMPARE(dal::listOdbcDataSources(), testservers::odbcDataSourcesInListOrder());
    }
};

QTEST_GUILESS_MAIN(TestOdbcDataSources)
#include "tst_odbcdatasources.moc"
