/*
 * Checks the table of connection kinds against the data layer, the parameter lines and the real
 * window. The first two tests work on the table alone, with connectionProfile() turning a row's
 * kind and typed fields into a driver and its lines. The last two build a TFormQuillon and find
 * its widgets by the names in the rows. init() gives every test function an empty settings folder,
 * so values stored by one window cannot reach another test.
 */
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "logic/connectionkinds.h"
#include "ui/formquillon.h"
#include "ui/imagelists.h"
#include "logic/connectionprofile.h"

#include "dal/backendkinds.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

// The table of connection kinds is what the window, Connect and the stored state read: each of
// its rows must be complete, agree with the data layer's rows, and be what the window shows.
class ConnectionKindsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void everyKindHasOneRowOnEachSide();
    void everyFieldReachesItsKindsParameters();
    void tabsAreBuiltFromTheTable();
    void storedKeysRoundTrip();

private:
    IsolatedSettings m_settings;
};

namespace {

QString name(const char *text)
{
    return QString::fromLatin1(text);
}

// Gives each field a text recognisable as its own: edtPGServer gets "v-edtPGServer". Finding that
// text later shows which field it came from.
QString marker(const logic::ConnectionField &field)
{
    return QStringLiteral("v-%1").arg(name(field.name));
}

} // namespace

void ConnectionKindsTest::initTestCase()
{
    ui::setUpApplication();
}

void ConnectionKindsTest::init()
{
    m_settings.reset();
}

void ConnectionKindsTest::everyKindHasOneRowOnEachSide()
{
    const auto tabs = logic::connectionTabs();
    QCOMPARE(qsizetype(tabs.size()), qsizetype(ui::dbmsImageCount));
    // Sets drop duplicates, so a set as large as the table means that no two rows share a value.
    // Seven rows with one image used twice would leave six images and fail the comparison.
    QSet<int> kinds, images;
    QSet<QString> driverIds;
    for (const logic::ConnectionTab &tab : tabs) {
        kinds.insert(int(tab.kind));
        images.insert(tab.image);
        // Empty fields are enough here, since only the driver is wanted and not the parameter
        // lines.
        const QString driverId = logic::connectionProfile(tab.kind, {}).driverId;
        QVERIFY2(dal::findBackendKind(driverId), qPrintable(driverId));
        driverIds.insert(driverId);
        // Compares addresses, not contents: the lookup by kind must lead back to this very row. A
        // second row of the same kind would fail here, because one lookup cannot return both.
        QCOMPARE(&logic::connectionTab(tab.kind), &tab);
    }
    QCOMPARE(kinds.size(), tabs.size());
    QCOMPARE(images.size(), tabs.size());
    // Every backend is reachable from a tab, and none from two.
    QCOMPARE(driverIds.size(), tabs.size());
    // With equal counts and distinct drivers, the loop below completes a one-to-one match between
    // tabs and backends.
    QCOMPARE(qsizetype(dal::backendKinds().size()), qsizetype(tabs.size()));
    for (const dal::BackendKind &kind : dal::backendKinds())
        QVERIFY2(driverIds.contains(QString(kind.driverId)), kind.driverId.data());
}

void ConnectionKindsTest::everyFieldReachesItsKindsParameters()
{
    // A field tied to a value its kind's parameters never read would be typed in vain.
    for (const logic::ConnectionTab &tab : logic::connectionTabs()) {
        // Starts afresh for every kind, so that a field counts as already filled only when an
        // earlier row of the same tab wrote to it.
        logic::ConnectionFields typed;
        for (const logic::ConnectionField &field : tab.fields) {
            // field.value is a pointer to member, so typed.*field.value is the string this row
            // fills in.
            QVERIFY2((typed.*field.value).isEmpty(), field.name);  // two fields, one value
            typed.*field.value = marker(field);
        }
        // Joining the lines lets a marker be found whichever parameter carries it; the test asks
        // only that the typed value arrives, not under which name.
        const QString lines = logic::connectionProfile(tab.kind, typed).lines.join(QLatin1Char('\n'));
        for (const logic::ConnectionField &field : tab.fields)
            QVERIFY2(lines.contains(marker(field)), field.name);
    }
}

void ConnectionKindsTest::tabsAreBuiltFromTheTable()
{
    TFormQuillon window;
    auto *pages = window.findChild<QTabWidget *>(QStringLiteral("PageControl1"));
    const auto tabs = logic::connectionTabs();
    QCOMPARE(pages->count(), qsizetype(tabs.size()));
    for (qsizetype index = 0; index < qsizetype(tabs.size()); ++index) {
        const logic::ConnectionTab &tab = tabs[index];
        QWidget *page = pages->widget(int(index));
        // Pages are compared by index, so the tabs must stand in the table's order and not merely
        // all be present.
        QCOMPARE(page->objectName(), name(tab.page));
        QCOMPARE(pages->tabText(int(index)), name(tab.caption));
        QVERIFY(!pages->tabIcon(int(index)).isNull());
        for (const logic::ConnectionField &row : tab.fields) {
            auto *field = page->findChild<QWidget *>(name(row.name));
            QVERIFY2(field, row.name);
            QCOMPARE(field->width(), row.width);
            const QList<QLabel *> labels = page->findChildren<QLabel *>();
            // The label is found through its buddy link, which also proves that the link is set. A
            // label with the right text but no buddy would not be found.
            const auto label = std::find_if(labels.begin(), labels.end(), [field](QLabel *l) { return l->buddy() == field; });
            QVERIFY2(label != labels.end(), row.name);
            QCOMPARE((*label)->text(), QCoreApplication::translate("Quillon", row.label));
            auto *edit = qobject_cast<QLineEdit *>(field);
            // Checks both directions: a data source list must not be a line edit, and every other
            // editor must be one. The text and echo mode checks below apply to line edits only.
            QCOMPARE(edit == nullptr, row.editor == logic::FieldEditor::DataSourceList);
            if (edit) {
                QCOMPARE(edit->text(), name(row.initialText));
                QCOMPARE(edit->echoMode() == QLineEdit::Password, row.editor == logic::FieldEditor::Password);
            }
            // The browse button is looked up by the field's name plus "Browse", as in
            // edtSQLiteNameBrowse. It must exist for a File field and be absent for all others.
            QCOMPARE(page->findChild<QToolButton *>(name(row.name) + QStringLiteral("Browse")) != nullptr,
                     row.editor == logic::FieldEditor::File);
        }
        QVERIFY(page->findChild<QCheckBox *>(name(tab.readOnlyBox)));
        for (const char *button : {"Connect", "Disconnect"})
            QVERIFY(page->findChild<QToolButton *>(QStringLiteral("btn%1%2").arg(name(tab.buttons), name(button))));
    }
}

void ConnectionKindsTest::storedKeysRoundTrip()
{
    {
        // The inner block ends the first window's life before the settings are read, so the second
        // window can know its values only from what was stored.
        TFormQuillon window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        for (const logic::ConnectionTab &tab : logic::connectionTabs()) {
            for (const logic::ConnectionField &row : tab.fields) {
                QWidget *field = window.findChild<QWidget *>(name(row.name));
                if (auto *list = qobject_cast<QComboBox *>(field))
                    list->setEditText(marker(row));
                else
                    qobject_cast<QLineEdit *>(field)->setText(marker(row));
            }
            // Unticking every box makes the outcome readable later: a box that is ticked in the
            // second window did not get its state from the settings.
            window.findChild<QCheckBox *>(name(tab.readOnlyBox))->setChecked(false);
        }
        QVERIFY(window.close());
    }

    std::unique_ptr<QSettings> settings = m_settings.open();
    settings->beginGroup(QStringLiteral("FormQuillon"));
    // The keys are taken before the second window exists, so they show what the first one left
    // behind.
    const QStringList keys = settings->childKeys();
    TFormQuillon window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const logic::ConnectionTab &tab : logic::connectionTabs()) {
        for (const logic::ConnectionField &row : tab.fields) {
            // Whatever else a row says, a password never reaches the disk.
            QVERIFY2(!row.stored || row.editor != logic::FieldEditor::Password, row.name);
            const QString key = name(row.name) + QStringLiteral(".Text");
            // Works both ways: a stored field must have its key, and a field marked as not stored
            // must leave none.
            QCOMPARE(keys.contains(key), row.stored);
            QWidget *field = window.findChild<QWidget *>(name(row.name));
            const auto *list = qobject_cast<QComboBox *>(field);
            const QString text = list ? list->currentText() : qobject_cast<QLineEdit *>(field)->text();
            // A stored field comes back with its marker; any other shows the table's initial text
            // again, although a marker was typed into it.
            QCOMPARE(text, row.stored ? marker(row) : name(row.initialText));
        }
        const QString box = name(tab.readOnlyBox);
        QCOMPARE(keys.contains(box + QStringLiteral(".Checked")), tab.readOnlyStored);
        // The first window left every box unticked, so a stored box returns unticked, while one
        // that is not stored starts out ticked.
        QCOMPARE(window.findChild<QCheckBox *>(box)->isChecked(), !tab.readOnlyStored);
    }
}

QTEST_MAIN(ConnectionKindsTest)
#include "tst_connectionkinds.moc"
