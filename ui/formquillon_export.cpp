#include "ui/formquillon.h"

// Save result and Copy come with the result grid's data; until then these commands do nothing.
void TFormQuillon::actSaveResultExecute()
{
}

void TFormQuillon::actCopyToClipboardExecute()
{
}
