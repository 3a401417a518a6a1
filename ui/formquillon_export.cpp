#include "ui/formquillon.h"

#include "ui/datasetrowsource.h"
#include "ui/datasource.h"
#include "ui/logic/tsvexport.h"
#include "ui/userprompts.h"

#include "dal/dataset.h"
#include "dal/dberror.h"

#include <QCoreApplication>
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>

namespace {

// An export walks every row: afterwards the data set stands on its last one.
void moveToLastRow(dal::DataSet &dataSet)
{
    if (dataSet.recordCount() > 0)
        dataSet.setCurrentRow(dataSet.recordCount() - 1);
}

} // namespace

void TFormQuillon::actSaveResultExecute()
{
    // What is exported is what the database holds, so the row on screen is posted first.
    if (!settleGridEdit())
        return;
    dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet || !dataSet->isActive())
        return;
    followCurrentRowInGrid();
    const QString chosen = m_prompts->chooseFileToSave(SaveDialog1.Title, SaveDialog1.Filter,
                                                       SaveDialog1.DefaultExt, SaveDialog1.FileName);
    if (chosen.isEmpty())
        return;
    const QString path = QFileInfo(chosen).absoluteFilePath();
    SaveDialog1.FileName = path;

    ui::DataSetRowSource source(*dataSet, DBGrid->horizontalHeader());
    const logic::ExportResult result = logic::writeTabSeparatedFile(source, path);
    moveToLastRow(*dataSet);
    if (!result.ok) {
        m_prompts->reportError(result.errorText);
        return;
    }
    AddToLog(QCoreApplication::translate("Quillon", "Salvate %1 righe in \"%2\" come testo separato da TAB.").arg(result.linesWritten).arg(path));
}

void TFormQuillon::actCopyToClipboardExecute()
{
    if (!settleGridEdit())
        return;
    dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet || !dataSet->isActive() || dataSet->recordCount() == 0)
        return;
    followCurrentRowInGrid();
    actCopyToClipboard->setEnabled(false);
    DataSource->disableControls();
    QString text;
    QString failure;
    try {
        ui::DataSetRowSource source(*dataSet, DBGrid->horizontalHeader());
        text = logic::tabSeparatedClipboardText(source);
        moveToLastRow(*dataSet);
    } catch (const dal::DbError &error) {
        failure = error.message();
    }
    DataSource->enableControls();
    if (failure.isEmpty())
        QGuiApplication::clipboard()->setText(text);
    actCopyToClipboard->setEnabled(true);
    if (!failure.isEmpty()) {
        m_prompts->reportError(failure);
        return;
    }
    AddToLog(QCoreApplication::translate("Quillon", "Copiato negli appunti %1 righe.").arg(dataSet->recordCount()));
}
