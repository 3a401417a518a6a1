#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"
#include "ui/datasource.h"
#include "ui/resultgrid/gridcelldelegate.h"
#include "ui/resultgrid/resultgrid.h"

#include "dal/connection.h"
#include "dal/query.h"

#include <Qsci/qsciscintilla.h>

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <memory>
#include <optional>

namespace {

QTemporaryDir &scratch()
{
    static QTemporaryDir dir;
    return dir;
}

QString sqliteFile()
{
    return scratch().filePath(QStringLiteral("gridedit.sdb"));
}

dal::ParamList sqliteParams()
{
    return testservers::sqliteFile(sqliteFile());
}

// A connection of the test's own, beside the window's: it seeds the table and reads back what the
// grid wrote, and plays the other user who changes a row under the grid.
class Side
{
public:
    explicit Side(const QString &driverId, const dal::ParamList &params)
    {
        m_connection.setDriverId(driverId);
        m_connection.params() = params;
    }

    void exec(const QString &sql)
    {
        dal::Query q;
        q.setConnection(&m_connection);
        q.setSql({sql});
        DB_VERIFY(q.execSQL());
    }
    // Drops without complaint when the table is missing.
    void tryExec(const QString &sql)
    {
        dal::Query q;
        q.setConnection(&m_connection);
        q.setSql({sql});
        dbErrorOf([&] { q.execSQL(); });
    }
    // The rows of a query as "a|b" lines, NULL written <NULL>.
    QStringList rows(const QString &sql)
    {
        dal::Query q;
        q.setConnection(&m_connection);
        q.setSql({sql});
        QStringList result;
        const auto error = dbErrorOf([&] {
            q.open();
            q.fetchAll();
        });
        if (error)
            return {QStringLiteral("error: ") + error->message()};
        for (qsizetype r = 0; r < q.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < q.fieldCount(); ++c)
                cells << (q.rows().isNull(r, c) ? QStringLiteral("<NULL>") : q.rows().text(r, c));
            result << cells.join(QLatin1Char('|'));
        }
        return result;
    }

private:
    dal::Connection m_connection;
};

// Three rows with a primary key, a unique name and a free text column.
void seed(Side &side)
{
    side.tryExec(QStringLiteral("DROP TABLE gridedit_people"));
    side.exec(QStringLiteral("CREATE TABLE gridedit_people (id INTEGER PRIMARY KEY, name VARCHAR(40) UNIQUE, "
                             "note VARCHAR(200), age INTEGER CHECK (age >= 0))"));
    side.exec(QStringLiteral("INSERT INTO gridedit_people VALUES (1, 'Anna', 'prima', 30)"));
    side.exec(QStringLiteral("INSERT INTO gridedit_people VALUES (2, 'Bruno', NULL, 40)"));
    side.exec(QStringLiteral("INSERT INTO gridedit_people VALUES (3, 'Carla', '', 50)"));
}

const QString selectPeople = QStringLiteral("SELECT id, name, note, age FROM gridedit_people ORDER BY id");
const QString tableRows = QStringLiteral("SELECT id, name, note, age FROM gridedit_people ORDER BY id");

// The window with scripted prompts, shown and active, connected through its SQLite or PostgreSQL tab.
struct Window
{
    ScriptedPrompts prompts;
    TFormQuillon form{&prompts};
    QsciScintilla *editor = nullptr;
    QPlainTextEdit *log = nullptr;
    QTableView *grid = nullptr;
    ui::GridCellDelegate *delegate = nullptr;

    Window()
    {
        editor = form.findChild<QsciScintilla *>(QStringLiteral("memoSQL"));
        log = form.findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"));
        grid = form.findChild<QTableView *>(QStringLiteral("DBGrid"));
        delegate = qobject_cast<ui::GridCellDelegate *>(grid->itemDelegate());
        form.show();
        form.activateWindow();
        (void)QTest::qWaitForWindowActive(&form);
    }

    void useSqlite(bool readOnly = false)
    {
        fillConnectionTab(form, QStringLiteral("SQLite"), sqliteParams())->setChecked(readOnly);
    }
    void usePostgres()
    {
        fillConnectionTab(form, QStringLiteral("PG"), testservers::postgres())->setChecked(false);
    }

    void open(const QString &sql)
    {
        editor->setText(sql);
        form.actOpenSQLExecute();
    }

    QStringList lines() const
    {
        static const QRegularExpression stamp(QStringLiteral("^\\S+ \\d\\d:\\d\\d:\\d\\d "));
        QStringList result;
        for (QString line : log->toPlainText().split(QLatin1Char('\n')))
            result << line.remove(stamp);
        return result;
    }
    int mark() const { return int(lines().size()); }
    QStringList linesSince(int mark) const { return lines().mid(mark); }

    QAbstractItemModel *model() const { return grid->model(); }
    int rows() const { return model()->rowCount(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    QStringList row(int r) const
    {
        QStringList cells;
        for (int c = 0; c < model()->columnCount(); ++c)
            cells << cell(r, c);
        return cells;
    }

    // Moves to a cell the way the user does; the editor opens there by itself.
    QLineEdit *goTo(int row, int column)
    {
        QWidget *focus = QApplication::focusWidget();
        if (!focus || (focus != grid && !grid->isAncestorOf(focus)))
            grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(model()->index(row, column));
        return delegate->openEditor();
    }
    // Replaces the cell's text by typing.
    void type(int row, int column, const QString &text)
    {
        QLineEdit *edit = goTo(row, column);
        QVERIFY2(edit, "no editor opened on the cell");
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }
    // A key as the user presses it: into the open editor when there is one, else into the grid.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget *target = delegate->openEditor() ? static_cast<QWidget *>(delegate->openEditor()) : grid;
        QTest::keyClick(target, Qt::Key(key), modifiers);
    }
};

} // namespace

class GridEditTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    void typedValuesArePostedOnEnterAndOnLeavingTheRow();
    void valuesSurviveTheRoundTrip_data();
    void valuesSurviveTheRoundTrip();
    void escapeRestoresTheRow();
    void insertAndDelete();
    void untouchedInsertedRowIsDroppedWhenTheGridLosesFocus();
    void rowChangedByAnotherUserKeepsTheEdit();
    void databaseErrorsKeepTheEdit_data();
    void databaseErrorsKeepTheEdit();
    void commandsPostFirstAndAskWhenThePostFails();
    void editsReachTheRowShownNotItsLookAlike();
    void oneOfIdenticalRowsIsWrittenAndTheLogSaysSo();
    void refusedEditingSaysWhy_data();
    void refusedEditingSaysWhy();
    void gridEditsWithoutTheWindow();

private:
    IsolatedSettings m_settings;
    std::unique_ptr<Side> m_sqlite;
};

void GridEditTest::initTestCase()
{
    ui::setUpApplication();
    QVERIFY(scratch().isValid());
    m_sqlite = std::make_unique<Side>(QStringLiteral("SQLite"), sqliteParams());
}

void GridEditTest::init()
{
    m_settings.reset();
    seed(*m_sqlite);
}

void GridEditTest::typedValuesArePostedOnEnterAndOnLeavingTheRow()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);
    QCOMPARE(w.rows(), 3);
    const int mark = w.mark();

    // Two cells of one row, Tab between them: one post when the row is left.
    w.type(0, 1, QStringLiteral("Annamaria"));
    w.press(Qt::Key_Tab);
    QCOMPARE(w.grid->currentIndex().column(), 2);
    QVERIFY(w.delegate->openEditor());
    w.delegate->openEditor()->selectAll();
    QTest::keyClicks(w.delegate->openEditor(), QStringLiteral("seconda"));
    QCOMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Anna|prima|30"));
    w.press(Qt::Key_Down);
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QCOMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Annamaria|seconda|30"));
    QCOMPARE(w.row(0), QStringList({"1", "Annamaria", "seconda", "30"}));

    // Enter on the last edit posts without leaving the row.
    w.type(1, 3, QStringLiteral("41"));
    w.press(Qt::Key_Return);
    QCOMPARE(w.grid->currentIndex().row(), 1);
    QCOMPARE(m_sqlite->rows(tableRows).at(1), QStringLiteral("2|Bruno|<NULL>|41"));

    // Ctrl+0 makes a cell NULL, which is not the same as emptying it.
    w.goTo(2, 1);
    w.press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.cell(2, 1), QStringLiteral("(NULL)"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(tableRows).at(2), QStringLiteral("3|<NULL>||50"));

    // Opening the editor on cells and moving on writes nothing: NULL and '' stay what they were.
    w.goTo(1, 2);
    w.goTo(2, 2);
    w.goTo(0, 0);
    QCOMPARE(m_sqlite->rows(tableRows),
             QStringList({"1|Annamaria|seconda|30", "2|Bruno|<NULL>|41", "3|<NULL>||50"}));
    QCOMPARE(w.linesSince(mark), QStringList());
    QVERIFY(w.prompts.questions().isEmpty());
}

// Rows that read alike in the grid but not in the table: a double beside its 15-digit rounding,
// text with trailing blanks (the window's connection trims them) beside the trimmed text. The
// edit typed into the first row reaches that row, as the second connection sees.
void GridEditTest::editsReachTheRowShownNotItsLookAlike()
{
    m_sqlite->tryExec(QStringLiteral("DROP TABLE gridedit_float"));
    m_sqlite->exec(QStringLiteral("CREATE TABLE gridedit_float (f REAL, note TEXT)"));
    m_sqlite->exec(QStringLiteral("INSERT INTO gridedit_float VALUES (0.1 + 0.2, 'x'), (0.3, 'x')"));
    m_sqlite->tryExec(QStringLiteral("DROP TABLE gridedit_trim"));
    m_sqlite->exec(QStringLiteral("CREATE TABLE gridedit_trim (name VARCHAR(10), note VARCHAR(10))"));
    m_sqlite->exec(QStringLiteral("INSERT INTO gridedit_trim VALUES ('abc  ', 'x'), ('abc', 'x')"));

    Window w;
    w.useSqlite();
    const int mark = w.mark();
    w.open(QStringLiteral("SELECT f, note FROM gridedit_float ORDER BY f DESC"));
    QCOMPARE(w.rows(), 2);
    w.type(0, 1, QStringLiteral("y"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT note FROM gridedit_float ORDER BY f DESC")), QStringList({"y", "x"}));

    w.open(QStringLiteral("SELECT name, note FROM gridedit_trim ORDER BY length(name) DESC"));
    QCOMPARE(w.row(0), QStringList({"abc", "x"}));
    w.type(0, 1, QStringLiteral("y"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT length(name), note FROM gridedit_trim ORDER BY length(name) DESC")),
             QStringList({"5|y", "3|x"}));
    for (const QString &line : w.linesSince(mark))
        QVERIFY2(!line.contains(QStringLiteral("Nulla è stato scritto")), qPrintable(line));
    QVERIFY(w.prompts.questions().isEmpty());
}

void GridEditTest::oneOfIdenticalRowsIsWrittenAndTheLogSaysSo()
{
    m_sqlite->tryExec(QStringLiteral("DROP TABLE gridedit_twins"));
    m_sqlite->exec(QStringLiteral("CREATE TABLE gridedit_twins (name TEXT, note TEXT)"));
    m_sqlite->exec(QStringLiteral("INSERT INTO gridedit_twins VALUES ('d', 'x'), ('d', 'x'), ('d', 'x')"));
    const QString rows = QStringLiteral("SELECT name, note FROM gridedit_twins ORDER BY note");
    const auto writtenNotes = [](const QStringList &lines) {
        return std::count_if(lines.begin(), lines.end(),
                             [](const QString &line) { return line.contains(QStringLiteral("Scritta una sola riga")); });
    };

    Window w;
    w.useSqlite();
    w.open(QStringLiteral("SELECT name, note FROM gridedit_twins"));
    QCOMPARE(w.rows(), 3);
    int mark = w.mark();
    w.type(1, 1, QStringLiteral("y"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(rows), QStringList({"d|x", "d|x", "d|y"}));
    QCOMPARE(w.row(1), QStringList({"d", "y"}));
    QCOMPARE(writtenNotes(w.linesSince(mark)), 1);

    mark = w.mark();
    w.goTo(0, 1);
    w.prompts.expectYesNo(true);
    w.press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(m_sqlite->rows(rows), QStringList({"d|x", "d|y"}));
    QCOMPARE(w.rows(), 2);
    QCOMPARE(writtenNotes(w.linesSince(mark)), 1);

    // A row with no twin left is written without a note.
    mark = w.mark();
    QCOMPARE(w.row(1), QStringList({"d", "x"}));
    w.type(1, 1, QStringLiteral("z"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(rows), QStringList({"d|y", "d|z"}));
    QCOMPARE(writtenNotes(w.linesSince(mark)), 0);
    QVERIFY(w.prompts.allAnswered());
}

void GridEditTest::valuesSurviveTheRoundTrip_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("stored");
    QTest::newRow("quotes") << QVariant(QStringLiteral("O'Neill \"detto\" `x`")) << QStringLiteral("O'Neill \"detto\" `x`");
    QTest::newRow("tab and line feed") << QVariant(QStringLiteral("a\tb\nc")) << QStringLiteral("a\tb\nc");
    QTest::newRow("non-ASCII") << QVariant(QStringLiteral("città € ñ 漢字 😀")) << QStringLiteral("città € ñ 漢字 😀");
    QTest::newRow("SQL-looking text") << QVariant(QStringLiteral("x'); DROP TABLE gridedit_people; --"))
                                      << QStringLiteral("x'); DROP TABLE gridedit_people; --");
    QTest::newRow("empty text") << QVariant(QString()) << QString();
    QTest::newRow("NULL") << QVariant() << QStringLiteral("<NULL>");
}

void GridEditTest::valuesSurviveTheRoundTrip()
{
    QFETCH(QVariant, value);
    QFETCH(QString, stored);
    Window w;
    w.useSqlite();
    w.open(selectPeople);
    w.goTo(0, 2);
    w.delegate->closeOpenEditor(false);
    // Typing cannot put a tab or a line feed into a cell; the model takes what an editor would hand over.
    QVERIFY(w.model()->setData(w.model()->index(0, 2), value, Qt::EditRole));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT note FROM gridedit_people WHERE id = 1")), QStringList({stored}));
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT count(*) FROM gridedit_people")), QStringList({"3"}));
    // The row is written again from what the grid now holds: the value must still match.
    w.type(0, 3, QStringLiteral("31"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT note, age FROM gridedit_people WHERE id = 1")),
             QStringList({stored + QStringLiteral("|31")}));
}

void GridEditTest::escapeRestoresTheRow()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);
    w.type(1, 1, QStringLiteral("Bruna"));
    w.press(Qt::Key_Tab);
    w.press(Qt::Key_0, Qt::ControlModifier);
    QCOMPARE(w.row(1), QStringList({"2", "Bruna", "(NULL)", "40"}));

    w.press(Qt::Key_Escape);
    QCOMPARE(w.row(1), QStringList({"2", "Bruno", "(NULL)", "40"}));
    w.goTo(1, 2);
    QCOMPARE(w.delegate->openEditor()->text(), QString());
    w.goTo(0, 0);
    w.goTo(2, 0);
    QCOMPARE(m_sqlite->rows(tableRows).at(1), QStringLiteral("2|Bruno|<NULL>|40"));
    QVERIFY(w.prompts.questions().isEmpty());
}

void GridEditTest::insertAndDelete()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);

    // Insert appends an empty row; typed values go to the database when the row is left.
    w.goTo(0, 0);
    w.press(Qt::Key_Insert);
    QCOMPARE(w.rows(), 4);
    QCOMPARE(w.grid->currentIndex().row(), 3);
    QCOMPARE(w.row(3), QStringList({"(NULL)", "(NULL)", "(NULL)", "(NULL)"}));
    w.type(3, 0, QStringLiteral("4"));
    w.press(Qt::Key_Tab);
    QTest::keyClicks(w.delegate->openEditor(), QStringLiteral("Dario"));
    w.press(Qt::Key_Up);
    QCOMPARE(m_sqlite->rows(tableRows).last(), QStringLiteral("4|Dario|<NULL>|<NULL>"));
    QCOMPARE(w.row(3), QStringList({"4", "Dario", "(NULL)", "(NULL)"}));

    // Down past the last row appends another.
    w.goTo(3, 1);
    w.press(Qt::Key_Down);
    QCOMPARE(w.rows(), 5);
    w.type(4, 0, QStringLiteral("5"));
    w.press(Qt::Key_Return);
    QCOMPARE(m_sqlite->rows(tableRows).last(), QStringLiteral("5|<NULL>|<NULL>|<NULL>"));

    // Tab from the last cell goes on to a new row, not back to the first one.
    w.goTo(4, 3);
    w.press(Qt::Key_Tab);
    QCOMPARE(w.rows(), 6);
    QCOMPARE(w.grid->currentIndex(), w.model()->index(5, 0));
    QTest::keyClicks(w.delegate->openEditor(), QStringLiteral("6"));
    w.press(Qt::Key_Escape);
    QCOMPARE(w.rows(), 5);
    QCOMPARE(m_sqlite->rows(tableRows).size(), 5);

    // Delete asks first: No keeps the row, Yes deletes it from the grid and the database.
    w.goTo(1, 1);
    w.prompts.expectYesNo(false);
    w.press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.prompts.questions().size(), 1);
    QCOMPARE(w.prompts.questions().last().text, QStringLiteral("Cancellare la riga selezionata?"));
    QCOMPARE(w.rows(), 5);
    QCOMPARE(m_sqlite->rows(tableRows).size(), 5);

    w.prompts.expectYesNo(true);
    w.press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.prompts.questions().size(), 2);
    QCOMPARE(w.rows(), 4);
    QCOMPARE(w.cell(1, 1), QStringLiteral("Carla"));
    QCOMPARE(m_sqlite->rows(QStringLiteral("SELECT id FROM gridedit_people ORDER BY id")),
             QStringList({"1", "3", "4", "5"}));

    // An appended row that never reached the database goes without a question.
    w.press(Qt::Key_Insert);
    QCOMPARE(w.rows(), 5);
    w.press(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(w.rows(), 4);
    QCOMPARE(w.prompts.questions().size(), 2);
    QVERIFY(w.prompts.allAnswered());
}

void GridEditTest::untouchedInsertedRowIsDroppedWhenTheGridLosesFocus()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);
    const int mark = w.mark();

    w.goTo(2, 1);
    w.press(Qt::Key_Down);
    QCOMPARE(w.rows(), 4);
    // Down again on the empty row appends nothing more.
    w.press(Qt::Key_Down);
    QCOMPARE(w.rows(), 4);
    w.editor->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(w.rows(), 3);
    QCOMPARE(m_sqlite->rows(tableRows).size(), 3);

    // A row typed into is posted instead, and a changed row too.
    w.goTo(0, 0);
    w.press(Qt::Key_Insert);
    w.type(3, 0, QStringLiteral("9"));
    w.type(3, 1, QStringLiteral("Zeno"));
    w.editor->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(m_sqlite->rows(tableRows).size(), 4);
    QCOMPARE(w.rows(), 4);
    w.type(0, 2, QStringLiteral("dopo"));
    w.log->setFocus(Qt::MouseFocusReason);
    QTRY_COMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Anna|dopo|30"));
    QCOMPARE(w.linesSince(mark), QStringList());
}

void GridEditTest::rowChangedByAnotherUserKeepsTheEdit()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);
    m_sqlite->exec(QStringLiteral("UPDATE gridedit_people SET note = 'altro utente' WHERE id = 1"));

    w.type(0, 1, QStringLiteral("Anita"));
    int mark = w.mark();
    w.prompts.expectError();
    w.press(Qt::Key_Down);
    QCOMPARE(w.prompts.questions().size(), 1);
    const QString message = w.prompts.questions().last().text;
    QVERIFY2(message.contains(QStringLiteral("Riga non trovata")), qPrintable(message));
    QCOMPARE(w.linesSince(mark), QStringList({message}));
    // Still on the row, with the user's value, and nothing written.
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QCOMPARE(w.cell(0, 1), QStringLiteral("Anita"));
    QCOMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Anna|altro utente|30"));

    // A second try fails the same way; Esc then gives back the row as it was read.
    w.prompts.expectError();
    w.press(Qt::Key_Return);
    QCOMPARE(w.prompts.questions().size(), 2);
    QCOMPARE(w.cell(0, 1), QStringLiteral("Anita"));
    w.press(Qt::Key_Escape);
    QCOMPARE(w.row(0), QStringList({"1", "Anna", "prima", "30"}));
    mark = w.mark();
    w.goTo(1, 1);
    QCOMPARE(w.linesSince(mark), QStringList());
    QVERIFY(w.prompts.allAnswered());
}

void GridEditTest::databaseErrorsKeepTheEdit_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("corrected");
    QTest::newRow("unique violation") << 1 << QStringLiteral("Bruno") << QStringLiteral("Bruno bis");
    QTest::newRow("check violation") << 3 << QStringLiteral("-1") << QStringLiteral("1");
    QTest::newRow("type error") << 3 << QStringLiteral("trenta") << QStringLiteral("30");
}

// On a server, so the errors are the database's own, sent back over the wire.
void GridEditTest::databaseErrorsKeepTheEdit()
{
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(QString, corrected);
    Side pg(QStringLiteral("PG"), testservers::postgres());
    seed(pg);
    Window w;
    w.usePostgres();
    w.open(selectPeople);
    QCOMPARE(w.rows(), 3);

    w.type(0, column, value);
    const int mark = w.mark();
    w.prompts.expectError();
    w.press(Qt::Key_Down);
    QCOMPARE(w.prompts.questions().size(), 1);
    const QString message = w.prompts.questions().last().text;
    QVERIFY(!message.isEmpty());
    QCOMPARE(w.linesSince(mark), QStringList({message}));
    QCOMPARE(w.grid->currentIndex().row(), 0);
    QCOMPARE(w.cell(0, column), value);
    QCOMPARE(pg.rows(tableRows).at(0), QStringLiteral("1|Anna|prima|30"));

    // Corrected, the same row goes through: nothing of the failed try is left in the way.
    w.type(0, column, corrected);
    w.press(Qt::Key_Return);
    QStringList expected({"1", "Anna", "prima", "30"});
    expected[column] = corrected;
    QCOMPARE(pg.rows(tableRows).at(0), expected.join(QLatin1Char('|')));
    QCOMPARE(w.prompts.questions().size(), 1);
    pg.exec(QStringLiteral("DROP TABLE gridedit_people"));
}

void GridEditTest::commandsPostFirstAndAskWhenThePostFails()
{
    Window w;
    w.useSqlite();
    w.open(selectPeople);

    // A pending edit that can be posted goes in silently before the next statement runs.
    w.type(0, 2, QStringLiteral("prima di Open"));
    w.open(QStringLiteral("SELECT id, name FROM gridedit_people ORDER BY id"));
    QCOMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Anna|prima di Open|30"));
    QVERIFY(w.prompts.questions().isEmpty());

    // One the database refuses: the user is asked; No keeps it and stops the command.
    w.open(selectPeople);
    m_sqlite->exec(QStringLiteral("DELETE FROM gridedit_people WHERE id = 2"));
    w.type(1, 1, QStringLiteral("Bruno 2"));
    int mark = w.mark();
    w.prompts.expectYesNo(false);
    w.open(QStringLiteral("SELECT id FROM gridedit_people"));
    QCOMPARE(w.prompts.questions().size(), 1);
    QVERIFY2(w.prompts.questions().last().text.startsWith(QStringLiteral("La riga modificata non è stata salvata:")),
             qPrintable(w.prompts.questions().last().text));
    QCOMPARE(w.linesSince(mark).size(), 1);
    QVERIFY(w.linesSince(mark).at(0).contains(QStringLiteral("Riga non trovata")));
    QCOMPARE(w.model()->columnCount(), 4);
    QCOMPARE(w.cell(1, 1), QStringLiteral("Bruno 2"));

    // Closing the window is refused the same way.
    w.prompts.expectYesNo(false);
    QVERIFY(!w.form.close());
    QVERIFY(w.form.isVisible());
    QCOMPARE(w.cell(1, 1), QStringLiteral("Bruno 2"));

    // Yes drops the edit, says so, and the command goes on.
    mark = w.mark();
    w.prompts.expectYesNo(true);
    w.open(QStringLiteral("SELECT id FROM gridedit_people"));
    const QStringList added = w.linesSince(mark);
    QVERIFY2(added.size() >= 3, qPrintable(added.join(QLatin1Char('|'))));
    QCOMPARE(added.at(1), QStringLiteral("Modifica della riga scartata."));
    QCOMPARE(added.at(2), QStringLiteral("Apertura Sql in corso..."));
    QCOMPARE(w.model()->columnCount(), 1);
    QVERIFY(w.prompts.allAnswered());
}

void GridEditTest::refusedEditingSaysWhy_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("reason");
    QTest::newRow("Read only checked") << true << selectPeople << QStringLiteral("sola lettura");
    QTest::newRow("rows of no single table")
        << false << QStringLiteral("SELECT a.id, b.name FROM gridedit_people a JOIN gridedit_people b ON a.id = b.id")
        << QStringLiteral("unisce più tabelle");
}

void GridEditTest::refusedEditingSaysWhy()
{
    QFETCH(bool, readOnly);
    QFETCH(QString, sql);
    QFETCH(QString, reason);
    Window w;
    w.useSqlite(readOnly);
    w.open(sql);
    QCOMPARE(w.rows(), 3);
    const int mark = w.mark();

    QVERIFY(!w.goTo(0, 1));
    QTest::keyClicks(w.grid, QStringLiteral("x"));
    QVERIFY(!w.delegate->openEditor());
    const QStringList added = w.linesSince(mark);
    QCOMPARE(added.size(), 1);
    QVERIFY2(added.at(0).contains(reason), qPrintable(added.at(0)));

    // The reason is told once; none of the editing keys gets through.
    w.press(Qt::Key_Insert);
    w.press(Qt::Key_Delete, Qt::ControlModifier);
    w.press(Qt::Key_0, Qt::ControlModifier);
    w.press(Qt::Key_Down);
    w.press(Qt::Key_Down);
    w.press(Qt::Key_Down);
    QCOMPARE(w.rows(), 3);
    QCOMPARE(w.cell(0, 1), QStringLiteral("Anna"));
    QCOMPARE(w.linesSince(mark).size(), 1);
    QVERIFY(w.prompts.questions().isEmpty());
    QCOMPARE(m_sqlite->rows(tableRows).size(), 3);
}

// The grid as a component of its own: given a data source, the connection and prompts, with no
// window around it, it posts what was typed and hands a refusal of the database to its log lines
// and its prompts.
void GridEditTest::gridEditsWithoutTheWindow()
{
    dal::Connection connection;
    connection.setDriverId(QStringLiteral("SQLite"));
    connection.params() = sqliteParams();
    dal::Query query;
    query.setConnection(&connection);
    ui::DataSource source;
    ScriptedPrompts prompts;
    QWidget top;
    auto *grid = new ui::ResultGrid(&top);
    grid->attach(&source, &connection);
    grid->setPrompts(&prompts);
    grid->setReadOnly(false);
    QStringList logged;
    connect(grid, &ui::ResultGrid::logLineReady, this, [&logged](const QString &line) { logged << line; });
    top.show();
    QVERIFY(QTest::qWaitForWindowExposed(&top));
    query.setSql({selectPeople});
    DB_VERIFY(query.open());
    source.setDataSet(&query);
    QCOMPARE(grid->model()->rowCount(), 3);

    auto *delegate = qobject_cast<ui::GridCellDelegate *>(grid->itemDelegate());
    const auto type = [grid, delegate](int row, int column, const QString &text) {
        grid->setFocus(Qt::OtherFocusReason);
        grid->setCurrentIndex(grid->model()->index(row, column));
        QLineEdit *edit = delegate->openEditor();
        QVERIFY2(edit, "no editor opened on the cell");
        edit->selectAll();
        QTest::keyClicks(edit, text);
    };
    type(0, 2, QStringLiteral("dopo"));
    QVERIFY(grid->settleEdit());
    QCOMPARE(m_sqlite->rows(tableRows).at(0), QStringLiteral("1|Anna|dopo|30"));
    QVERIFY(logged.isEmpty());

    // A name another row holds: No keeps the edit, and the command that asked must not go on.
    type(1, 1, QStringLiteral("Anna"));
    prompts.expectYesNo(false);
    QVERIFY(!grid->settleEdit());
    QCOMPARE(logged.size(), 1);
    QCOMPARE(prompts.questions().size(), 1);
    QVERIFY2(prompts.questions().last().text.contains(logged.at(0)), qPrintable(logged.at(0)));
    QCOMPARE(grid->model()->index(1, 1).data().toString(), QStringLiteral("Anna"));
    QCOMPARE(m_sqlite->rows(tableRows).at(1), QStringLiteral("2|Bruno|<NULL>|40"));
}

QTEST_MAIN(GridEditTest)
#include "tst_gridedit.moc"
