#pragma once

#include "logic/actionstates.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QMainWindow>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QSettings;
class QTabWidget;
class QToolBar;
class QToolButton;
class QsciScintilla;

namespace dal {
class Connection;
class MetaInfoQuery;
class Query;
} // namespace dal

namespace logic {
enum class ConnectionKind;
enum class FieldEditor;
enum class RunCommand;
struct ConnectionFields;
struct ConnectionTab;
} // namespace logic

namespace ui {
class DataSource;
class ResultGrid;
class SplitterBar;
class UserPrompts;
} // namespace ui

// The application's one window: connection panel, statement editor, result grid, activity log and
// tool bar, and every user command as one of its actions. Its handlers are split by subsystem into
// files of the same class (frame, connections, statements, metadata, export, editor).
//
// Runs on the user-interface thread only. Every widget carries its designer name as objectName;
// the stored state uses the same names as keys.
class TFormQuillon : public QMainWindow
{
    Q_OBJECT
public:
    // prompts may be null: the window then asks through modal Qt dialogs of its own. It is not owned.
    explicit TFormQuillon(ui::UserPrompts *prompts = nullptr, QWidget *parent = nullptr);
    ~TFormQuillon() override;

    void setPrompts(ui::UserPrompts *prompts);
    // The source of "now" for the activity log.
    void setClock(std::function<QDateTime()> clock);

    void AddToLog(const QString &message);
    // While held, log lines wait (in order) and the grid and log do not repaint; releasing shows
    // them all at once. A walk over many tables holds them between two looks at the screen.
    void holdLogAndGridRepaints(bool hold);
    bool tastiAbilitati() const { return TastiAbilitati; }

    // The events of the window and of the application, bound in the constructor.
    void FormCreate();
    void FormShow();
    void ApplicationEventsIdle();

    // The execute handlers of the fourteen actions.
    void actOpenSQLExecute();
    void actExecSQLExecute();
    void actCloseSQLExecute();
    void actSaveResultExecute();
    void actClearEditExecute();
    void actTrimFirstCharExecute();
    void actCloseExecute();
    void actDisconnectDBExecute();
    void actConnectDBExecute();
    void actCopyToClipboardExecute();
    void actMetaInfoTablesExecute();
    void actMetaInfoCountExecute();
    void actMetaInfoFieldsExecute();
    void actEditorCommentaExecute();

    void TabSheetODBCShow();

    // For a database file opened from outside (the command line, a file manager): selects the tab
    // of its kind, one with a file name field, with path in that field and the focus on its Connect
    // button; call after the window is shown, as showing restores the stored tab and fields.
    void prepareFileConnection(logic::ConnectionKind kind, const QString &path);

    // What the stored window state is kept under.
    static constexpr const char *settingsOrganization = "Ostrevan";
    static constexpr const char *settingsApplication = "Quillon";
    static constexpr const char *settingsGroup = "FormQuillon";

    // The database file offered on the very first start.
    static QString defaultSQLiteDatabase();

    void setVisible(bool visible) override;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // One connection tab as built from its row of logic::connectionTabs().
    struct ConnectionTabWidgets
    {
        const logic::ConnectionTab *tab = nullptr;
        QWidget *page = nullptr;
        QList<QWidget *> fields;  // as tab->fields
        QCheckBox *readOnly = nullptr;
    };

    struct DataSourceState
    {
        bool bound = false;
        bool open = false;
    };

    // What the save-file dialog of Save result keeps between uses; FileName is stored with the window.
    struct SaveDialogSettings
    {
        QString Title = QCoreApplication::translate("Quillon", "Salva file...");
        QString DefaultExt = QStringLiteral("txt");
        QString Filter = QCoreApplication::translate("Quillon", "File di testo (*.txt);;File CSV (*.csv);;Tutti i file (*.*)");
        QString FileName;
    };

    void applyDesktopColours();
    void createActions();
    // The one place that enables and disables the actions, from m_actionInputs.
    void updateActionStates();
    void createLayout();
    QWidget *createUpperPanel();
    QWidget *createLowerPanel();
    void createToolBar();
    void createConnectionTabs();
    ConnectionTabWidgets createConnectionTab(const logic::ConnectionTab &tab);
    QToolButton *createBrowseButton(QWidget *page, QLineEdit *field, const QString &filter);
    void addConnectButtons(QWidget *page, QHBoxLayout *row, const QString &kind);
    const ConnectionTabWidgets &connectionTabWidgets(logic::ConnectionKind kind) const;
    QWidget *connectionPage(logic::ConnectionKind kind) const;
    // The first field of that editor on the kind's tab; null when it has none.
    QWidget *connectionField(logic::ConnectionKind kind, logic::FieldEditor editor) const;
    // The file name field of a file-based kind.
    QLineEdit *fileNameField(logic::ConnectionKind kind) const;
    // The ODBC data-source list.
    QComboBox *dataSourceList() const;
    static logic::ConnectionFields typedFields(const ConnectionTabWidgets &widgets);
    void setUpStatementEditor();
    void createDataAccess();
    void ToggleLineComments();

    void LoadODBCDataSources();

    // Connections: the first parameters and the events of ADConnection1, the grid's read-only flag.
    void setUpConnection();
    void ADConnection1BeforeConnect();
    void ADConnection1AfterConnect();
    void ADConnection1AfterDisconnect();
    void setGridReadOnly(bool readOnly);
    bool gridReadOnly() const;
    // The data set DataSource points at, for the idle handler.
    DataSourceState dataSourceState() const;

    // Stored state: placement and the listed properties, by designer path.
    void restoreState();
    void saveState();
    void restoreProperty(const QString &path, const QString &text);
    QString storedPropertyText(const QString &path) const;
    void applyFirstStartDefaults();
    // A problem of the start, logged after "Inizio" (and on standard error at once).
    void noteStartProblem(const QString &line);
    void restorePlacement(QSettings &settings);
    void centreOnScreen();

    // Density scaling of lengths designed at 96 dots per inch, and the density in use.
    static int scaleForDpi(int value);
    static int currentDotsPerInch();

    // Components under their designer names; the handler files of this class reach them directly.
    QWidget *pnlSopra = nullptr;
    QWidget *pnlDefConnection = nullptr;
    QTabWidget *PageControl1 = nullptr;
    // The widgets of each connection tab, in page order.
    std::vector<ConnectionTabWidgets> m_connectionTabs;

    QsciScintilla *memoSQL = nullptr;
    ui::SplitterBar *Splitter1 = nullptr;
    QWidget *pnlSotto = nullptr;
    QFrame *pnlGrigliaeLog = nullptr;
    ui::ResultGrid *DBGrid = nullptr;
    ui::SplitterBar *Splitter2 = nullptr;
    QPlainTextEdit *MemoLog = nullptr;
    QToolBar *ToolBar1 = nullptr;

    QAction *actOpenSQL = nullptr;
    QAction *actExecSQL = nullptr;
    QAction *actCloseSQL = nullptr;
    QAction *actSaveResult = nullptr;
    QAction *actClearEdit = nullptr;
    QAction *actTrimFirstChar = nullptr;
    QAction *actClose = nullptr;
    QAction *actDisconnectDB = nullptr;
    QAction *actConnectDB = nullptr;
    QAction *actCopyToClipboard = nullptr;
    QAction *actMetaInfoTables = nullptr;
    QAction *actMetaInfoCount = nullptr;
    QAction *actMetaInfoFields = nullptr;
    QAction *actEditorCommenta = nullptr;

    // The one connection, the result query, the catalogue query and the grid's binding; all live as
    // long as the window.
    dal::Connection *ADConnection1 = nullptr;
    dal::Query *qry = nullptr;
    dal::MetaInfoQuery *MetaInfoQuery = nullptr;
    ui::DataSource *DataSource = nullptr;

    SaveDialogSettings SaveDialog1;
    // Gate for Close, Save result and Copy: false until the first show and while Count runs.
    bool TastiAbilitati = false;
    logic::ActionInputs m_actionInputs;
    // When the last connection attempt began.
    QDateTime tstart;

    bool m_holdingLog = false;
    QStringList m_heldLogLines;

    ui::UserPrompts *m_prompts = nullptr;
    std::unique_ptr<ui::UserPrompts> m_ownPrompts;
    std::function<QDateTime()> m_clock;

    // What the handlers ask of the grid beyond its own calls (DBGrid->settleEdit() before a command
    // closes or replaces the result): its widths after a new result, and its current row following
    // a walk over this window's data sets.
    void AdjustGridColumnWidths();
    void followCurrentRowInGrid();

    // Statements: the pre-run check.
    bool CheckStatementBeforeRun(logic::RunCommand command, const QStringList &lines);

    bool m_shownOnce = false;
    bool m_restored = false;
    bool m_saved = false;
    QString m_restoreProblem;
    // What the first read of the stored settings found (a QSettings::Status).
    int m_settingsStatusAtStart = 0;
    QString m_restoredFocus;
};
