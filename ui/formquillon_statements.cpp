#include "ui/formquillon.h"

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

// No data set exists yet, so DataSource is bound to nothing and the idle handler leaves the result
// actions as they are.
TFormQuillon::DataSourceState TFormQuillon::dataSourceState() const
{
    return {};
}
