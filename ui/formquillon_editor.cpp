#include "ui/formquillon.h"

#include <Qsci/qsciscintilla.h>

void TFormQuillon::setUpStatementEditor()
{
    memoSQL->setObjectName(QStringLiteral("memoSQL"));
    memoSQL->setAccessibleName(QStringLiteral("Istruzioni SQL"));
}

// The editor's line operations come with its configuration; until then these commands do nothing.
void TFormQuillon::actEditorCommentaExecute()
{
}

void TFormQuillon::actTrimFirstCharExecute()
{
}

void TFormQuillon::actClearEditExecute()
{
}
