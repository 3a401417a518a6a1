/*
 * Writes the open result as tab-separated text, to a file or to the clipboard. Both paths settle a
 * pending edit, require an active data set, and walk the rows through a DataSetRowSource with the
 * grid detached and read-ahead on, while a progress box can stop them. A completed walk leaves the
 * data set on its last row, and the outcome is reported as success, cancellation or failure.
 */
#include "ui/formquillon.h"
#include "ui/handlerguard.h"

#include "ui/datasetrowsource.h"
#include "ui/datasource.h"
#include "ui/progressbox.h"
#include "ui/resultgrid/resultgrid.h"
#include "logic/tsvexport.h"
#include "ui/userprompts.h"

#include "dal/dataset.h"
#include "dal/dberror.h"

#include <QCoreApplication>
#include <QAction>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>

namespace {

// An export walks every row: afterwards the data set stands on its last one.
void moveToLastRow(dal::DataSet &dataSet)
{
    // Rows count from zero, so five rows end on row 4; an empty result has no row to move to.
    if (dataSet.recordCount() > 0)
        dataSet.setCurrentRow(dataSet.recordCount() - 1);
}

// The grid stops following the data set while an export walks it, whatever way the walk ends.
class ControlsDisabled
{
public:
    // One disable is paired with one enable. A copy would enable a second time on destruction,
    // hence the deleted copy operations.
    explicit ControlsDisabled(ui::DataSource &source) : m_source(source) { m_source.disableControls(); }
    ~ControlsDisabled() { m_source.enableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    ui::DataSource &m_source;
};

// An export reads every row: the next packet is read while the last one is written out.
class ReadingAhead
{
public:
    // The former setting is read in the initialiser list, before the body switches read-ahead on,
    // so the destructor restores what was there rather than simply turning it off.
    explicit ReadingAhead(dal::DataSet &dataSet) : m_dataSet(dataSet), m_was(dataSet.readAhead()) { dataSet.setReadAhead(true); }
    ~ReadingAhead() { m_dataSet.setReadAhead(m_was); }
    ReadingAhead(const ReadingAhead &) = delete;
    ReadingAhead &operator=(const ReadingAhead &) = delete;

private:
    dal::DataSet &m_dataSet;
    bool m_was;
};

} // namespace

void TFormQuillon::actSaveResultExecute()
{
    // What is exported is what the database holds, so the row on screen is posted first.
    if (!DBGrid->settleEdit())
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
    // Kept so that the next save proposes the same file.
    SaveDialog1.FileName = path;

    ui::DataSetRowSource source(*dataSet, DBGrid->horizontalHeader());
    logic::ExportResult result;
    {
        // The block ends before moveToLastRow, so the grid follows the data set again by the time
        // the row changes.
        const ControlsDisabled controlsDisabled(*DataSource);
        const ReadingAhead readingAhead(*dataSet);
        ui::ProgressBox progress(QCoreApplication::translate("Quillon", "Righe scritte: %1"), this);
        result = logic::writeTabSeparatedFile(source, path, logic::localeFileEncoding(),
                                              [&progress](qsizetype rows) { return progress.advance(rows); });
    }
    moveToLastRow(*dataSet);
    // Tested before ok, so a cancellation gets a log line and not an error box.
    if (result.cancelled) {
        AddToLog(QCoreApplication::translate("Quillon", "Salvataggio annullato: \"%1\" non è stato scritto.").arg(path));
        return;
    }
    if (!result.ok) {
        m_prompts->reportError(result.errorText);
        return;
    }
    AddToLog(QCoreApplication::translate("Quillon", "Salvate %1 righe in \"%2\" come testo separato da TAB.").arg(result.linesWritten).arg(path));
}

void TFormQuillon::actCopyToClipboardExecute()
{
    if (!DBGrid->settleEdit())
        return;
    dal::DataSet *dataSet = DataSource->dataSet();
    if (!dataSet || !dataSet->isActive() || dataSet->recordCount() == 0)
        return;
    followCurrentRowInGrid();
    m_actionInputs.copy = logic::CopyPhase::Running;
    updateActionStates();
    DataSource->disableControls();
    // Two variables tell three outcomes apart: a failure message means an error, no text without a
    // message means cancelled, and a text that is present, even an empty one, is a finished copy.
    std::optional<QString> text;
    QString failure;
    ui::reportingFailures([&failure](const QString &message) { failure = message; }, [&] {
        ui::DataSetRowSource source(*dataSet, DBGrid->horizontalHeader());
        const ReadingAhead readingAhead(*dataSet);
        ui::ProgressBox progress(QCoreApplication::translate("Quillon", "Righe copiate: %1"), this);
        text = logic::tabSeparatedClipboardText(source, [&progress](qsizetype rows) { return progress.advance(rows); });
        moveToLastRow(*dataSet);
    });
    DataSource->enableControls();
    // A cancelled copy leaves the clipboard holding what it held.
    if (failure.isEmpty() && text)
        QGuiApplication::clipboard()->setText(*text);
    // Ended lasts until ApplicationEventsIdle sets the phase back to None.
    m_actionInputs.copy = logic::CopyPhase::Ended;
    updateActionStates();
    // Checked before text, which is also unset when the copy failed early and would then pass for
    // a cancellation.
    if (!failure.isEmpty()) {
        m_prompts->reportError(failure);
        return;
    }
    if (!text) {
        AddToLog(QCoreApplication::translate("Quillon", "Copia negli appunti annullata: gli appunti non sono cambiati."));
        return;
    }
    AddToLog(QCoreApplication::translate("Quillon", "Copiato negli appunti %1 righe.").arg(dataSet->recordCount()));
}
