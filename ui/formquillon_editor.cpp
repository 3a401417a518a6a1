/*
 * Passes the form's editing commands on to the statement editor: setup names and configures
 * memoSQL, and each command hands it to a ui helper that works on the text, keeping no state here.
 */
#include "ui/formquillon.h"

#include "ui/editoroperations.h"
#include "ui/sqleditor.h"

#include <QCoreApplication>
#include <Qsci/qsciscintilla.h>

void TFormQuillon::setUpStatementEditor()
{
    memoSQL->setObjectName(QStringLiteral("memoSQL"));
    memoSQL->setAccessibleName(QCoreApplication::translate("Quillon", "Istruzioni SQL"));
    ui::configureStatementEditor(memoSQL);
}

void TFormQuillon::ToggleLineComments()
{
    ui::toggleLineComments(memoSQL);
}

void TFormQuillon::actEditorCommentaExecute()
{
    ToggleLineComments();
}

void TFormQuillon::actTrimFirstCharExecute()
{
    ui::trimFirstChar(memoSQL);
}

void TFormQuillon::actClearEditExecute()
{
    ui::clearEdit(memoSQL);
}
