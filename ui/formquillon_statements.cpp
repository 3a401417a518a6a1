/*
 * Runs the editor's SQL through the single query qry, either opened for a result in the grid or
 * executed as a command, and closes results again. Both runs first pass the statement check and
 * settle the grid's edit; only then is qry closed, given the new lines and started. Failures in
 * closing or running end as log lines.
 */
#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "ui/datasource.h"
#include "ui/editoroperations.h"
#include "logic/execlog.h"
#include "logic/statementcheck.h"
#include "ui/resultgrid/resultgrid.h"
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

#include <algorithm>
#include <exception>
#include <functional>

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
    // Reached only by a verdict outside the cases above; such a value runs nothing.
    return false;
}

void TFormQuillon::actOpenSQLExecute()
{
    // The editor's text is read once: the check and the run see the same lines.
    const QStringList lines = ui::editorLines(memoSQL);
    if (!CheckStatementBeforeRun(logic::RunCommand::Open, lines) || !DBGrid->settleEdit())
        return;
    // The outcome is not tested here: the run goes on either way, and an open that fails is logged
    // below.
    if (!ADConnection1->connected())
        actConnectDB->trigger();

    AddToLog(QCoreApplication::translate("Quillon", "Apertura Sql in corso..."));
    const double start = support::oleNow();
    // The grid lets go of qry before it closes and changes its SQL. It gets qry back only once
    // active, so a failed open leaves the grid without a data set.
    DataSource->setDataSet(nullptr);
    const auto log = [this](const QString &message) { AddToLog(message); };
    // Guarded apart from the open, so an error while closing the old result is logged and the new
    // statement still runs.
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
    if (!CheckStatementBeforeRun(logic::RunCommand::Exec, lines) || !DBGrid->settleEdit())
        return;

    AddToLog(QCoreApplication::translate("Quillon", "Esecuzione Sql..."));
    QElapsedTimer elapsed;
    // Started before the close, so the logged time includes closing the previous result.
    elapsed.start();
    const auto log = [this](const QString &message) { AddToLog(message); };
    ui::reportingFailures(log, [this] { qry->close(); });
    qry->setSql(lines);
    ui::reportingFailures(log, [this, &elapsed] {
        qry->execSQL();
        // Written only when execSQL returns; if it throws, the error message takes this line's
        // place.
        AddToLog(logic::execLogLine(qry->rowsAffected(), elapsed.elapsed()));
    });
    // A SELECT run as a command leaves nothing to show.
    if (qry->isActive())
        ui::reportingFailures(log, [this] { qry->close(); });
}

void TFormQuillon::actCloseSQLExecute()
{
    if (!DBGrid->settleEdit())
        return;
    const auto log = [this](const QString &message) { AddToLog(message); };
    // Two guards, so a failure closing qry does not leave MetaInfoQuery open.
    ui::reportingFailures(log, [this] { qry->close(); });
    ui::reportingFailures(log, [this] { MetaInfoQuery->close(); });
}

void TFormQuillon::AdjustGridColumnWidths()
{
    DBGrid->adjustColumnWidths();
}

TFormQuillon::DataSourceState TFormQuillon::dataSourceState() const
{
    // Two separate facts: after actCloseSQLExecute a data set can still be attached though closed.
    return {DataSource->dataSet() != nullptr, DataSource->isActive()};
}
