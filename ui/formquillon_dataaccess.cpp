#include "ui/formquillon.h"

#include "ui/datasource.h"
#include "ui/resultgrid/resultgrid.h"

#include "dal/connection.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"


void TFormQuillon::createDataAccess()
{
    ADConnection1 = new dal::Connection(this);
    ADConnection1->setObjectName(QStringLiteral("ADConnection1"));

    qry = new dal::Query(this);
    qry->setObjectName(QStringLiteral("qry"));
    qry->setConnection(ADConnection1);
    // The user's statements run with the Working box, which offers to cancel them.
    qry->setExecutionMode(dal::ExecutionMode::CancelDialog);
    // An update writes every field, not only the changed ones; no check of required fields.
    qry->updateOptions().updateChangedFields = false;
    qry->updateOptions().refreshManual = true;
    qry->updateOptions().checkRequired = false;

    MetaInfoQuery = new dal::MetaInfoQuery(this);
    MetaInfoQuery->setObjectName(QStringLiteral("MetaInfoQuery"));
    MetaInfoQuery->setConnection(ADConnection1);

    DataSource = new ui::DataSource(this);
    DataSource->setDataSet(qry);
    DBGrid->attach(DataSource, ADConnection1);
    DBGrid->setPrompts(m_prompts);
    connect(DBGrid, &ui::ResultGrid::logLineReady, this, &TFormQuillon::AddToLog);
}
