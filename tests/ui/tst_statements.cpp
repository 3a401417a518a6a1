/*
 * Runs statements through the application's real form on SQLite, PostgreSQL, MySQL, Firebird and
 * ODBC, and reads the outcome from its log, grid, data source and query. The kinds table gives the
 * settings and the engine-specific SQL, and addKindRows turns it into one test row per engine. A
 * test builds a Window, points it at a kind, queues the answers its questions will need, then
 * calls open or exec and looks at the log lines added since a mark. Answers must be queued before
 * the statement that asks for them. The SQLite file is shared by the whole process, so tests drop
 * and create the tables they depend on.
 */
#include "tests/testlib/testservers.h"
#include "tests/testlib/progresswatcher.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/datasource.h"
#include "ui/dialogprompts.h"
#include "ui/formquillon.h"
#include "ui/workingbox.h"

#include "dal/connection.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Created on first use and kept until the process ends, so the windows of successive tests find
// the same files in it.
QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

// What the tests need to know about one database engine.
struct Kind
{
    QString driverId;
    // A function and not a ready list, so that filling the table starts nothing: a server or a
    // file is prepared when a test using that engine asks for the settings.
    std::function<dal::ParamList()> params;
    QString fromDual;        // what a one-row SELECT needs after its list
    QString longStatement;   // runs far longer than the Working box's delay
};

dal::ParamList sqliteParams()
{
    return testservers::sqliteFile(scratch().filePath(QStringLiteral("statements.sdb")));
}

dal::ParamList firebirdParams()
{
    // The static makes the database once. Window::use asks for the parameters twice, and other
    // tests ask again, so without it the creation would be repeated on each call.
    static const QString file = testservers::createFirebirdDatabase(QStringLiteral("quillon_statements.fdb"));
    return testservers::firebirdFile(file);
}

dal::ParamList odbcParams()
{
    return testservers::odbcSource(testservers::odbcSqliteDsn());
}

// A recursion that counts up to two thousand million keeps SQLite busy without a sleep function.
// The ODBC entry uses it too, since its data source is an SQLite one.
const QString sqliteLong = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 2000000000) SELECT count(*) FROM c");

// Look-ups go through value(), which returns an empty Kind for an unknown key; calling its empty
// params function would throw. The keys must therefore match the names written in the tests.
const QMap<QString, Kind> &kinds()
{
    // The entries store the functions without calling them. Firebird needs a FROM clause even for
    // constants, hence its one-row system table. Its long statement joins a system table four
    // times with no condition, so the work grows with the fourth power of that table's size.
    static const QMap<QString, Kind> table{
        {QStringLiteral("SQLite"), {QStringLiteral("SQLite"), sqliteParams, {}, sqliteLong}},
        {QStringLiteral("PG"), {QStringLiteral("PG"), testservers::postgres, {}, QStringLiteral("SELECT pg_sleep(30)")}},
        {QStringLiteral("MySQL"), {QStringLiteral("MySQL"), testservers::mariadb, {}, QStringLiteral("SELECT SLEEP(30)")}},
        {QStringLiteral("IB"),
         {QStringLiteral("IB"), firebirdParams, QStringLiteral(" FROM RDB$DATABASE"),
          QStringLiteral("SELECT COUNT(*) FROM RDB$TYPES a, RDB$TYPES b, RDB$TYPES c, RDB$TYPES d")}},
        {QStringLiteral("ODBC"), {QStringLiteral("ODBC"), odbcParams, {}, sqliteLong}},
    };
    return table;
}

// Shared body of the _data slots that repeat a test on each engine. The column name is the one
// their QFETCH(QString, kind) asks for.
void addKindRows()
{
    QTest::addColumn<QString>("kind");
    for (auto it = kinds().cbegin(); it != kinds().cend(); ++it)
        QTest::newRow(qPrintable(it.key())) << it.key();
}

// The window with scripted prompts, shown, and handles on what the tests look at.
struct Window
{
    // Declared before the form, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the prompts outlive the form.
    ScriptedPrompts prompts;
    TFormQuillon form{&prompts};
    QsciScintilla *editor = nullptr;
    QPlainTextEdit *log = nullptr;
    QTableView *grid = nullptr;
    dal::Connection *connection = nullptr;
    dal::Query *query = nullptr;
    dal::MetaInfoQuery *meta = nullptr;
    ui::DataSource *source = nullptr;

    Window()
    {
        // Children are found by object name. A name that no longer matches gives a null pointer,
        // which the tests then use without a check.
        editor = form.findChild<QsciScintilla *>(QStringLiteral("memoSQL"));
        log = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
        grid = form.findChild<QTableView *>(QStringLiteral("DBGrid"));
        connection = form.findChild<dal::Connection *>(QStringLiteral("ADConnection1"));
        query = form.findChild<dal::Query *>(QStringLiteral("qry"));
        meta = form.findChild<dal::MetaInfoQuery *>(QStringLiteral("MetaInfoQuery"));
        // Found by type alone, so a second DataSource in the form would make the choice ambiguous.
        source = form.findChild<ui::DataSource *>();
        form.show();
    }

    QAction *action(const char *name) { return form.findChild<QAction *>(QString::fromLatin1(name)); }

    void use(const Kind &kind)
    {
        // Sets the connection itself, for tests that call setConnected(true) without going through
        // the Connect action.
        connection->setDriverId(kind.driverId);
        connection->params() = kind.params();
        // Open while disconnected runs Connect, which takes what the active tab holds.
        fillTab(kind);
    }

    // The same settings typed into the kind's connection tab, for the Connect action.
    void fillTab(const Kind &kind)
    {
        fillConnectionTab(form, kind.driverId, kind.params());
    }

    // The log's lines without their time stamps.
    QStringList lines() const
    {
        // Removes one blank-free word and a clock time from the line's start, as in "word 10:20:30
        // Sql aperto.". Lines that do not begin this way pass unchanged.
        static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d\\d:\\d\\d:\\d\\d "));
        QStringList result;
        // Splitting an empty log still yields one empty string, so lines() has at least one entry
        // and mark() is at least 1.
        for (QString line : log->toPlainText().split(QLatin1Char('\n')))
            result << line.remove(stamp);
        return result;
    }
    // The lines written since mark.
    QStringList linesSince(int mark) const { return lines().mid(mark); }
    // A mark is a number of lines, not a text position. It stays good as long as the log is just
    // added to.
    int mark() const { return int(lines().size()); }

    // Calls the action's handler directly. The call returns when the run is over, so tests can
    // read the log and the grid on the next line, while the Working box is shown and clicked
    // during the call.
    void open(const QString &text)
    {
        editor->setText(text);
        form.actOpenSQLExecute();
    }
    void exec(const QString &text)
    {
        editor->setText(text);
        form.actExecSQLExecute();
    }
    void settle() { QTest::qWait(0); QCoreApplication::processEvents(); }

    // Counts the rows the model has received, not the size of the result: a long result shows its
    // first packet until more is fetched.
    int rows() const { return grid->model()->rowCount(); }
    int columns() const { return grid->model()->columnCount(); }
    QString header(int column) const { return grid->model()->headerData(column, Qt::Horizontal).toString(); }
    QString cell(int row, int column) const { return grid->model()->index(row, column).data().toString(); }
};

// Presses the Working box's Cancel as soon as it shows; records when that was.
class CancelWhenShown : public QObject
{
public:
    QElapsedTimer sinceStart;
    // Stays -1 until the box is seen, which is how the test tells "never showed" from a time.
    qint64 shownAfterMs = -1;
    QString caption;
    QString prompt;
    bool cancelOffered = false;

    // The clock starts here, so the object has to be made right before the statement is run. The
    // polling needs an event loop, which the running statement provides.
    CancelWhenShown()
    {
        sinceStart.start();
        m_poll.setInterval(10);
        QObject::connect(&m_poll, &QTimer::timeout, this, [this] { poll(); });
        m_poll.start();
    }

private:
    void poll()
    {
        for (QWidget *top : QApplication::topLevelWidgets()) {
            // The box is a separate top-level window. It is matched by object name and visibility,
            // since it may exist while hidden.
            if (top->objectName() != ui::WorkingBox::boxName() || !top->isVisible())
                continue;
            // Stopped before the click: handling the click can process events, and another tick
            // would overwrite what was recorded at the first sighting.
            m_poll.stop();
            shownAfterMs = sinceStart.elapsed();
            caption = top->windowTitle();
            if (auto *label = top->findChild<QLabel *>())
                prompt = label->text();
            auto *cancel = top->findChild<QPushButton *>(ui::WorkingBox::cancelButtonName());
            // Recorded apart from the click, so that a box without a usable Cancel button fails by
            // its own check.
            cancelOffered = cancel && cancel->isVisible();
            if (cancelOffered)
                QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
    }

    QTimer m_poll;
};

// The same match by name and visibility as in CancelWhenShown::poll, taken at a single moment.
bool boxVisible()
{
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top->objectName() == ui::WorkingBox::boxName() && top->isVisible())
            return true;
    return false;
}

} // namespace

class StatementsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void checkBeforeRun_data();
    void checkBeforeRun();
    void noEndsSilentlyAndTheQuestionComesAgain();
    void questionBox();

    // Paired slots like this one run once per engine, with the engine's name as the row name.
    void openExecClose_data() { addKindRows(); }
    void openExecClose();
    void execKeepsTheTableList_data() { addKindRows(); }
    void execKeepsTheTableList();
    void openWhileDisconnectedConnectsFirst_data() { addKindRows(); }
    void openWhileDisconnectedConnectsFirst();
    void columnWidths_data() { addKindRows(); }
    void columnWidths();
    void cancelThroughTheWorkingBox_data() { addKindRows(); }
    void cancelThroughTheWorkingBox();
    void quickStatementShowsNoBox();
    void resultActionsFollowTheDataSet();
    void ctrlEndFetchesTheRest();
    void ctrlEndShowsItsProgressAndStops_data();
    void ctrlEndShowsItsProgressAndStops();
    void badInput_data();
    void badInput();

private:
    IsolatedSettings m_settings;
};

// The application set-up comes before the first Window is built. A failure here ends the run,
// which is wanted for the directory too, since the SQLite path lies in it.
void StatementsTest::initTestCase()
{
    ui::setUpApplication();
    QVERIFY(scratch().isValid());
}

// QtTest calls this before each data row as well, not just once per test function.
void StatementsTest::init()
{
    m_settings.reset();
}

// The answer matters in rows where asked is true. runs tells whether the statement is attempted at
// all, not whether it succeeds.
void StatementsTest::checkBeforeRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("exec");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("runs");
    QTest::newRow("blank Open") << QStringLiteral("  \n\t\n") << false << false << false << false;
    QTest::newRow("blank Exec") << QStringLiteral("\n \n") << true << false << false << false;
    QTest::newRow("select Open") << QStringLiteral("  (select 1)") << false << false << false << true;
    QTest::newRow("select Exec, Yes") << QStringLiteral("select 1") << true << true << true << true;
    QTest::newRow("select Exec, No") << QStringLiteral("select 1") << true << true << false << false;
    // Nothing here creates the table t, and nothing needs it: for a row that runs, the test looks
    // for the opening log line and not for a result.
    QTest::newRow("SELECT* Open, Yes") << QStringLiteral("SELECT* FROM t") << false << true << true << true;
    QTest::newRow("comments only Open, No") << QStringLiteral("-- a\n-- b") << false << true << false << false;
    QTest::newRow("comments only Exec") << QStringLiteral("-- a\n-- b") << true << false << false << true;
    QTest::newRow("comment line then select") << QStringLiteral("--SELECT 1\nselect 2") << false << false << false << true;
}

void StatementsTest::checkBeforeRun()
{
    QFETCH(QString, text);
    QFETCH(bool, exec);
    QFETCH(bool, asked);
    QFETCH(bool, answer);
    QFETCH(bool, runs);
    Window w;
    w.use(kinds().value(QStringLiteral("SQLite")));
    // Queued first, because the question comes up and is answered inside the call that runs the
    // statement.
    if (asked)
        w.prompts.expectYesNo(answer);
    const QStringList before = w.lines();
    exec ? w.exec(text) : w.open(text);

    QCOMPARE(w.prompts.questions().size(), asked ? 1 : 0);
    if (asked) {
        QCOMPARE(w.prompts.questions().constFirst().title, QStringLiteral("Domanda"));
        QCOMPARE(w.prompts.questions().constFirst().text,
                 exec ? QStringLiteral("Sembra una istruzione SELECT, sei sicuro di voler fare EXEC?")
                      : QStringLiteral("Non sembra una istruzione SELECT, sei sicuro di voler fare OPEN?"));
    }
    // A blank text or a No must leave no trace. The connection still being closed shows that the
    // decision falls before Open connects.
    if (!runs) {
        QCOMPARE(w.lines(), before);
        QVERIFY(!w.connection->connected());
        return;
    }
    const QStringList added = w.lines().mid(before.size());
    QVERIFY(!added.isEmpty());
    // Open connects first, and Connect logs its own outcome before the Open's lines.
    QVERIFY2(added.contains(exec ? QStringLiteral("Esecuzione Sql...") : QStringLiteral("Apertura Sql in corso...")),
             qPrintable(added.join(QLatin1Char('|'))));
}

void StatementsTest::noEndsSilentlyAndTheQuestionComesAgain()
{
    Window w;
    w.use(kinds().value(QStringLiteral("SQLite")));
    // Leaves a known result in the grid, whose 7 must still be there after the two refusals.
    w.open(QStringLiteral("SELECT 7 AS n"));
    QCOMPARE(w.rows(), 1);
    const QStringList before = w.lines();

    w.prompts.expectYesNo(false);
    w.exec(QStringLiteral("select 1"));
    w.prompts.expectYesNo(false);
    // The same text is executed again without touching the editor. A second question shows that
    // the earlier No was not remembered.
    w.form.actExecSQLExecute();
    QCOMPARE(w.prompts.questions().size(), 2);
    QCOMPARE(w.lines(), before);
    // The grid and the query are untouched.
    QVERIFY(w.query->isActive());
    QCOMPARE(w.cell(0, 0), QStringLiteral("7"));
}

void StatementsTest::questionBox()
{
    ui::QuestionBox box(nullptr, QStringLiteral("Domanda"), QStringLiteral("Sei sicuro?"));
    QCOMPARE(box.windowTitle(), QStringLiteral("Domanda"));
    QCOMPARE(box.icon(), QMessageBox::Question);
    QCOMPARE(box.text(), QStringLiteral("Sei sicuro?"));
    QCOMPARE(box.yesButton()->text(), QStringLiteral("&S\u00ec"));
    QCOMPARE(box.noButton()->text(), QStringLiteral("&No"));
    // Without the hint the title bar offers no close button, in line with Escape and close() being
    // refused below.
    QVERIFY(!(box.windowFlags() & Qt::WindowCloseButtonHint));

    // The same box is asked twice, so a result left over from the first round would show in the
    // second.
    for (const bool yes : {true, false}) {
        // Both start as false and are set inside the timer's function, so a function that stopped
        // early cannot pass for a success.
        bool escapeIgnored = false;
        bool closeRefused = false;
        // ask() blocks, so the checks are queued to run from its own event loop, when the box is
        // on screen. A failing QVERIFY in here leaves just this function, not the test.
        QTimer::singleShot(0, &box, [&] {
            QVERIFY(box.isVisible());
            QVERIFY(!static_cast<QPushButton *>(box.yesButton())->isDefault());
            QVERIFY(!static_cast<QPushButton *>(box.noButton())->isDefault());
            QTest::keyClick(&box, Qt::Key_Escape);
            // Escape and close() must both leave the box open: the caller needs a definite Yes or
            // No, and a button is the way to give it.
            escapeIgnored = box.isVisible();
            box.close();
            closeRefused = box.isVisible();
            QTest::mouseClick(yes ? box.yesButton() : box.noButton(), Qt::LeftButton);
        });
        // The queued function ends with the click that lets this call return.
        QCOMPARE(box.ask(), yes);
        QVERIFY(escapeIgnored);
        QVERIFY(closeRefused);
    }
}

void StatementsTest::openExecClose()
{
    QFETCH(QString, kind);
    const Kind k = kinds().value(kind);
    Window w;
    w.use(k);
    w.connection->setConnected(true);

    w.exec(QStringLiteral("DROP TABLE qst_people"));  // may fail when missing: logged, nothing else
    w.exec(QStringLiteral("CREATE TABLE qst_people (id INTEGER, name VARCHAR(20))"));
    // The third row holds a NULL, for the check on how the grid shows it.
    for (const QString &row : {QStringLiteral("1, 'Anna'"), QStringLiteral("2, 'Bruno'"), QStringLiteral("3, NULL")}) {
        int mark = w.mark();
        // The first line is a comment. The statement must still run without a question and report
        // one affected row.
        w.exec(QStringLiteral("-- comments go to the database too\nINSERT INTO qst_people VALUES (%1)").arg(row));
        const QStringList added = w.linesSince(mark);
        QCOMPARE(added.size(), 2);
        QCOMPARE(added.at(0), QStringLiteral("Esecuzione Sql..."));
        QVERIFY2(added.at(1).startsWith(QStringLiteral("Sql eseguito. RowsAffected= 1.  Tempo impiegato: ")),
                 qPrintable(added.at(1)));
    }

    // A new mark is taken before each step, so the counts below concern that step alone.
    int mark = w.mark();
    w.open(QStringLiteral("SELECT id, name FROM qst_people ORDER BY id"));
    QStringList added = w.linesSince(mark);
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.at(0), QStringLiteral("Apertura Sql in corso..."));
    QVERIFY2(added.at(1).startsWith(QStringLiteral("Sql aperto.  Tempo impiegato: ")), qPrintable(added.at(1)));
    QCOMPARE(w.source->dataSet(), w.query);
    QCOMPARE(w.columns(), 2);
    // Unquoted names come back in upper case from Firebird and in lower case from PostgreSQL, so
    // the comparison ignores case.
    QCOMPARE(w.header(0).toLower(), QStringLiteral("id"));
    QCOMPARE(w.header(1).toLower(), QStringLiteral("name"));
    QCOMPARE(w.rows(), 3);
    QCOMPARE(w.cell(1, 1), QStringLiteral("Bruno"));
    // A database NULL must not look like an empty string in the grid.
    QCOMPARE(w.cell(2, 1), QStringLiteral("(NULL)"));

    // A failing statement, then a good one.
    mark = w.mark();
    w.open(QStringLiteral("SELECT no_such_column FROM qst_people"));
    added = w.linesSince(mark);
    // Three lines make a failed Open: the heading, the error's own text, which differs by engine
    // and is just required not to be empty, and the closing line.
    QCOMPARE(added.size(), 3);
    QCOMPARE(added.at(0), QStringLiteral("Apertura Sql in corso..."));
    QVERIFY(!added.at(1).isEmpty());
    QCOMPARE(added.at(2), QStringLiteral("Sql NON aperto."));
    // A failed Open unbinds the grid, which is why it has no columns left. The next good Open
    // binds it again.
    QCOMPARE(w.source->dataSet(), nullptr);
    QCOMPARE(w.columns(), 0);
    QCOMPARE(w.rows(), 0);
    w.open(QStringLiteral("SELECT name FROM qst_people WHERE id = 1"));
    QCOMPARE(w.rows(), 1);
    QCOMPARE(w.cell(0, 0), QStringLiteral("Anna"));

    // Exec while a result shows: the grid empties and stays bound to the query.
    mark = w.mark();
    w.exec(QStringLiteral("UPDATE qst_people SET name = 'x' WHERE id = 999"));
    added = w.linesSince(mark);
    QCOMPARE(added.size(), 2);
    QVERIFY2(added.at(1).startsWith(QStringLiteral("Sql eseguito. RowsAffected= 0.  Tempo impiegato: ")),
             qPrintable(added.at(1)));
    // The query is closed by Exec but stays the grid's data set, unlike after a failed Open, where
    // there is none.
    QVERIFY(!w.query->isActive());
    QCOMPARE(w.source->dataSet(), w.query);
    QCOMPARE(w.rows(), 0);

    // A SELECT run with Exec and an UPDATE run with Open: one clear line each, no crash or hang.
    w.prompts.expectYesNo(true);
    mark = w.mark();
    w.exec(QStringLiteral("SELECT id FROM qst_people"));
    added = w.linesSince(mark);
    QCOMPARE(added.size(), 2);
    QVERIFY(!w.query->isActive());
    w.prompts.expectYesNo(true);
    mark = w.mark();
    w.open(QStringLiteral("UPDATE qst_people SET name = 'y' WHERE id = 3"));
    added = w.linesSince(mark);
    QCOMPARE(added.last(), QStringLiteral("Sql NON aperto."));
    // An UPDATE gives no result set, so Open ends as a failure with a message in the middle line.
    // Whether the row was changed is not checked.
    QVERIFY2(added.size() == 3 && !added.at(1).isEmpty(), qPrintable(added.join(QLatin1Char('|'))));

    // Close: the query and the grid empty, the data source stays where it was.
    w.open(QStringLiteral("SELECT id FROM qst_people"));
    QCOMPARE(w.rows(), 3);
    mark = w.mark();
    w.form.actCloseSQLExecute();
    // Closing writes nothing to the log, so the number of lines is the same as before.
    QCOMPARE(w.mark(), mark);
    QVERIFY(!w.query->isActive());
    QCOMPARE(w.source->dataSet(), w.query);
    QCOMPARE(w.rows(), 0);
    // Close ends the result, not the session.
    QVERIFY(w.connection->connected());
}

void StatementsTest::execKeepsTheTableList()
{
    QFETCH(QString, kind);
    Window w;
    w.use(kinds().value(kind));
    w.connection->setConnected(true);
    w.exec(QStringLiteral("DROP TABLE qst_listed"));
    w.exec(QStringLiteral("CREATE TABLE qst_listed (id INTEGER)"));
    // Fills the table list and binds the grid to it by hand, in place of the window's own way of
    // showing it.
    w.meta->setKind(dal::MetaInfoQuery::Kind::TableList);
    w.meta->open();
    w.source->setDataSet(w.meta);
    const int listed = w.rows();
    // An empty list would make the later comparison of row counts meaningless.
    QVERIFY(listed > 0);

    w.exec(QStringLiteral("UPDATE qst_listed SET id = 1 WHERE id = 2"));
    QVERIFY(w.lines().last().startsWith(QStringLiteral("Sql eseguito. RowsAffected= 0.")));
    // Exec leaves the grid on the list, because the list and not the query was bound when it ran.
    QCOMPARE(w.source->dataSet(), w.meta);
    QCOMPARE(w.rows(), listed);

    // Close empties the list; the next Open shows the query's rows.
    w.form.actCloseSQLExecute();
    // Close acts on the data set that is showing, here the table list, and not just on the
    // statement's query.
    QVERIFY(!w.meta->isActive());
    QCOMPARE(w.rows(), 0);
    // The suffix makes this "SELECT 5 AS five FROM RDB$DATABASE" on Firebird and adds nothing on
    // the other engines.
    w.open(QStringLiteral("SELECT 5 AS five") + kinds().value(kind).fromDual);
    QCOMPARE(w.source->dataSet(), w.query);
    QCOMPARE(w.cell(0, 0), QStringLiteral("5"));
    w.exec(QStringLiteral("DROP TABLE qst_listed"));
}

void StatementsTest::openWhileDisconnectedConnectsFirst()
{
    QFETCH(QString, kind);
    Window w;
    w.use(kinds().value(kind));
    // No call to setConnected here: the connection has to come from Open itself, through the tab
    // that use() filled.
    QVERIFY(!w.connection->connected());
    const int mark = w.mark();
    w.open(QStringLiteral("SELECT 42 AS answer") + kinds().value(kind).fromDual);
    QVERIFY(w.connection->connected());
    const QStringList added = w.linesSince(mark);
    // Whatever Connect logs comes before the Open's own lines.
    QVERIFY2(added.size() >= 2, qPrintable(added.join(QLatin1Char('|'))));
    // Counted from the end, because the number of lines Connect writes before them is not fixed.
    QCOMPARE(added.at(added.size() - 2), QStringLiteral("Apertura Sql in corso..."));
    QVERIFY(added.last().startsWith(QStringLiteral("Sql aperto.  ")));
    QCOMPARE(w.cell(0, 0), QStringLiteral("42"));
}

void StatementsTest::columnWidths()
{
    QFETCH(QString, kind);
    Window w;
    w.use(kinds().value(kind));
    w.connection->setConnected(true);
    w.exec(QStringLiteral("DROP TABLE qst_widths"));
    // The declared sizes fall into the four width bands: 4 gives 50, 8 gives 80, 12 gives 100 and
    // 30 gives 140. The integer and the date, which has no size, take 50.
    w.exec(QStringLiteral("CREATE TABLE qst_widths (t4 VARCHAR(4), t8 VARCHAR(8), t12 VARCHAR(12), t30 VARCHAR(30),"
                          " n INTEGER, d DATE, h VARCHAR(30))"));
    w.exec(QStringLiteral("INSERT INTO qst_widths VALUES ('a', 'b', 'c', 'd', 1, NULL, 'e')"));

    // The last column is hidden as the grid builds its columns, before the widths are set.
    const int hiddenWidth = 77;
    // The signal may also come with no data set or with another result. Testing for seven columns
    // makes sure that column 6 exists before it is hidden.
    auto hide = QObject::connect(w.source, &ui::DataSource::dataSetChanged, w.grid, [&](dal::DataSet *dataSet) {
        if (dataSet && w.columns() == 7) {
            w.grid->setColumnWidth(6, hiddenWidth);
            w.grid->setColumnHidden(6, true);
        }
    });
    w.open(QStringLiteral("SELECT t4, t8, t12, t30, n, d, h FROM qst_widths"));
    // Disconnected at once, because the function refers to local variables and should not act on
    // later changes of the data set.
    QObject::disconnect(hide);
    QCOMPARE(w.columns(), 7);
    // Holds the six visible columns; the hidden seventh is checked on its own below.
    const QList<int> expected{50, 80, 100, 140, 50, 50};
    for (int column = 0; column < expected.size(); ++column)
        QCOMPARE(w.grid->columnWidth(column), expected.at(column));
    QVERIFY(w.grid->isColumnHidden(6));
    // A hidden column reports a width of 0, so it has to be shown again before its stored width
    // can be read.
    w.grid->setColumnHidden(6, false);
    QCOMPARE(w.grid->columnWidth(6), hiddenWidth);
}

void StatementsTest::cancelThroughTheWorkingBox()
{
    QFETCH(QString, kind);
    const Kind k = kinds().value(kind);
    Window w;
    w.use(k);
    w.connection->setConnected(true);
    if (k.longStatement.startsWith(QStringLiteral("WITH")))
        w.prompts.expectYesNo(true);  // WITH does not look like SELECT
    const int mark = w.mark();
    // Made right before the statement, so that its clock measures the time from the start of the
    // run to the box.
    CancelWhenShown canceller;
    QElapsedTimer took;
    took.start();
    w.open(k.longStatement);
    const qint64 elapsed = took.elapsed();

    QVERIFY2(canceller.shownAfterMs >= 0, "the Working box never showed");
    // The box is meant to wait before it shows. A sighting earlier than 450 ms means that the wait
    // was skipped.
    QVERIFY2(canceller.shownAfterMs >= 450, qPrintable(QString::number(canceller.shownAfterMs)));
    QCOMPARE(canceller.caption, QStringLiteral("Working"));
    QCOMPARE(canceller.prompt, QStringLiteral("Attendere. Lavoro in corso..."));
    QVERIFY(canceller.cancelOffered);
    // The PostgreSQL and MySQL statements sleep for 30 seconds, so returning in under 20 shows
    // that the cancel stopped the statement and did not just wait for its end.
    QVERIFY2(elapsed < 20000, qPrintable(QString::number(elapsed)));
    const QStringList added = w.linesSince(mark);
    // The same three lines are expected on each engine, so an engine's own wording for a cancelled
    // statement must not reach the log.
    QCOMPARE(added, QStringList({QStringLiteral("Apertura Sql in corso..."), QStringLiteral("Operation aborted"),
                                 QStringLiteral("Sql NON aperto.")}));
    // Tried repeatedly, because the box may close on a later turn of the event loop.
    QTRY_VERIFY(!boxVisible());

    // The connection still serves the next statement.
    w.open(QStringLiteral("SELECT 3 AS three") + k.fromDual);
    QCOMPARE(w.cell(0, 0), QStringLiteral("3"));
}

void StatementsTest::quickStatementShowsNoBox()
{
    Window w;
    w.use(kinds().value(QStringLiteral("SQLite")));
    w.connection->setConnected(true);
    bool seen = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { seen = seen || boxVisible(); });
    // Looks every 5 ms while the statement is being waited for. One sighting is enough, as seen is
    // not set back to false.
    watch.start(5);
    // Long enough to be waited for through several turns of the event loop, well under the delay.
    w.prompts.expectYesNo(true);
    w.open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 300000) "
                          "SELECT count(*) FROM c"));
    // The right count shows that the statement ran to its end, so the missing box is not due to an
    // early failure.
    QCOMPARE(w.cell(0, 0), QStringLiteral("300000"));
    QVERIFY(!seen);
}

void StatementsTest::resultActionsFollowTheDataSet()
{
    Window w;
    w.use(kinds().value(QStringLiteral("SQLite")));
    QAction *close = w.action("actCloseSQL");
    QAction *save = w.action("actSaveResult");
    QAction *copy = w.action("actCopyToClipboard");
    // Lets the event loop run out of events, which is when the idle handler runs; 1 when the three
    // actions are enabled, 0 when disabled, -1 when they disagree.
    const auto state = [&] {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
        // Save and Copy are each compared with Close, which is enough to know that the three
        // agree.
        if (save->isEnabled() != close->isEnabled() || copy->isEnabled() != close->isEnabled())
            return -1;
        return close->isEnabled() ? 1 : 0;
    };
    // Nothing has been opened yet, so the actions start disabled.
    QCOMPARE(state(), 0);
    w.open(QStringLiteral("SELECT 1 AS one"));
    QCOMPARE(state(), 1);
    // A failed Open unbinds the grid: the actions keep what they had.
    w.open(QStringLiteral("SELECT FROM"));
    QCOMPARE(w.source->dataSet(), nullptr);
    QCOMPARE(state(), 1);
    w.open(QStringLiteral("SELECT 1 AS one"));
    QCOMPARE(state(), 1);
    w.form.actCloseSQLExecute();
    QCOMPARE(state(), 0);
    w.open(QStringLiteral("SELECT 1 AS one"));
    QCOMPARE(state(), 1);
    w.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS qst_idle (x INTEGER)"));
    // Exec closes the result that was showing, and the actions go off with it just as after Close.
    QCOMPARE(state(), 0);
}

void StatementsTest::ctrlEndFetchesTheRest()
{
    Window w;
    w.use(kinds().value(QStringLiteral("SQLite")));
    w.prompts.expectYesNo(true);
    w.open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1234) "
                          "SELECT x FROM c"));
    // An Open brings in a first packet of 500 rows. The other 734 are still to be fetched when the
    // key is pressed.
    QCOMPARE(w.rows(), 500);
    w.grid->setFocus();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(w.rows(), 1234);
    // The caret must land on the last row of the whole result, index 1233, and not on row 499, the
    // last one known before the key.
    QCOMPARE(w.grid->currentIndex().row(), 1233);
    QCOMPARE(w.cell(1233, 0), QStringLiteral("1234"));

    // A failure in a later packet is logged; the rows before it stay and the window goes on.
    w.prompts.expectYesNo(true);
    // The malformed JSON is evaluated for x = 5000 alone, so the first packet opens without
    // trouble and the error comes up while later rows are fetched.
    w.open(QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000)\n"
                          "SELECT x, CASE WHEN x = 5000 THEN json('{') ELSE 'row ' || x END AS label FROM c"));
    QVERIFY(w.lines().last().startsWith(QStringLiteral("Sql aperto.")));
    const int mark = w.mark();
    QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
    const QStringList added = w.linesSince(mark);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.at(0).contains(QStringLiteral("JSON"), Qt::CaseInsensitive), qPrintable(added.at(0)));
    // How many packets arrive before the failing one is left open; the first 500 rows must
    // survive.
    QVERIFY(w.rows() >= 500);
    w.open(QStringLiteral("SELECT 2 AS two"));
    QCOMPARE(w.cell(0, 0), QStringLiteral("2"));
}

void StatementsTest::ctrlEndShowsItsProgressAndStops_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("select");
    // Far more rows than arrive before the cancel lands, however fast the machine.
    QTest::newRow("SQLite") << QStringLiteral("SQLite")
                            << QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 20000000)\n"
                                              "SELECT x, 'row ' || x AS label FROM c");
    QTest::newRow("PG") << QStringLiteral("PG") << QStringLiteral("SELECT x, 'row ' || x AS label FROM generate_series(1, 20000000) AS x");
}

void StatementsTest::ctrlEndShowsItsProgressAndStops()
{
    QFETCH(QString, kind);
    QFETCH(QString, select);
    Window w;
    w.use(kinds().value(kind));
    w.prompts.expectYesNo(true);  // WITH is not SELECT: Open asks first
    w.open(select);
    // Confirms that the result has more to give, so that the key below has something to fetch and
    // to cancel.
    QCOMPARE(w.rows(), 500);
    const int mark = w.mark();
    w.grid->setFocus();
    {
        // Far enough in that a loaded machine still shows a count or two before it.
        ProgressWatcher cancel(200000);
        // Returns when the fetch has ended. The watcher has to be alive during this call, hence
        // the enclosing block.
        QTest::keyClick(w.grid, Qt::Key_End, Qt::ControlModifier);
        QVERIFY(cancel.pressed);
        // The box counted the rows as they arrived, from the packet already in.
        QVERIFY2(cancel.counts.size() >= 2 && cancel.counts.constFirst() >= 500, qPrintable(QString::number(cancel.counts.size())));
        // The count on display may stand still but must not go backwards.
        QVERIFY(std::is_sorted(cancel.counts.cbegin(), cancel.counts.cend()));
        // What had arrived stays, a prefix of the result, and nothing more is asked of it.
        QVERIFY2(w.rows() >= cancel.counts.constLast() && w.rows() < 20000000, qPrintable(QString::number(w.rows())));
    }
    QVERIFY(!boxVisible());
    // The last row carries its own number: with n rows, index n - 1 must read "row n". A lost or
    // doubled row before the stop would break the match.
    QCOMPARE(w.cell(w.rows() - 1, 1), QStringLiteral("row %1").arg(w.rows()));
    QCOMPARE(w.grid->currentIndex().row(), w.rows() - 1);
    // Cancelling ends the result for good, so scrolling down later must not start the fetch again.
    QVERIFY(!w.grid->model()->canFetchMore({}));
    // The stop is logged as one line, with no error text from the engine beside it.
    QCOMPARE(w.linesSince(mark), QStringList{dal::operationAbortedText()});
    // The window goes on: its actions answer and the connection runs the next statement.
    QVERIFY(w.action("actOpenSQL")->isEnabled());
    QVERIFY(!w.source->controlsDisabled());
    w.open(QStringLiteral("SELECT 2 AS two"));
    QCOMPARE(w.rows(), 1);
    QCOMPARE(w.cell(0, 0), QStringLiteral("2"));
}

// The texts have SELECT as their first word once comment lines are left out, so Open asks nothing
// and the test queues no answer.
void StatementsTest::badInput_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("columns");  // -1: a clear log line in place of a result
    // 1 << 20 is 1048576 characters.
    const QString megabyte = QString(1 << 20, QLatin1Char('x'));
    QString thousandColumns = QStringLiteral("SELECT 0 AS c0");
    // Starts at 1 because c0 is already there: 999 more make the 1000 columns that the row
    // expects. The two %1 are both replaced by the one arg call.
    for (int i = 1; i < 1000; ++i)
        thousandColumns += QStringLiteral(", %1 AS c%1").arg(i);
    QString commentLines;
    for (int i = 0; i < 10000; ++i)
        commentLines += QStringLiteral("-- comment line %1\n").arg(i);
    for (const QString &kind : {QStringLiteral("SQLite"), QStringLiteral("PG")}) {
        QTest::addRow("%s 1 MB literal", qPrintable(kind)) << kind << QStringLiteral("SELECT '%1' AS big").arg(megabyte) << 1;
        QTest::addRow("%s 1 MB comment", qPrintable(kind)) << kind << QStringLiteral("SELECT 1 AS one -- %1").arg(megabyte) << 1;
        // The NUL is joined in as a QChar, so it really is inside the string; a QString carries
        // its length and does not end there.
        QTest::addRow("%s NUL", qPrintable(kind)) << kind << QStringLiteral("SELECT 'a") + QChar(0) + QStringLiteral("b' AS v") << -1;
        // The 10,000 lines stand before the SELECT, so the check on the first word has to get past
        // them too.
        QTest::addRow("%s 10,000 comment lines", qPrintable(kind)) << kind << commentLines + QStringLiteral("SELECT 1 AS one") << 1;
        QTest::addRow("%s 1,000 columns", qPrintable(kind)) << kind << thousandColumns << 1000;
        // Two columns of the same name must both appear, neither replacing nor hiding the other.
        QTest::addRow("%s repeated name", qPrintable(kind)) << kind << QStringLiteral("SELECT 1 AS a, 2 AS a") << 2;
        // PostgreSQL refuses a zero-length name outright.
        QTest::addRow("%s empty name", qPrintable(kind)) << kind << QStringLiteral("SELECT 1 AS \"\", 2 AS b")
                                                       << (kind == QStringLiteral("SQLite") ? 2 : -1);
    }
}

void StatementsTest::badInput()
{
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(int, columns);
    Window w;
    w.use(kinds().value(kind));
    w.connection->setConnected(true);
    const int mark = w.mark();
    w.open(text);
    const QStringList added = w.linesSince(mark);
    if (columns >= 0) {
        // Exactly the heading and the outcome: a third line would mean an error, or a notice on
        // what is valid input.
        QCOMPARE(added.size(), 2);
        // The joined lines are cut to 500 characters, so that a message quoting a megabyte of SQL
        // does not flood the test output.
        QVERIFY2(added.last().startsWith(QStringLiteral("Sql aperto.")), qPrintable(added.join(QLatin1Char('|')).left(500)));
        QCOMPARE(w.columns(), columns);
        QCOMPARE(w.rows(), 1);
    } else {
        // Either the engine takes the text up to the NUL or refuses it; never a silent failure.
        QVERIFY2(added.size() >= 2, qPrintable(added.join(QLatin1Char('|'))));
        QVERIFY(added.last() == QStringLiteral("Sql NON aperto.") || added.last().startsWith(QStringLiteral("Sql aperto.")));
        // When the text is refused, the line before the closing one must say why and not be blank.
        if (added.last() == QStringLiteral("Sql NON aperto."))
            QVERIFY(!added.at(added.size() - 2).trimmed().isEmpty());
    }
    // The window goes on working.
    w.open(QStringLiteral("SELECT 9 AS nine"));
    // A plain statement after the bad one shows that neither the connection nor the grid was left
    // in a broken state.
    QCOMPARE(w.cell(0, 0), QStringLiteral("9"));
}

// The slots run one after another in a single process and share statements.sdb, so a test prepares
// its own tables and does not count on what an earlier one left.
QTEST_MAIN(StatementsTest)
#include "tst_statements.moc"
