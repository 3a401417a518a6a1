#include "ui/formquillon.h"

#include "ui/datasource.h"

// Open, Exec and Close come with the data-access layer; until then these commands do nothing.
void TFormQuillon::actOpenSQLExecute()
{
}

void TFormQuillon::actExecSQLExecute()
{
}

void TFormQuillon::actCloseSQLExecute()
{
}

TFormQuillon::DataSourceState TFormQuillon::dataSourceState() const
{
    return {DataSource->dataSet() != nullptr, DataSource->isActive()};
}
