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

// Catalogue schemas of PostgreSQL: their tables are the server's, not the user's.
bool isSystemSchema(const QString &schema)
{
    return schema == QLatin1String("pg_catalog") || schema == QLatin1String("information_schema");
}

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
    try {
        KeysDisabled keysDisabled(TastiAbilitati);
        support::TAntiStressCpu &throttle = *support::TAntiStressCpu::GetInstance(ThrottleIntervalMs);
        const int schemaColumn = MetaInfoQuery->fieldIndex(QStringLiteral("SCHEMA_NAME"));
        const int tableColumn = MetaInfoQuery->fieldIndex(QStringLiteral("TABLE_NAME"));
        if (schemaColumn < 0 || tableColumn < 0)
            throw dal::DbError(dal::DbError::Kind::Usage,
                               QCoreApplication::translate("Quillon", "L'elenco delle tabelle non ha le colonne SCHEMA_NAME e TABLE_NAME."));
        ui::ProgressBox progress(QCoreApplication::translate("Quillon", "Tabelle contate: %1"), this);
        // Repainting the log and the grid for every table cost far more than counting it: they
        // catch up each time the box looks at the screen, every log line kept in order.
        progress.setRepaintGate([this](bool open) { holdLogAndGridRepaints(!open); });
        qsizetype counted = 0;
        MetaInfoQuery->first();
        while (!MetaInfoQuery->eof()) {
            if (!progress.advance(counted))
                break;
            qry->close();
            if (!isSystemSchema(MetaInfoQuery->fieldText(schemaColumn))) {
                const QString tableName = MetaInfoQuery->fieldText(tableColumn);
                try {
                    qry->setSql({QStringLiteral("SELECT COUNT(*) FROM ") + ADConnection1->quoteIdentifier(tableName)});
                    qry->open();
                    const QString countText = qry->fieldText(0);
                    bool isNumber = false;
                    const qint64 count = countText.toLongLong(&isNumber);
                    if (!isNumber)
                        throw dal::DbError(dal::DbError::Kind::Statement,
                                           QCoreApplication::translate("Quillon", "Conteggio non numerico: \"%1\"").arg(countText));
                    if (count > 0)
                        AddToLog(logic::countLogLine(tableName, countText));
                    support::DebugTrace(logic::countTraceLine(tableName, countText));
                    qry->close();
                    ++counted;
                    throttle.Sleep(ThrottlePauseMs);
                } catch (const dal::DbError &error) {
                    support::DebugTrace(error.message());
                    // A table that cannot be counted is skipped quietly, but a link that is gone
                    // (and would not come back) fails every table after it: the user hears of it
                    // once, instead of a walk that ends as if the tables were all empty.
                    if (error.kind() == dal::DbError::Kind::Connection) {
                        AddToLog(error.message());
                        break;
                    }
                }
            }
            MetaInfoQuery->next();
        }
        // The lines above are what was counted; the last one says the walk did not reach the end.
        if (progress.cancelled())
            AddToLog(QCoreApplication::translate("Quillon", "Conteggio annullato dopo %1 tabelle.").arg(counted));
    } catch (const dal::DbError &error) {
        // Moving through the table list failed: the application's own error report.
        m_prompts->reportError(error.message());
    }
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
