/*
 * Checks TDQuery by writing a value through one route and reading it through another: a Qt
 * property by name, the typed getter, or the options object underneath. A property that only kept
 * a private copy of such an option would fail. The later tests cover TDQuery::GetInstance, which
 * looks for a query by an object name made from the addresses of owner and connection and creates
 * one when none is found. Queries made that way belong to their owner, so the tests hold plain
 * pointers and delete nothing.
 */
#include "adapters/tdmaster.h"
#include "adapters/tdquery.h"

#include "tests/testlib/dbverify.h"

#include <QTest>

using namespace adapters;

// The query adapter: what a new query starts with, its stored properties, and one shared query per
// owner and connection.
class TestTDQuery : public QObject
{
    Q_OBJECT

private slots:
    // Reads most values with property() and a typed value<>(), so the test also depends on the
    // property names and on the enum types being known to the meta-object system.
    void newQueryStartsWithTheFixedOptions()
    {
        TDQuery query;
        QCOMPARE(query.executionMode(), dal::ExecutionMode::Blocking);
        QCOMPARE(query.fetchMode(), dal::FetchMode::All);
        QVERIFY(query.filterCaseInsensitive());
        QVERIFY(!query.resourceOptions().paramCreate);
        QVERIFY(!query.resourceOptions().macroCreate);
        QVERIFY(!query.ReadOnly());

        QCOMPARE(query.property("ADOCursorLocation").value<TCursorLocation>(), TCursorLocation::clClient);
        QCOMPARE(query.property("ADOCursorType").value<TCursorType>(), TCursorType::ctOpenForwardOnly);
        QCOMPARE(query.property("ADOLockType").value<TLockType>(), TLockType::ltLockReadOnly);
        QVERIFY(query.property("Options").value<TDOptions>().isEmpty());
        QCOMPARE(query.property("MaxRecords").toInt(), 0);
        QCOMPARE(query.property("CacheSize").toInt(), 0);
        QCOMPARE(query.property("UpdateMode").value<TUpdateMode>(), TUpdateMode::upWhereAll);

        // The sublist exists from construction and refers back to its query. The property and the
        // getter must give the same object, not two equal ones.
        TDSubList *subList = query.property("SubList").value<TDSubList *>();
        QVERIFY(subList);
        QCOMPARE(subList, query.SubList());
        QCOMPARE(subList->owner(), &query);
        QCOMPARE(subList->count(), 0);
    }

    void storedPropertiesKeepWhatIsWritten()
    {
        TDQuery query;
        QVERIFY(query.setProperty("ADOCursorLocation", QVariant::fromValue(TCursorLocation::clServer)));
        QVERIFY(query.setProperty("ADOCursorType", QVariant::fromValue(TCursorType::ctOpenStatic)));
        QVERIFY(query.setProperty("ADOLockType", QVariant::fromValue(TLockType::ltLockBatchOptimistic)));
        // Two of the options are set and two others are checked as absent below, so a setter that
        // turned on everything would be caught.
        QVERIFY(query.setProperty("Options", QVariant::fromValue(TDOptions{TDOption::opFilter, TDOption::opConnection})));
        QVERIFY(query.setProperty("MaxRecords", 100));
        QVERIFY(query.setProperty("CacheSize", 25));
        QVERIFY(query.setProperty("UpdateMode", QVariant::fromValue(TUpdateMode::upWhereKeyOnly)));

        QCOMPARE(query.ADOCursorLocation(), TCursorLocation::clServer);
        QCOMPARE(query.ADOCursorType(), TCursorType::ctOpenStatic);
        QCOMPARE(query.ADOLockType(), TLockType::ltLockBatchOptimistic);
        const TDOptions options = query.Options();
        QVERIFY(options.contains(TDOption::opFilter) && options.contains(TDOption::opConnection));
        QVERIFY(!options.contains(TDOption::opDialog) && !options.contains(TDOption::opSubList));
        QCOMPARE(query.MaxRecords(), 100);
        QCOMPARE(query.CacheSize(), 25);
        QCOMPARE(query.UpdateMode(), TUpdateMode::upWhereKeyOnly);
        // Stored only: the data set itself is untouched.
        QCOMPARE(query.executionMode(), dal::ExecutionMode::Blocking);
    }

    // ParamCheck has no value of its own: writing it, by property or by setter, changes
    // resourceOptions().paramCreate.
    void paramCheckIsTheParameterCreationOption()
    {
        TDQuery query;
        QCOMPARE(query.property("ParamCheck").toBool(), false);
        QVERIFY(query.setProperty("ParamCheck", true));
        QVERIFY(query.resourceOptions().paramCreate);
        QVERIFY(query.ParamCheck());
        query.setParamCheck(false);
        QVERIFY(!query.resourceOptions().paramCreate);
    }

    // Goes both ways: the property writes through to updateOptions(), and a change made there
    // directly shows in ReadOnly().
    void readOnlyIsTheUpdateOption()
    {
        TDQuery query;
        QVERIFY(query.setProperty("ReadOnly", true));
        QVERIFY(query.updateOptions().readOnly);
        query.updateOptions().readOnly = false;
        QVERIFY(!query.ReadOnly());
    }

    void masterIsTheQuerysConnection()
    {
        TDMaster master;
        TDQuery query;
        QVERIFY(query.setProperty("Master", QVariant::fromValue(&master)));
        QCOMPARE(query.connection(), &master);
        QCOMPARE(query.Master(), &master);
        // Declared after the query, so it is destroyed first, while the query still refers to it.
        dal::Connection plain;
        query.setConnection(&plain);
        QCOMPARE(query.Master(), nullptr);  // not an adapter
    }

    // The name joins both addresses in decimal with nothing between them: an owner at 16 and a
    // connection at 32 would give "TDQuery_singleton_1632". Tests that build the name themselves
    // must keep this format in step with GetInstance.
    void getInstanceGivesOneQueryPerOwnerAndConnection()
    {
        // The owners are declared before the connections and so destroyed after them: the queries
        // they free have already lost their connections.
        QObject owner;
        QObject otherOwner;
        TDMaster first;
        TDMaster second;

        TDQuery *query = nullptr;
        DB_VERIFY(query = TDQuery::GetInstance(&owner, &first));
        QVERIFY(query);
        QCOMPARE(query->parent(), &owner);
        QCOMPARE(query->Master(), &first);
        QCOMPARE(query->objectName(), QStringLiteral("TDQuery_singleton_%1%2")
                                          .arg(reinterpret_cast<quintptr>(&owner))
                                          .arg(reinterpret_cast<quintptr>(&first)));

        QCOMPARE(TDQuery::GetInstance(&owner, &first), query);
        TDQuery *forSecond = TDQuery::GetInstance(&owner, &second);
        QVERIFY(forSecond != query);
        QCOMPARE(forSecond->Master(), &second);
        TDQuery *forOtherOwner = TDQuery::GetInstance(&otherOwner, &first);
        QVERIFY(forOtherOwner != query);
        // Two, not three: the repeated call for the first connection added none, and the third
        // query is a child of otherOwner.
        QCOMPARE(owner.findChildren<TDQuery *>().size(), 2);

        // The owner frees them.
        QPointer<TDQuery> watched(query);
        {
            // Leaving this block destroys the owner, and the QPointer turns null only if the query
            // was deleted with it.
            QObject scopedOwner;
            watched = TDQuery::GetInstance(&scopedOwner, &first);
            QVERIFY(watched);
        }
        QVERIFY(watched.isNull());
    }

    // A new connection may get the address of a freed one and so the same name. GetInstance must
    // then bind the query it finds to the connection passed in, or the caller would get one
    // without a connection.
    void getInstanceRebindsAQueryWhoseConnectionWasFreed()
    {
        QObject owner;
        TDMaster master;
        TDQuery *query = TDQuery::GetInstance(&owner, &master);
        query->setMaster(nullptr);  // as when the connection at that address was freed
        QCOMPARE(TDQuery::GetInstance(&owner, &master), query);
        QCOMPARE(query->Master(), &master);
    }

    void getInstanceFindsTheNameWithoutRegardToCase()
    {
        QObject owner;
        TDMaster master;
        // Made by hand under a name that differs only in case. GetInstance must return this object
        // and leave the owner with a single query.
        auto *existing = new TDQuery(&owner);
        existing->setObjectName(QStringLiteral("tdquery_SINGLETON_%1%2")
                                    .arg(reinterpret_cast<quintptr>(&owner))
                                    .arg(reinterpret_cast<quintptr>(&master)));
        QCOMPARE(TDQuery::GetInstance(&owner, &master), existing);
        QCOMPARE(owner.findChildren<TDQuery *>().size(), 1);
    }

    void getInstanceRefusesANameTakenByAnotherComponent()
    {
        QObject owner;
        TDMaster master;
        // A plain QObject holds the name, so it cannot be returned as a TDQuery. The call must
        // fail with a Usage error, as it must for a null owner.
        auto *squatter = new QObject(&owner);
        squatter->setObjectName(QStringLiteral("TDQuery_singleton_%1%2")
                                    .arg(reinterpret_cast<quintptr>(&owner))
                                    .arg(reinterpret_cast<quintptr>(&master)));
        DB_VERIFY_FAILS(TDQuery::GetInstance(&owner, &master), dal::DbError::Kind::Usage);
        DB_VERIFY_FAILS(TDQuery::GetInstance(nullptr, &master), dal::DbError::Kind::Usage);
    }
};

QTEST_GUILESS_MAIN(TestTDQuery)
#include "tst_tdquery.moc"
