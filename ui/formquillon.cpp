/*
 * Builds the main window in code, ties its commands to their handlers and writes the activity log.
 * The constructor makes the actions from a table, then the nested panels with connection tabs,
 * statement editor, grid, log and tool bar, whose buttons share those actions, and after them the
 * data access. From then on control comes in through the actions' triggered signals and through
 * the event loop's idle signal. Which actions are enabled follows from m_actionInputs, applied to
 * all of them in one pass. Log lines go from AddToLog to MemoLog, or wait in m_heldLogLines while
 * repaints are held.
 */
#include "ui/formquillon.h"
#include "ui/tracing.h"

#include "ui/application.h"
#include "ui/bottomalignedlayout.h"
#include "ui/dialogprompts.h"
#include "ui/resultgrid/resultgrid.h"
#include "ui/themecolours.h"
#include "ui/imagelists.h"
#include "logic/actionstates.h"
#include "logic/logline.h"

#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QFrame>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int designClientWidth = 1000;
constexpr int designClientHeight = 490;
constexpr int designMinimumWidth = 600;
constexpr int pnlDefConnectionHeight = 99;
// Of these 205 pixels the tool bar takes 42, which leaves 163 for the frame around grid and log;
// with 74 for the log and one pixel of frame above and below, the grid and its splitter share 87.
constexpr int pnlSottoDesignHeight = 205;
constexpr int memoLogDesignHeight = 74;
constexpr int toolBarHeight = 42;
// The tool bar's 42 pixels less its one-pixel margin above and below leave 40, so a button of 38
// still fits.
constexpr int toolButtonHeight = 38;
constexpr int toolSeparatorWidth = 8;
// The list's pictures are drawn a little smaller on the tool bar, so that the fourteen commands fit
// the design width with the desktop's font, which is wider than the one the layout was drawn for.
constexpr int toolBarImageSize = 24;
const QColor memoLogColour(255, 251, 217);

// A tool button without the two spaces of padding Qt puts after a caption beside an image, so that
// the fourteen tool-bar items fit the design width with the desktop's font.
class CompactToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

    // With a space 4 pixels wide the hint shrinks by 2 * 4 - 2 = 6 pixels, so 2 of the 8 pixels of
    // padding remain. Buttons of any other style keep Qt's own hint, as they have no caption
    // beside the image.
    QSize sizeHint() const override
    {
        QSize size = QToolButton::sizeHint();
        if (toolButtonStyle() == Qt::ToolButtonTextBesideIcon)
            size.rwidth() -= 2 * fontMetrics().horizontalAdvance(QLatin1Char(' ')) - 2;
        return size;
    }
};

} // namespace

// The clock is set in the initialiser list so that AddToLog can stamp a line from the first
// statement of the body on.
TFormQuillon::TFormQuillon(ui::UserPrompts *prompts, QWidget *parent)
    : QMainWindow(parent)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    setObjectName(QStringLiteral("FormQuillon"));
    setWindowTitle(ui::applicationTitle);
    setPrompts(prompts);

    // The font stays the desktop's own; the colours follow its palette (see applyDesktopColours).
    applyDesktopColours();
    // The direct call above runs while the widget pointers are still null, so applyDesktopColours
    // has to work without the widgets as well as with them.
    ui::onDesktopPaletteChange(this, [this] { applyDesktopColours(); });

    // The actions must come before the layout: createToolBar copies their pointers into its table,
    // where null means a separator, so in the other order every command would turn into a
    // separator.
    createActions();
    createLayout();
    createDataAccess();
    setUpConnection();
    resize(designClientWidth, designClientHeight);
    setMinimumWidth(designMinimumWidth);

    // Qt has no idle event: aboutToBlock fires each time the event loop has run out of events and
    // is about to wait for the next one, which is when the idle handler is meant to run.
    connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, this,
            &TFormQuillon::ApplicationEventsIdle);

    FormCreate();
}

TFormQuillon::~TFormQuillon()
{
    // This body runs while the grid and the other child widgets still exist, which saveState below
    // needs too. Qt deletes them later, in the QWidget base destructor, when the members of this
    // class are already gone.
    DBGrid->detach();
    // A window that was never shown never restored its state, so it must not overwrite it.
    if (m_restored && !m_saved)
        saveState();
}

void TFormQuillon::setPrompts(ui::UserPrompts *prompts)
{
    // The caller's object must outlive its use here, since only the pointer is kept. On null the
    // window's own dialogs are made at the first need and then kept, so switching to other prompts
    // and back to null reuses the same object.
    if (prompts) {
        m_prompts = prompts;
    } else {
        if (!m_ownPrompts)
            m_ownPrompts = std::make_unique<ui::DialogPrompts>(this);
        m_prompts = m_ownPrompts.get();
    }
    // The constructor calls this before the layout exists, when DBGrid is still null; a later call
    // passes the change on to the grid at once.
    if (DBGrid)
        DBGrid->setPrompts(m_prompts);
}

// The function must not be empty: AddToLog calls it without a test, and an empty std::function
// throws when called.
void TFormQuillon::setClock(std::function<QDateTime()> clock)
{
    m_clock = std::move(clock);
}

void TFormQuillon::createActions()
{
    // One command per row. The table is static and shared by all windows, so it holds pointers to
    // members, not to objects; the loop below applies them to this window.
    struct ActionRow
    {
        const char *name;
        const char *caption;
        // Null leaves the action without a status tip and with the tool tip Qt derives from its
        // text. QT_TRANSLATE_NOOP only marks the string for translation; the lookup happens in the
        // loop, with the translators installed by then.
        const char *hint;
        int image;
        QKeyCombination shortcut;
        QAction *TFormQuillon::*member;
        void (TFormQuillon::*handler)();
    };
    // The order of the action list. Comment's shortcut is set by FormCreate.
    static const ActionRow rows[] = {
        {"actOpenSQL", "Open", QT_TRANSLATE_NOOP("Quillon", "Apre l'istruzione SQL"), 0, Qt::Key_F5,
         &TFormQuillon::actOpenSQL, &TFormQuillon::actOpenSQLExecute},
        {"actExecSQL", "Exec", QT_TRANSLATE_NOOP("Quillon", "Esegue l'istruzione SQL"), 2, Qt::Key_F7,
         &TFormQuillon::actExecSQL, &TFormQuillon::actExecSQLExecute},
        {"actCloseSQL", "Close", QT_TRANSLATE_NOOP("Quillon", "Chiude la tabella mostrata"), 1, Qt::Key_F9,
         &TFormQuillon::actCloseSQL, &TFormQuillon::actCloseSQLExecute},
        {"actSaveResult", "Save result", QT_TRANSLATE_NOOP("Quillon", "Salva il risultato in un file di testo separato da TAB"), 5,
         Qt::Key_F10, &TFormQuillon::actSaveResult, &TFormQuillon::actSaveResultExecute},
        {"actClearEdit", "Clear edit", QT_TRANSLATE_NOOP("Quillon", "Svuota la casella con le istruzioni SQL"), 3, {},
         &TFormQuillon::actClearEdit, &TFormQuillon::actClearEditExecute},
        {"actTrimFirstChar", "Trim first",
         QT_TRANSLATE_NOOP("Quillon", "Elimina il primo carattere di ogni riga delle istruzioni SQL"), 4, {},
         &TFormQuillon::actTrimFirstChar, &TFormQuillon::actTrimFirstCharExecute},
        {"actClose", "E&xit", QT_TRANSLATE_NOOP("Quillon", "Chiude il programma"), 10, {}, &TFormQuillon::actClose,
         &TFormQuillon::actCloseExecute},
        {"actDisconnectDB", "Disconnect", nullptr, 12, {}, &TFormQuillon::actDisconnectDB,
         &TFormQuillon::actDisconnectDBExecute},
        {"actConnectDB", "Connect", nullptr, 11, {}, &TFormQuillon::actConnectDB,
         &TFormQuillon::actConnectDBExecute},
        {"actCopyToClipboard", "Copy",
         QT_TRANSLATE_NOOP("Quillon", "Copia negli appunti la griglia del risultato (testo separato da TAB)"), 6, {},
         &TFormQuillon::actCopyToClipboard, &TFormQuillon::actCopyToClipboardExecute},
        {"actMetaInfoTables", "Tables", QT_TRANSLATE_NOOP("Quillon", "Mostra l'elenco delle tabelle"), 7, {},
         &TFormQuillon::actMetaInfoTables, &TFormQuillon::actMetaInfoTablesExecute},
        {"actMetaInfoCount", "Count", QT_TRANSLATE_NOOP("Quillon", "Per ogni tabella mostra quanti record sonno contenuti."), 8, {},
         &TFormQuillon::actMetaInfoCount, &TFormQuillon::actMetaInfoCountExecute},
        {"actMetaInfoFields", "Fields", QT_TRANSLATE_NOOP("Quillon", "Mostra i campi delle tabelle"), 9, {},
         &TFormQuillon::actMetaInfoFields, &TFormQuillon::actMetaInfoFieldsExecute},
        {"actEditorCommenta", "Comment", QT_TRANSLATE_NOOP("Quillon", "Commenta/Decommenta le righe selezionate (ctrl+/)"), 13, {},
         &TFormQuillon::actEditorCommenta, &TFormQuillon::actEditorCommentaExecute},
    };

    for (const ActionRow &row : rows) {
        auto *action = new QAction(QString::fromUtf8(row.caption), this);
        action->setObjectName(QString::fromLatin1(row.name));
        // Set explicitly so that a tool button keeps the caption's accelerator ("E&xit").
        action->setIconText(action->text());
        if (row.hint) {
            const QString hint = QCoreApplication::translate("Quillon", row.hint);
            action->setToolTip(hint);
            action->setStatusTip(hint);
        }
        action->setIcon(ui::actionImage(row.image));
        action->setProperty("imageIndex", row.image);
        // An empty {} in the table becomes Qt::Key_unknown, whose value is not zero, so a test for
        // zero alone would take it for a real key.
        if (row.shortcut.key() != Qt::Key_unknown && row.shortcut.toCombined() != 0)
            action->setShortcut(QKeySequence(row.shortcut));
        // The lambda copies this pointer and may run long after the loop; that works because it
        // points at a string literal, which lives as long as the program.
        const char *name = row.name;
        // Connected before the handler because Qt calls slots in the order of connection: the
        // trace line is written even if the handler then blocks in a dialog or fails.
        connect(action, &QAction::triggered, this, [name] { qCDebug(ui::lcUi) << "action" << name; });
        connect(action, &QAction::triggered, this, row.handler);
        this->*row.member = action;
        // Shortcuts work anywhere in the window, whichever widget shows the action.
        addAction(action);
    }
    // Must follow the loop, since it uses all the action members without a null test.
    updateActionStates();
}

// Code that changes m_actionInputs has to call this afterwards, as nothing here watches the
// inputs. The tool-bar buttons follow, because each takes its enabled state from its default
// action.
void TFormQuillon::updateActionStates()
{
    const logic::ActionStates states = logic::actionStates(m_actionInputs);
    // These six do not depend on the inputs, so Open and Exec can be triggered with no connection
    // open.
    for (QAction *action : {actOpenSQL, actExecSQL, actClearEdit, actTrimFirstChar, actClose, actEditorCommenta})
        action->setEnabled(true);
    actConnectDB->setEnabled(states.connect);
    actDisconnectDB->setEnabled(states.disconnect);
    actMetaInfoTables->setEnabled(states.catalogue);
    actMetaInfoFields->setEnabled(states.catalogue);
    actMetaInfoCount->setEnabled(states.catalogue);
    actCloseSQL->setEnabled(states.closeResult);
    actSaveResult->setEnabled(states.saveResult);
    actCopyToClipboard->setEnabled(states.copy);
}

void TFormQuillon::createLayout()
{
    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("FormQuillonClient"));
    setCentralWidget(client);

    // The panel functions return widgets without a parent; setParent gives them to the client,
    // which deletes them with the window.
    pnlSopra = createUpperPanel();
    pnlSopra->setParent(client);
    Splitter1 = new ui::SplitterBar(client);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    pnlSotto = createLowerPanel();
    pnlSotto->setParent(client);

    auto *layout = new ui::BottomAlignedLayout(client);
    layout->setWidgets(pnlSopra, Splitter1, pnlSotto);
    layout->setBottomHeight(pnlSottoDesignHeight);
}

QWidget *TFormQuillon::createUpperPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlSopra"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);

    pnlDefConnection = new QWidget(panel);
    pnlDefConnection->setObjectName(QStringLiteral("pnlDefConnection"));
    pnlDefConnection->setFixedHeight(pnlDefConnectionHeight);
    auto *connectionLayout = new QVBoxLayout(pnlDefConnection);
    connectionLayout->setContentsMargins(0, 0, 0, 0);
    PageControl1 = new QTabWidget(pnlDefConnection);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setAccessibleName(QCoreApplication::translate("Quillon", "Connessione"));
    connectionLayout->addWidget(PageControl1);
    createConnectionTabs();
    layout->addWidget(pnlDefConnection);

    memoSQL = new QsciScintilla(panel);
    setUpStatementEditor();
    // The editor has the only stretch factor here and the connection panel above has a fixed
    // height, so all height gained or lost goes to the editor.
    layout->addWidget(memoSQL, 1);
    return panel;
}

QWidget *TFormQuillon::createLowerPanel()
{
    auto *panel = new QWidget;
    panel->setObjectName(QStringLiteral("pnlSotto"));
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlGrigliaeLog = new QFrame(panel);
    pnlGrigliaeLog->setObjectName(QStringLiteral("pnlGrigliaeLog"));
    pnlGrigliaeLog->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlGrigliaeLog->setLineWidth(1);

    DBGrid = new ui::ResultGrid(pnlGrigliaeLog);

    Splitter2 = new ui::SplitterBar(pnlGrigliaeLog);
    Splitter2->setObjectName(QStringLiteral("Splitter2"));

    MemoLog = new QPlainTextEdit(pnlGrigliaeLog);
    MemoLog->setObjectName(QStringLiteral("MemoLog"));
    MemoLog->setAccessibleName(QCoreApplication::translate("Quillon", "Registro delle attività"));
    MemoLog->setFrameShape(QFrame::NoFrame);
    // A long message stays on one row, so one log line is one row. With the horizontal bar off,
    // its end is reached by moving the caret; the vertical bar is permanent, so the text width
    // does not change when the log fills.
    MemoLog->setLineWrapMode(QPlainTextEdit::NoWrap);
    MemoLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    MemoLog->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Not a tab stop, but the user may still click into it and edit.
    MemoLog->setFocusPolicy(Qt::ClickFocus);
    // Background and text are set as a pair: on a dark desktop the inherited text colour is light
    // and would be hard to read on this pale background.
    QPalette logColours = MemoLog->palette();
    logColours.setColor(QPalette::Base, memoLogColour);
    logColours.setColor(QPalette::Text, Qt::black);
    MemoLog->setPalette(logColours);

    auto *gridAndLog = new ui::BottomAlignedLayout(pnlGrigliaeLog);
    gridAndLog->setWidgets(DBGrid, Splitter2, MemoLog);
    gridAndLog->setBottomHeight(memoLogDesignHeight);
    layout->addWidget(pnlGrigliaeLog, 1);

    // An ordinary child in the panel's layout, not added with QMainWindow::addToolBar, so it stays
    // below the log and takes no part in the window's tool-bar areas.
    ToolBar1 = new QToolBar(panel);
    createToolBar();
    layout->addWidget(ToolBar1);
    return panel;
}

void TFormQuillon::createToolBar()
{
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(toolBarImageSize, toolBarImageSize));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ToolBar1->setFixedHeight(toolBarHeight);
    ToolBar1->setAutoFillBackground(true);
    ToolBar1->setContentsMargins(1, 1, 1, 1);

    struct ToolRow
    {
        const char *name;
        QAction *action; // null: an 8-pixel separator
    };
    // Not static, unlike the table of actions: it holds this window's own action pointers, and a
    // static copy would keep those of the first window. Twelve commands and two separators make up
    // the bar; Connect and Disconnect are not on it.
    const ToolRow rows[] = {
        {"ToolButton1", actOpenSQL},          {"btnClose", actCloseSQL},
        {"ToolButton3", actExecSQL},          {"ToolButton12", nullptr},
        {"ToolButton4", actClearEdit},        {"ToolButton5", actTrimFirstChar},
        {"ToolButton15", actEditorCommenta},  {"ToolButton13", nullptr},
        {"ToolButton6", actSaveResult},       {"ToolButton7", actCopyToClipboard},
        {"ToolButton8", actMetaInfoTables},   {"ToolButton9", actMetaInfoCount},
        {"ToolButton10", actMetaInfoFields},  {"ToolButton11", actClose},
    };
    for (const ToolRow &row : rows) {
        if (!row.action) {
            // A frame instead of QToolBar::addSeparator, so that the width is fixed and the item
            // can carry an object name.
            auto *separator = new QFrame(ToolBar1);
            separator->setObjectName(QString::fromLatin1(row.name));
            separator->setFrameShape(QFrame::VLine);
            separator->setFrameShadow(QFrame::Sunken);
            separator->setFixedWidth(toolSeparatorWidth);
            ToolBar1->addWidget(separator);
            continue;
        }
        auto *button = new CompactToolButton(ToolBar1);
        button->setObjectName(QString::fromLatin1(row.name));
        // The button takes caption, image, tool tip and enabled state from the action and follows
        // their changes, so no code has to update the buttons themselves.
        button->setDefaultAction(row.action);
        // QToolBar passes its style, icon size and flat look on to the buttons it creates itself,
        // not to widgets given to addWidget, so they are set here one by one.
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setIconSize(ToolBar1->iconSize());
        button->setAutoRaise(true);
        button->setMinimumHeight(toolButtonHeight);
        // In the focus chain, unlike Qt's own tool-bar buttons: for the commands without a shortcut
        // these buttons are the way to reach them from the keyboard.
        button->setFocusPolicy(Qt::TabFocus);
        ToolBar1->addWidget(button);
    }
    // The items that do not fit a narrow window move behind this button; it must be reachable too.
    if (auto *extension = ToolBar1->findChild<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
        extension->setFocusPolicy(Qt::TabFocus);
}

void TFormQuillon::AddToLog(const QString &message)
{
    // The time is taken now, not when the line is shown, so lines held back still carry the moment
    // of their own event.
    const QString line = ui::logic::logLine(m_clock(), QLocale(), message);
    if (m_holdingLog)
        m_heldLogLines.append(line);
    else
        MemoLog->appendPlainText(line);
}

void TFormQuillon::holdLogAndGridRepaints(bool hold)
{
    // The hold is a flag, not a counter: a second hold changes nothing, and the first release ends
    // it for everyone. Each hold needs its release, or the panel stays frozen and the lines stay
    // unseen.
    if (hold == m_holdingLog)
        return;
    m_holdingLog = hold;
    if (!hold && !m_heldLogLines.isEmpty()) {
        // One paragraph per line, as if each had been appended alone.
        MemoLog->appendPlainText(m_heldLogLines.join(QLatin1Char('\n')));
        // Without this the next release would write the same lines again.
        m_heldLogLines.clear();
    }
    DBGrid->holdScrolling(hold);
    // The frame contains both grid and log, so one call covers the two. On release it comes last:
    // the waiting lines are appended and the grid scrolls while painting is still off, and a
    // single repaint then shows the result.
    pnlGrigliaeLog->setUpdatesEnabled(!hold);
}
