#include "ui/formquillon.h"
#include "ui/resultgrid/resultgrid.h"

#include "ui/bottomalignedlayout.h"
#include "ui/editoroperations.h"
#include "logic/connectionprofile.h"
#include "logic/actionstates.h"
#include "logic/idleenabling.h"

#include <QCoreApplication>
#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QTabWidget>

void TFormQuillon::FormCreate()
{
    // The numeric keypad's divide key only: Ctrl with the main keyboard's slash stays unbound here.
    // The editor gives up its own Ctrl+/ so the shortcut also works while it has the focus, the only
    // place where Comment acts.
    ui::installCommentShortcut(memoSQL, actEditorCommenta);
}

void TFormQuillon::setVisible(bool visible)
{
    // The stored state goes in once, before the first show, so that FormShow and the first paint
    // already see the restored placement and layout.
    if (visible && !m_shownOnce && !m_restored) {
        restoreState();
        m_restored = true;
    }
    QMainWindow::setVisible(visible);
    if (visible && !m_restoredFocus.isEmpty()) {
        if (auto *widget = findChild<QWidget *>(m_restoredFocus); widget && widget->isVisible())
            widget->setFocus(Qt::OtherFocusReason);
        m_restoredFocus.clear();
    }
}

void TFormQuillon::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous() || m_shownOnce)
        return;
    m_shownOnce = true;
    FormShow();
    // One log line for each problem met while restoring.
    for (const QString &line : m_restoreProblem.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        AddToLog(line);
    m_restoreProblem.clear();
}

void TFormQuillon::FormShow()
{
    MemoLog->clear();
    AddToLog(QCoreApplication::translate("Quillon", "Inizio"));
    if (PageControl1->currentWidget() == connectionPage(logic::ConnectionKind::ODBC))
        LoadODBCDataSources();
    TastiAbilitati = true;

    // Repair a stored or dragged layout in which the bottom panel leaves no room for the editor, or
    // the log no room for the grid.
    const int reserve = scaleForDpi(18);
    const int clientHeight = centralWidget()->height();
    if (clientHeight - reserve < ui::panelHeight(pnlSotto))
        ui::setPanelHeight(pnlSotto, clientHeight / 2);
    if (ui::panelHeight(MemoLog) > pnlGrigliaeLog->height() - 5)
        ui::setPanelHeight(MemoLog, pnlGrigliaeLog->height() / 2);
}

void TFormQuillon::ApplicationEventsIdle()
{
    const DataSourceState source = dataSourceState();
    const std::optional<bool> enabled =
        ui::logic::resultActionsEnabled(source.bound, source.open, TastiAbilitati);
    if (!enabled)
        return;
    m_actionInputs.resultActions = *enabled;
    m_actionInputs.copy = logic::CopyPhase::None;
    updateActionStates();
}

void TFormQuillon::actCloseExecute()
{
    close();
}

void TFormQuillon::closeEvent(QCloseEvent *event)
{
    // An edit the database refused stays on screen unless the user chooses to drop it.
    if (!DBGrid->settleEdit()) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
    if (event->isAccepted() && m_restored) {
        saveState();
        m_saved = true;
    }
}
