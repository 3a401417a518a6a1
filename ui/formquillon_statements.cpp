#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "ui/datasource.h"
#include "ui/editoroperations.h"
#include "logic/columnwidths.h"
#include "logic/execlog.h"
#include "logic/statementcheck.h"
#include "ui/progressbox.h"
#include "ui/resultgridmodel.h"
#include "ui/userprompts.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"

#include "support/elapsedtime.h"
#include "support/oledatetime.h"

#include <QCoreApplication>
#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QTableView>

#include <algorithm>
#include <exception>
#include <functional>

namespace {

class GridKeys : public QObject
{
public:
    GridKeys(std::function<bool(QKeyEvent *)> handler, QObject *parent)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_handler(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent *)> m_handler;
};

} // namespace

bool TFormQuillon::CheckStatementBeforeRun(logic::RunCommand command, const QStringList &lines)
{
    const logic::RunDecision decision = logic::decideStatementRun(command, lines);
    switch (decision.verdict) {
    case logic::RunVerdict::Skip:
        return false;
    case logic::RunVerdict::Run:
        return true;
    case logic::RunVerdict::Ask:
        return m_prompts->askYesNo(logic::questionTitle(), decision.question);
    }
    return false;
}

void TFormQuillon::actOpenSQLExecute()
{
    // The editor's text is read once: the check and the run see the same lines.
    const QStringList lines = ui::editorLines(memoSQL);
    if (!CheckStatementBeforeRun(logic::RunCommand::Open, lines) || !settleGridEdit())
        return;
    if (!ADConnection1->connected())
        actConnectDB->trigger();

    AddToLog(QCoreApplication::translate("Quillon", "Apertura Sql in corso..."));
    const double start = support::oleNow();
    DataSource->setDataSet(nullptr);
    const auto log = [this](const QString &message) { AddToLog(message); };
    ui::reportingFailures(log, [this] { qry->close(); });
    qry->setSql(lines);
    ui::reportingFailures(log, [this] { qry->open(); });

    if (qry->isActive()) {
        AddToLog(QCoreApplication::translate("Quillon", "Sql aperto.  ")
                 + support::TempoImpiegato(QString::fromUtf8(QT_TRANSLATE_NOOP("Quillon", "Tempo impiegato: ")),
                                           start));
        DataSource->setDataSet(qry);
        AdjustGridColumnWidths();
    } else {
        AddToLog(QCoreApplication::translate("Quillon", "Sql NON aperto."));
    }
}

void TFormQuillon::actExecSQLExecute()
{
    const QStringList lines = ui::editorLines(memoSQL);
    if (!CheckStatementBeforeRun(logic::RunCommand::Exec, lines) || !settleGridEdit())
        return;

    AddToLog(QCoreApplication::translate("Quillon", "Esecuzione Sql..."));
    QElapsedTimer elapsed;
    elapsed.start();
    const auto log = [this](const QString &message) { AddToLog(message); };
    ui::reportingFailures(log, [this] { qry->close(); });
    qry->setSql(lines);
    ui::reportingFailures(log, [this, &elapsed] {
        qry->execSQL();
        AddToLog(logic::execLogLine(qry->rowsAffected(), elapsed.elapsed()));
    });
    // A SELECT run as a command leaves nothing to show.
    if (qry->isActive())
        ui::reportingFailures(log, [this] { qry->close(); });
}

void TFormQuillon::actCloseSQLExecute()
{
    if (!settleGridEdit())
        return;
    const auto log = [this](const QString &message) { AddToLog(message); };
    ui::reportingFailures(log, [this] { qry->close(); });
    ui::reportingFailures(log, [this] { MetaInfoQuery->close(); });
}

void TFormQuillon::AdjustGridColumnWidths()
{
    if (!DBGrid || !DBGrid->model() || DBGrid->model()->columnCount() == 0)
        return;
    const dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet)
        return;
    const int columns = std::min(DBGrid->model()->columnCount(), dataSet->fieldCount());
    for (int column = 0; column < columns; ++column) {
        const dal::FieldInfo &field = dataSet->fields().at(column);
        // A hidden section reports width 0; writing that back would lose the width it shows again with.
        if (DBGrid->isColumnHidden(column))
            continue;
        DBGrid->setColumnWidth(column, logic::adjustedColumnWidth(DBGrid->columnWidth(column), false,
                                                                  field.isNumeric(), field.size));
    }
}

void TFormQuillon::setUpResultGrid()
{
    connect(m_gridModel, &ui::ResultGridModel::fetchFailed, this, &TFormQuillon::AddToLog);
    DBGrid->installEventFilter(new GridKeys([this](QKeyEvent *event) { return resultGridKey(event); }, DBGrid));
}

bool TFormQuillon::resultGridKey(QKeyEvent *event)
{
    if (gridEditKey(event, false))
        return true;
    // Ctrl+End goes to the last row of the whole result, not of the rows fetched so far.
    if (event->key() != Qt::Key_End || !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (!postGridEdit())
        return true;
    {
        // A long fetch says how far it has gone and can be stopped; the rows already in stay.
        ui::ProgressBox progress(QCoreApplication::translate("Quillon", "Righe lette: %1"), this);
        m_gridModel->fetchAll([&progress](qsizetype rows) { return progress.advance(rows); });
    }
    const int rows = m_gridModel->rowCount();
    if (rows > 0) {
        const int column = std::max(0, DBGrid->currentIndex().column());
        const QModelIndex last = m_gridModel->index(rows - 1, column);
        DBGrid->setCurrentIndex(last);
        DBGrid->scrollTo(last);
    }
    return true;
}

TFormQuillon::DataSourceState TFormQuillon::dataSourceState() const
{
    return {DataSource->dataSet() != nullptr, DataSource->isActive()};
}
