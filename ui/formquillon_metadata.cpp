#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "ui/datasource.h"
#include "ui/editoroperations.h"
#include "ui/progressbox.h"
#include "logic/countlog.h"
#include "logic/tablename.h"
#include "ui/resultgridmodel.h"
#include "ui/userprompts.h"

#include "dal/connection.h"
#include "dal/dberror.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"
#include "dal/tablecountwalk.h"

#include "support/antistresscpu.h"
#include "support/debugtrace.h"
#include "support/textutils.h"

#include <QCoreApplication>
#include <QAction>
#include <QHeaderView>
#include <QTableView>
#include <Qsci/qsciscintilla.h>

namespace {

constexpr qint64 ThrottleIntervalMs = 600;
constexpr qint64 ThrottlePauseMs = 12;
constexpr int FieldsColumnWidthCap = 90;

// Puts TastiAbilitati back however the walk ends, so an error cannot leave Close, Save result and
// Copy disabled for good.
class KeysDisabled
{
public:
    explicit KeysDisabled(bool &flag) : m_flag(flag) { m_flag = false; }
    ~KeysDisabled() { m_flag = true; }
    KeysDisabled(const KeysDisabled &) = delete;
    KeysDisabled &operator=(const KeysDisabled &) = delete;

private:
    bool &m_flag;
};

} // namespace

void TFormQuillon::actMetaInfoTablesExecute()
{
    if (!settleGridEdit())
        return;
    followCurrentRowInGrid();
    qry->close();
    MetaInfoQuery->close();
    MetaInfoQuery->setKind(dal::MetaInfoQuery::Kind::TableList);
    DataSource->setDataSet(MetaInfoQuery);
    ui::reportingFailures([this](const QString &message) { AddToLog(message); }, [this] {
        MetaInfoQuery->open();
        AdjustGridColumnWidths();
    });
}

void TFormQuillon::actMetaInfoCountExecute()
{
    // As a click: a disabled action runs nothing, and then there is nothing to count.
    if (!actMetaInfoTables->isEnabled() || !settleGridEdit())
        return;
    actMetaInfoTables->trigger();
    if (!MetaInfoQuery->isActive() || MetaInfoQuery->recordCount() == 0)
        return;

    AddToLog(QCoreApplication::translate("Quillon", "Tabelle con almeno un record:"));
    // Moving through the table list failing is the application's own error report, in its box.
    ui::reportingFailures([this](const QString &message) { m_prompts->reportError(message); }, [this] {
        KeysDisabled keysDisabled(TastiAbilitati);
        support::TAntiStressCpu &throttle = *support::TAntiStressCpu::GetInstance(ThrottleIntervalMs);
        ui::ProgressBox progress(QCoreApplication::translate("Quillon", "Tabelle contate: %1"), this);
        // Repainting the log and the grid for every table cost far more than counting it: they
        // catch up each time the box looks at the screen, every log line kept in order.
        progress.setRepaintGate([this](bool open) { holdLogAndGridRepaints(!open); });
        const dal::TableCountSteps steps{
            [&progress](qsizetype counted) { return progress.advance(counted); },
            [this](const QString &table, const QString &countText, qint64 count) {
                if (count > 0)
                    AddToLog(logic::countLogLine(table, countText));
                support::DebugTrace(logic::countTraceLine(table, countText));
            },
            // A table that cannot be counted is skipped quietly.
            [](const dal::DbError &error) { support::DebugTrace(error.message()); },
            [&throttle] { throttle.Sleep(ThrottlePauseMs); },
        };
        const dal::TableCountResult result = dal::countEveryTable(*MetaInfoQuery, *qry, steps);
        // A link that is gone is told once, instead of a walk that ends as if the tables were empty.
        if (result.lostConnection)
            AddToLog(*result.lostConnection);
        // The lines above are what was counted; the last one says the walk did not reach the end.
        if (progress.cancelled())
            AddToLog(QCoreApplication::translate("Quillon", "Conteggio annullato dopo %1 tabelle.").arg(result.counted));
    });
}

void TFormQuillon::actMetaInfoFieldsExecute()
{
    if (!settleGridEdit())
        return;
    const std::optional<QString> name = logic::tableNameFromEditor(ui::editorLines(memoSQL));
    if (!name) {
        AddToLog(logic::tableNameMissingText());
        memoSQL->setFocus();
        return;
    }
    followCurrentRowInGrid();
    support::TAntiStressCpu &throttle = *support::TAntiStressCpu::GetInstance(ThrottleIntervalMs);
    AddToLog(QCoreApplication::translate("Quillon", "Campi della tabella \"%1\"").arg(*name));
    qry->close();
    MetaInfoQuery->close();
    MetaInfoQuery->setKind(dal::MetaInfoQuery::Kind::TableFields);
    // Handed to the backend as data, never spliced into a statement.
    MetaInfoQuery->setCatalogObjectName(*name);
    DataSource->setDataSet(MetaInfoQuery);
    ui::reportingFailures([this](const QString &message) { AddToLog(message); }, [this, &throttle] {
        MetaInfoQuery->open();
        const int columns = m_gridModel->columnCount();
        for (int column = 0; column < columns; ++column) {
            DBGrid->setColumnWidth(column, support::IntMin(DBGrid->columnWidth(column), FieldsColumnWidthCap));
            throttle.Sleep(ThrottlePauseMs);
        }
    });
}

void TFormQuillon::followCurrentRowInGrid()
{
    // Unique connections: every handler that walks a data set calls this before it starts.
    for (dal::DataSet *dataSet : {static_cast<dal::DataSet *>(qry), static_cast<dal::DataSet *>(MetaInfoQuery)})
        connect(dataSet, &dal::DataSet::currentRowChanged, this, &TFormQuillon::showCurrentRowInGrid,
                Qt::UniqueConnection);
    connect(DataSource, &ui::DataSource::controlsEnabled, this, &TFormQuillon::showCurrentRowInGrid,
            Qt::UniqueConnection);
}

void TFormQuillon::showCurrentRowInGrid()
{
    dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet || DataSource->controlsDisabled())
        return;
    const qsizetype row = dataSet->currentRow();
    if (row < 0 || row >= m_gridModel->rowCount() || m_gridModel->columnCount() == 0)
        return;
    const int column = DBGrid->currentIndex().isValid() ? DBGrid->currentIndex().column() : 0;
    DBGrid->setCurrentIndex(m_gridModel->index(int(row), column));
}
