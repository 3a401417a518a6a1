#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "ui/datasource.h"
#include "ui/editoroperations.h"
#include "ui/progressbox.h"
#include "logic/countlog.h"
#include "logic/tablename.h"
#include "ui/resultgrid/resultgrid.h"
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
    if (!DBGrid->settleEdit())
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
    if (!actMetaInfoTables->isEnabled() || !DBGrid->settleEdit())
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
    if (!DBGrid->settleEdit())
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
        const int columns = DBGrid->model()->columnCount();
        for (int column = 0; column < columns; ++column) {
            DBGrid->setColumnWidth(column, support::IntMin(DBGrid->columnWidth(column), FieldsColumnWidthCap));
            throttle.Sleep(ThrottlePauseMs);
        }
    });
}

void TFormQuillon::followCurrentRowInGrid()
{
    DBGrid->followCurrentRow({qry, MetaInfoQuery});
}
