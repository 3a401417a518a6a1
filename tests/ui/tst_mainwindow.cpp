/*
 * Builds a new TFormQuillon in each test and compares its live widgets with expected values
 * written out here, so a change to the window's design has to be repeated in these tables. Widgets
 * and actions are found by object name; in the action and tab tests the row's tag is itself that
 * name. The application is set up once, and the settings are reset before each test and each data
 * row. Checks of plain properties use a window that was never shown, while those about drawing,
 * focus, shortcuts and geometry show it and wait until it is exposed or active.
 */
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/application.h"
#include "ui/formquillon.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

// The window as built: its actions, tool bar, connection tabs, keyboard and accessibility.
class MainWindowTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();

    // Qt Test calls a _data slot first to fill the table, then runs the slot of the same name once
    // for each row.
    void actionTable_data();
    void actionTable();
    void toolBarOrder();
    void overflowButtonShowsTheStylesPicture();
    void connectionTabs_data();
    void connectionTabs();
    void fieldsAreNamedByTheirLabels_data();
    void fieldsAreNamedByTheirLabels();
    void everyActionIsReachableFromTheKeyboard();
    void commentRunsOnCtrlKeypadDivideOnly();
    void exitAcceleratorClosesTheWindow();
    void titleEqualsCaption();
    void browseButtonsPutTheChosenPathUnquoted();
    void designLayout();

private:
    // A member, so it exists before initTestCase() runs and lasts until the last test has ended.
    IsolatedSettings m_settings;
};

// Application-wide state has to be in place before the first window:
// overflowButtonShowsTheStylesPicture() expects the application's style to be a QProxyStyle, which
// QTEST_MAIN does not install.
void MainWindowTest::initTestCase()
{
    ui::setUpApplication();
}

// Qt Test calls this before every data row too, not only once per test function.
void MainWindowTest::init()
{
    m_settings.reset();
}

// What one action must look like when the window has just been built. An empty hint means that the
// action must have no status tip. The image is compared with the action's imageIndex property, not
// with the picture itself.
struct ActionRow
{
    QString caption;
    QString hint;
    int image;
    QKeySequence shortcut;
    bool enabledAtStart;
};
// Lets addColumn and QFETCH carry the whole struct as one column.
Q_DECLARE_METATYPE(ActionRow)

void MainWindowTest::actionTable_data()
{
    // The tag of each row is the object name that actionTable() looks up, so renaming an action
    // means renaming its row.
    QTest::addColumn<ActionRow>("row");
    // An empty key sequence equals the shortcut of an action that has none.
    const QKeySequence none;
    QTest::newRow("actOpenSQL") << ActionRow{"Open", "Apre l'istruzione SQL", 0, QKeySequence(Qt::Key_F5), true};
    QTest::newRow("actExecSQL") << ActionRow{"Exec", "Esegue l'istruzione SQL", 2, QKeySequence(Qt::Key_F7), true};
    QTest::newRow("actCloseSQL") << ActionRow{"Close", "Chiude la tabella mostrata", 1, QKeySequence(Qt::Key_F9), false};
    QTest::newRow("actSaveResult") << ActionRow{"Save result", "Salva il risultato in un file di testo separato da TAB", 5,
                                                QKeySequence(Qt::Key_F10), false};
    QTest::newRow("actClearEdit") << ActionRow{"Clear edit", "Svuota la casella con le istruzioni SQL", 3, none, true};
    QTest::newRow("actTrimFirstChar") << ActionRow{"Trim first", "Elimina il primo carattere di ogni riga delle istruzioni SQL",
                                                   4, none, true};
    // The ampersand belongs to the expected text: it marks the letter that works with Alt, which
    // exitAcceleratorClosesTheWindow() presses.
    QTest::newRow("actClose") << ActionRow{"E&xit", "Chiude il programma", 10, none, true};
    QTest::newRow("actDisconnectDB") << ActionRow{"Disconnect", QString(), 12, none, false};
    QTest::newRow("actConnectDB") << ActionRow{"Connect", QString(), 11, none, true};
    QTest::newRow("actCopyToClipboard") << ActionRow{"Copy", "Copia negli appunti la griglia del risultato (testo separato da TAB)",
                                                     6, none, false};
    QTest::newRow("actMetaInfoTables") << ActionRow{"Tables", "Mostra l'elenco delle tabelle", 7, none, false};
    QTest::newRow("actMetaInfoCount") << ActionRow{"Count", "Per ogni tabella mostra quanti record sonno contenuti.", 8, none, false};
    QTest::newRow("actMetaInfoFields") << ActionRow{"Fields", "Mostra i campi delle tabelle", 9, none, false};
    // The keypad modifier is part of the sequence, so the slash of the main keyboard does not
    // match it; commentRunsOnCtrlKeypadDivideOnly() tries both keys.
    QTest::newRow("actEditorCommenta") << ActionRow{"Comment", "Commenta/Decommenta le righe selezionate (ctrl+/)", 13,
                                                    QKeySequence(Qt::ControlModifier | Qt::KeypadModifier | Qt::Key_Slash), true};
}

void MainWindowTest::actionTable()
{
    QFETCH(ActionRow, row);
    TFormQuillon window;
    auto *action = window.findChild<QAction *>(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(action);
    QCOMPARE(action->text(), row.caption);
    QCOMPARE(action->shortcut(), row.shortcut);
    QCOMPARE(action->isEnabled(), row.enabledAtStart);
    QCOMPARE(action->property("imageIndex").toInt(), row.image);
    QVERIFY(!action->icon().isNull());
    // An icon made from a file name that cannot be loaded is still not null; only asking for a
    // pixmap shows that there is a picture behind it.
    QVERIFY(!action->icon().pixmap(32, 32).toImage().isNull());
    if (!row.hint.isEmpty()) {
        QCOMPARE(action->toolTip(), row.hint);
        QCOMPARE(action->statusTip(), row.hint);
    } else {
        // The tool tip is left out here because QAction derives one from its text when none is
        // set.
        QVERIFY(action->statusTip().isEmpty());
    }

    // The fourteen actions, each once, in the order of the action list.
    QStringList names;
    // Direct children come back in the order in which they were added to the window, so this also
    // fixes the order of creation. A new action whose name begins with "act" needs an entry here
    // as well as a row above.
    for (QAction *each : window.findChildren<QAction *>(QRegularExpression("^act"), Qt::FindDirectChildrenOnly))
        names << each->objectName();
    QCOMPARE(names, QStringList({"actOpenSQL", "actExecSQL", "actCloseSQL", "actSaveResult", "actClearEdit",
                                 "actTrimFirstChar", "actClose", "actDisconnectDB", "actConnectDB",
                                 "actCopyToClipboard", "actMetaInfoTables", "actMetaInfoCount",
                                 "actMetaInfoFields", "actEditorCommenta"}));
}

void MainWindowTest::toolBarOrder()
{
    TFormQuillon window;
    auto *toolBar = window.findChild<QToolBar *>("ToolBar1");
    QVERIFY(toolBar);
    // Each pair is the item's object name and the name of its action. An empty action name marks a
    // gap between groups. Connect and Disconnect are missing because the tool bar does not carry
    // them; they sit on the connection pages.
    const QList<std::pair<QString, QString>> expected = {
        {"ToolButton1", "actOpenSQL"},        {"btnClose", "actCloseSQL"},
        {"ToolButton3", "actExecSQL"},        {"ToolButton12", ""},
        {"ToolButton4", "actClearEdit"},      {"ToolButton5", "actTrimFirstChar"},
        {"ToolButton15", "actEditorCommenta"}, {"ToolButton13", ""},
        {"ToolButton6", "actSaveResult"},     {"ToolButton7", "actCopyToClipboard"},
        {"ToolButton8", "actMetaInfoTables"}, {"ToolButton9", "actMetaInfoCount"},
        {"ToolButton10", "actMetaInfoFields"}, {"ToolButton11", "actClose"},
    };
    // The tool bar's own action list gives the items from first to last, gaps included, which a
    // search for child buttons would not.
    const QList<QAction *> items = toolBar->actions();
    // A failed QCOMPARE leaves the test, so the loop below can index both lists with the same i.
    QCOMPARE(items.size(), expected.size());
    for (int i = 0; i < items.size(); ++i) {
        QWidget *item = toolBar->widgetForAction(items.at(i));
        QVERIFY(item);
        QCOMPARE(item->objectName(), expected.at(i).first);
        // A gap is a widget held at exactly 8 pixels: the minimum and maximum width are equal, so
        // the layout can neither stretch nor squeeze it.
        if (expected.at(i).second.isEmpty()) {
            QCOMPARE(item->minimumWidth(), 8);
            QCOMPARE(item->maximumWidth(), 8);
            continue;
        }
        auto *button = qobject_cast<QToolButton *>(item);
        QVERIFY(button);
        QCOMPARE(button->defaultAction()->objectName(), expected.at(i).second);
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
        // The caption is the button's accessible name, accelerator marks removed.
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(button);
        QVERIFY(accessible);
        // For the last button the action's text "E&xit" must be announced as "Exit".
        QCOMPARE(accessible->text(QAccessible::Name),
                 button->defaultAction()->text().remove(QLatin1Char('&')));
    }
}

// The overflow button's picture is asked of the style only when the button is first drawn; it must
// then be the desktop style's own, for either direction of text.
void MainWindowTest::overflowButtonShowsTheStylesPicture()
{
    // The application's style wraps the desktop style. The expected picture is taken from the
    // wrapped one, so that whatever the wrapper does to icons cannot leak into the expectation.
    auto *proxy = qobject_cast<QProxyStyle *>(QApplication::style());
    QVERIFY(proxy && proxy->baseStyle());
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        TFormQuillon window;
        window.setLayoutDirection(direction);
        window.show();
        // Just above the minimum width of 600, so that the buttons with their captions no longer
        // fit and the overflow button is needed.
        window.resize(620, window.height());
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The object name that Qt itself gives to a tool bar's overflow button.
        auto *extension = window.findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button"));
        QVERIFY(extension);
        // The button appears only when the tool bar has been laid out at the new width, which may
        // take some turns of the event loop.
        QTRY_VERIFY(extension->isVisible());
        QStyleOption option;
        // The style chooses between the left and right pointing picture by the option's direction,
        // so it must match the window's.
        option.direction = direction;
        const QImage expected = proxy->baseStyle()
                                    ->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &option)
                                    .pixmap(16)
                                    .toImage();
        // Without this, two missing pictures would compare as equal and the test would pass.
        QVERIFY(!expected.isNull());
        QCOMPARE(extension->icon().pixmap(16).toImage(), expected);
    }
}

// One page of the connection tabs. The texts are read with the index of the field, so initialTexts
// must be as long as fields. Names in passwords must also occur in fields; their input has to be
// masked, and the other line edits must show theirs.
struct TabRow
{
    QString caption;
    QStringList fields;        // in tab order
    QStringList initialTexts;  // parallel to fields
    QStringList passwords;
};
Q_DECLARE_METATYPE(TabRow)

void MainWindowTest::connectionTabs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<TabRow>("row");
    // The index is the tab's position from left to right, and the blanks around the captions are
    // part of the text compared.
    QTest::newRow("TabSheetODBC") << 0 << TabRow{"   ODBC   ", {"edtODBCNome", "edtODBCUser", "edtODBCPassword"},
                                                 {"", "", ""}, {"edtODBCPassword"}};
    // Only the port fields start filled in, here with 5432 and on the MySQL page with 3306.
    QTest::newRow("TabSheetPG") << 1 << TabRow{"   PostgreSQL   ",
                                               {"edtPGServer", "edtPGPort", "edtPGDatabase", "edtPGUser", "edtPGPassword"},
                                               {"", "5432", "", "", ""}, {"edtPGPassword"}};
    QTest::newRow("TabSheetMySQL") << 2 << TabRow{"   MySQL   ",
                                                  {"edtMySQLServer", "edtMySQLPort", "edtMySQLDatabase", "edtMySQLUser",
                                                   "edtMySQLPassword"},
                                                  {"", "3306", "", "", ""}, {"edtMySQLPassword"}};
    // This page has no port field. The small d in edtMSSQLdatabase is the widget's real name, and
    // findChild is case sensitive.
    QTest::newRow("TabSheetMSSQL") << 3 << TabRow{"   MS-SQL   ",
                                                  {"edtMSSQLServer", "edtMSSQLdatabase", "edtMSSQLUser", "edtMSSQLPassword"},
                                                  {"", "", "", ""}, {"edtMSSQLPassword"}};
    QTest::newRow("TabSheetSQLite") << 4 << TabRow{"   SQLite   ", {"edtSQLiteName"}, {""}, {}};
    QTest::newRow("TabSheetMSAccess") << 5 << TabRow{"   MS Access   ", {"edtMSAccessFileName"}, {""}, {}};
    QTest::newRow("TabSheetInterbase") << 6 << TabRow{"  Interbase/Firebird  ",
                                                      {"edtInterbaseFileName", "edtInterbaseUser", "edtInterbasePassword"},
                                                      {"", "", ""}, {"edtInterbasePassword"}};
}

void MainWindowTest::connectionTabs()
{
    QFETCH(int, index);
    QFETCH(TabRow, row);
    // The part after "TabSheet" builds the names of the page's common widgets: TabSheetPG gives
    // "PG", hence edtPGReadOnly, btnPGConnect and btnPGDisconnect.
    const QString kind = QString::fromLatin1(QTest::currentDataTag()).mid(QStringLiteral("TabSheet").size());
    TFormQuillon window;
    auto *tabs = window.findChild<QTabWidget *>("PageControl1");
    QVERIFY(tabs);
    QCOMPARE(tabs->count(), 7);
    QWidget *page = tabs->widget(index);
    QCOMPARE(page->objectName(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(tabs->tabText(index), row.caption);
    QVERIFY(!tabs->tabIcon(index).isNull());

    // The fields, then the Read only box, then Connect and Disconnect, in the focus chain's order.
    QStringList expectedChain = row.fields;
    expectedChain << QStringLiteral("edt%1ReadOnly").arg(kind) << QStringLiteral("btn%1Connect").arg(kind)
                  << QStringLiteral("btn%1Disconnect").arg(kind);
    QStringList chain;
    // If the first field is missing the loop does not run, and the empty chain fails the
    // comparison below.
    QWidget *widget = page->findChild<QWidget *>(row.fields.constFirst());
    // The focus chain is a ring through the whole window, so it has no end to stop at. The walk
    // ends when enough names are collected, or after 50 steps if some never turn up.
    for (int step = 0; widget && step < 50 && chain.size() < expectedChain.size(); ++step) {
        const QString name = widget->objectName();
        // Keeps what Tab stops at on this page. Skipped are widgets of other pages, unnamed inner
        // parts, Qt's own helpers with the prefix "qt_" and the Browse buttons. The SQLite page
        // should leave edtSQLiteName, edtSQLiteReadOnly, btnSQLiteConnect and btnSQLiteDisconnect.
        if (page->isAncestorOf(widget) && (widget->focusPolicy() & Qt::TabFocus) && !name.isEmpty()
            && !name.startsWith(QLatin1String("qt_")) && !name.endsWith(QLatin1String("Browse")))
            chain << name;
        widget = widget->nextInFocusChain();
    }
    QCOMPARE(chain, expectedChain);

    for (int i = 0; i < row.fields.size(); ++i) {
        QWidget *field = page->findChild<QWidget *>(row.fields.at(i));
        QVERIFY2(field, qPrintable(row.fields.at(i)));
        if (auto *edit = qobject_cast<QLineEdit *>(field)) {
            QCOMPARE(edit->text(), row.initialTexts.at(i));
            QCOMPARE(edit->echoMode(), row.passwords.contains(row.fields.at(i)) ? QLineEdit::Password : QLineEdit::Normal);
        } else {
            // A field that is not a line edit must be an editable combo box, so that a value
            // missing from its list can still be typed.
            auto *combo = qobject_cast<QComboBox *>(field);
            QVERIFY(combo && combo->isEditable());
            // Qt gives an editable combo box a completer by default; it has to be removed, or
            // typed text would be completed from the list.
            QCOMPARE(combo->completer(), nullptr);
            QCOMPARE(combo->maxVisibleItems(), 18);
        }
    }
    auto *readOnly = page->findChild<QCheckBox *>(QStringLiteral("edt%1ReadOnly").arg(kind));
    QVERIFY(readOnly);
    QCOMPARE(readOnly->text(), QStringLiteral("Read only"));
    QVERIFY(readOnly->isChecked());
    auto *connectButton = page->findChild<QToolButton *>(QStringLiteral("btn%1Connect").arg(kind));
    auto *disconnectButton = page->findChild<QToolButton *>(QStringLiteral("btn%1Disconnect").arg(kind));
    QVERIFY(connectButton && disconnectButton);
    // All pages share one pair of actions, so enabling or disabling Connect acts on every page's
    // button at once.
    QCOMPARE(connectButton->defaultAction(), window.findChild<QAction *>("actConnectDB"));
    QCOMPARE(disconnectButton->defaultAction(), window.findChild<QAction *>("actDisconnectDB"));
}

// Takes samples of each kind of label from different pages, then the editor, the grid and the log.
// The tags are only descriptions here, so the object name has a column of its own.
void MainWindowTest::fieldsAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("name");
    QTest::newRow("data source") << "edtODBCNome" << "Origine dati";
    QTest::newRow("server") << "edtPGServer" << "Server";
    QTest::newRow("port") << "edtMySQLPort" << "Porta";
    QTest::newRow("database") << "edtMSSQLdatabase" << "Database";
    QTest::newRow("user") << "edtInterbaseUser" << "Utente";
    QTest::newRow("password") << "edtPGPassword" << "Password";
    QTest::newRow("file name") << "edtSQLiteName" << "Database (nome del file)";
    QTest::newRow("editor") << "memoSQL" << "Istruzioni SQL";
    QTest::newRow("grid") << "DBGrid" << "Griglia del risultato";
    // The accented letter needs this source to be read as UTF-8.
    QTest::newRow("log") << "MemoLog" << "Registro delle attività";
}

void MainWindowTest::fieldsAreNamedByTheirLabels()
{
    QFETCH(QString, field);
    QFETCH(QString, name);
    TFormQuillon window;
    auto *widget = window.findChild<QWidget *>(field);
    QVERIFY(widget);
    // Asks the accessibility interface, as a screen reader does, so it does not matter whether the
    // name comes from a label's buddy or was set on the widget.
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), name);
}

// An action with a shortcut passes at once. Any other needs at least one visible tool button that
// Tab can reach; for Connect and Disconnect that is the button on the current page, since those of
// the other pages are hidden.
void MainWindowTest::everyActionIsReachableFromTheKeyboard()
{
    TFormQuillon window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QList<QAction *> actions = window.findChildren<QAction *>(QRegularExpression("^act"));
    QCOMPARE(actions.size(), 14);
    for (QAction *action : actions) {
        if (!action->shortcut().isEmpty())
            continue;
        bool reachable = false;
        for (QObject *object : action->associatedObjects()) {
            auto *button = qobject_cast<QToolButton *>(object);
            // isVisible() is false for every child of a window that is not shown, which is why the
            // window is shown first.
            if (button && button->isVisible() && (button->focusPolicy() & Qt::TabFocus))
                reachable = true;
        }
        QVERIFY2(reachable, qPrintable(action->objectName()));
    }
}

void MainWindowTest::commentRunsOnCtrlKeypadDivideOnly()
{
    TFormQuillon window;
    window.show();
    // Qt delivers shortcuts only in the active window; being exposed is not enough.
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *grid = window.findChild<QTableView *>("DBGrid");
    // With the focus in the grid, the shortcut has to work for the whole window and not just
    // inside the editor.
    grid->setFocus();
    QSignalSpy comment(window.findChild<QAction *>("actEditorCommenta"), &QAction::triggered);

    // The spy adds up over the test: the main keyboard's slash must leave it at 0, then the
    // keypad's must bring it to 1.
    QTest::keyClick(grid, Qt::Key_Slash, Qt::ControlModifier);
    QCOMPARE(comment.count(), 0);
    QTest::keyClick(grid, Qt::Key_Slash, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(comment.count(), 1);
}

void MainWindowTest::exitAcceleratorClosesTheWindow()
{
    TFormQuillon window;
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *exitButton = window.findChild<QToolButton *>("ToolButton11");
    QVERIFY(exitButton);
    QCOMPARE(exitButton->text(), QStringLiteral("E&xit"));

    // The key goes to the window, not to the button, so only the accelerator in the button's text
    // can bring about the closing.
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    QTRY_VERIFY(!window.isVisible());
}

void MainWindowTest::titleEqualsCaption()
{
    TFormQuillon window;
    QCOMPARE(window.windowTitle(), QStringLiteral("Quillon - Ostrevan"));
    // On some platforms Qt appends the display name to a title that does not already end with it;
    // with both equal it is not shown twice.
    QCOMPARE(QGuiApplication::applicationDisplayName(), window.windowTitle());
}

void MainWindowTest::browseButtonsPutTheChosenPathUnquoted()
{
    // Declared before the window that holds a pointer to it, so it is destroyed after the window.
    ScriptedPrompts prompts;
    TFormQuillon window(&prompts);
    const std::pair<QString, QString> cases[] = {
        {"edtSQLiteName", "SDB files (*.sdb);;All files (*.*)"},
        {"edtMSAccessFileName", "MDB files (*.mdb);;All files (*.*)"},
        {"edtInterbaseFileName", "FDB files (*.fdb);;All files (*.*)"},
    };
    // Each Browse button is named after its field, for example edtSQLiteNameBrowse.
    for (const auto &[fieldName, filter] : cases) {
        auto *field = window.findChild<QLineEdit *>(fieldName);
        auto *browse = window.findChild<QToolButton *>(fieldName + QStringLiteral("Browse"));
        QVERIFY(field && browse);
        // An old path in the field shows that the choice replaces the text instead of being added
        // to it.
        field->setText("/old/place.db");

        // The answer must be queued before the click, because the click asks for the file and
        // fills the field before it returns. The blanks in the path would bring out any quoting.
        prompts.expectOpenFile("/data/with space/my file.db");
        browse->click();
        QCOMPARE(field->text(), QStringLiteral("/data/with space/my file.db"));
        // For a file question, the recorded text is the filter offered in the dialog.
        QCOMPARE(prompts.questions().constLast().text, filter);

        prompts.expectOpenFile(QString()); // cancelled
        browse->click();
        // After a cancel the field keeps the path from the first click.
        QCOMPARE(field->text(), QStringLiteral("/data/with space/my file.db"));
    }
    // An answer left over would mean that some click never asked its question.
    QVERIFY(prompts.allAnswered());
}

// Sizes are in pixels and are taken once the window is exposed, when the layouts have done their
// work.
void MainWindowTest::designLayout()
{
    TFormQuillon window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.size(), QSize(1000, 490));
    QCOMPARE(window.minimumWidth(), 600);
    QCOMPARE(window.findChild<QWidget *>("pnlDefConnection")->height(), 99);
    QCOMPARE(window.findChild<QWidget *>("pnlSotto")->height(), 205);
    QCOMPARE(window.findChild<QWidget *>("MemoLog")->height(), 74);
    QCOMPARE(window.findChild<QWidget *>("ToolBar1")->height(), 42);
    QCOMPARE(window.findChild<QWidget *>("Splitter1")->height(), 5);
    QCOMPARE(window.findChild<QWidget *>("Splitter2")->height(), 5);
    // Every design piece fits: bottom panel at the bottom, splitter right above it.
    auto *bottom = window.findChild<QWidget *>("pnlSotto");
    // QRect::bottom() is top plus height minus 1. In a central widget 400 high, a panel of 205
    // flush with the lower edge has top 195 and bottom 399.
    QCOMPARE(bottom->geometry().bottom(), window.centralWidget()->height() - 1);
    QCOMPARE(window.findChild<QWidget *>("Splitter1")->geometry().bottom(), bottom->geometry().top() - 1);

    auto *log = window.findChild<QPlainTextEdit *>("MemoLog");
    QCOMPARE(log->palette().color(QPalette::Base), QColor(255, 251, 217));
    QCOMPARE(log->lineWrapMode(), QPlainTextEdit::NoWrap);
    QCOMPARE(log->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(log->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The log can be typed into but is left out of the Tab order, so Tab does not get caught in
    // it.
    QVERIFY(!(log->focusPolicy() & Qt::TabFocus));
    QVERIFY(!log->isReadOnly());
    // Looked up as a plain widget and then cast, which checks the editor's real class as well as
    // its name.
    QVERIFY(qobject_cast<QsciScintilla *>(window.findChild<QWidget *>("memoSQL")));
    auto *grid = window.findChild<QTableView *>("DBGrid");
    QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
}

// Makes the QApplication that widgets need, then runs the slots. The moc file is included because
// the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
