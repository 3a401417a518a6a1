#include "ui/formquillon.h"

// Tables, Count and Fields come with the data-access layer; until then these commands do nothing.
void TFormQuillon::actMetaInfoTablesExecute()
{
}

void TFormQuillon::actMetaInfoCountExecute()
{
}

void TFormQuillon::actMetaInfoFieldsExecute()
{
}
