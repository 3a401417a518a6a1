#include "ui/resultgrid/resultgrid.h"

#include "ui/datasource.h"
#include "ui/progressbox.h"
#include "ui/resultgrid/gridcelldelegate.h"
#include "ui/resultgrid/gridlook.h"
#include "ui/resultgrid/resultgridmodel.h"
#include "ui/themecolours.h"
#include "logic/columnwidths.h"

#include "dal/connection.h"
#include "dal/dataset.h"

#include <QCoreApplication>
#include <QApplication>
#include <QEvent>
#include <QHeaderView>
#include <QKeyEvent>

#include <algorithm>
#include <functional>

namespace ui {

// Sees the grid's keys before the view does: the view would use some of them (Tab, Ctrl+End, Down
// on the last row) in its own way.
class GridKeys : public QObject
{
public:
    GridKeys(std::function<bool(QKeyEvent *)> handler, QObject *parent)
        : QObject(parent), m_handler(std::move(handler))
    {
    }

    void clear() { m_handler = nullptr; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && m_handler && m_handler(static_cast<QKeyEvent *>(event)))
            return true;
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool(QKeyEvent *)> m_handler;
};

ResultGrid::ResultGrid(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("DBGrid"));
    setAccessibleName(QCoreApplication::translate("Quillon", "Griglia del risultato"));
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setUpGridLook(this);
    // The NULL marker's colour is taken from the desktop's palette as each cell is painted.
    onDesktopPaletteChange(this, [this] { viewport()->update(); });
}

ResultGrid::~ResultGrid()
{
    detach();
}

void ResultGrid::attach(DataSource *source, dal::Connection *connection)
{
    m_source = source;
    m_model = new ResultGridModel(source, this);
    setModel(m_model);
    m_connections << connect(m_model, &ResultGridModel::fetchFailed, this, &ResultGrid::logLineReady);
    auto *keys = new GridKeys([this](QKeyEvent *event) { return gridKey(event); }, this);
    installEventFilter(keys);
    m_keys = keys;

    m_delegate = new GridCellDelegate(this);
    m_delegate->setKeyHandler([this](QKeyEvent *event) { return editKey(event, true); });
    setItemDelegate(m_delegate);
    setTabKeyNavigation(true);

    m_connections << connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                             &ResultGrid::onCurrentRowChanged)
                  << connect(qApp, &QApplication::focusChanged, this,
                             [this](QWidget *old, QWidget *now) { onFocusChanged(old, now); })
                  << connect(this, &QAbstractItemView::doubleClicked, this, [this] {
                         if (!m_model->editable())
                             showEditRefusal();
                     })
                  // Every new result may be refused for a reason of its own; each is told once.
                  << connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_refusalShown.clear(); });
    connect(connection, &dal::Connection::afterConnect, m_model, &ResultGridModel::refreshEditRefusal);
    connect(connection, &dal::Connection::afterDisconnect, m_model, &ResultGridModel::refreshEditRefusal);
}

void ResultGrid::setPrompts(UserPrompts *prompts)
{
    m_prompts = prompts;
}

void ResultGrid::detach()
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    disconnect(this, &ResultGrid::logLineReady, nullptr, nullptr);
    if (m_delegate)
        m_delegate->setKeyHandler({});
    if (m_keys)
        m_keys->clear();
}

void ResultGrid::setReadOnly(bool readOnly)
{
    setProperty("readOnly", readOnly);
    applyReadOnly(readOnly);
}

bool ResultGrid::isReadOnly() const
{
    return property("readOnly").toBool();
}

void ResultGrid::adjustColumnWidths()
{
    if (!model() || model()->columnCount() == 0 || !m_source)
        return;
    const dal::DataSet *dataSet = m_source->dataSet();
    if (!dataSet)
        return;
    const int columns = std::min(model()->columnCount(), dataSet->fieldCount());
    for (int column = 0; column < columns; ++column) {
        const dal::FieldInfo &field = dataSet->fields().at(column);
        // A hidden section reports width 0; writing that back would lose the width it shows again with.
        if (isColumnHidden(column))
            continue;
        setColumnWidth(column, logic::adjustedColumnWidth(columnWidth(column), false, field.isNumeric(), field.size));
    }
}

void ResultGrid::followCurrentRow(std::initializer_list<dal::DataSet *> dataSets)
{
    // Unique connections: every handler that walks a data set calls this before it starts.
    for (dal::DataSet *dataSet : dataSets)
        connect(dataSet, &dal::DataSet::currentRowChanged, this, &ResultGrid::showCurrentRow, Qt::UniqueConnection);
    connect(m_source, &DataSource::controlsEnabled, this, &ResultGrid::showCurrentRow, Qt::UniqueConnection);
}

void ResultGrid::showCurrentRow()
{
    dal::DataSet *dataSet = m_source->dataSet();
    if (!dataSet || m_source->controlsDisabled())
        return;
    const qsizetype row = dataSet->currentRow();
    if (row < 0 || row >= m_model->rowCount() || m_model->columnCount() == 0)
        return;
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    setCurrentIndex(m_model->index(int(row), column));
}

void ResultGrid::holdScrolling(bool hold)
{
    // Each scroll asks the X server where the pointer is: a round trip per row of a walk, which
    // cost more than counting a table.
    setAutoScroll(!hold);
    if (!hold && currentIndex().isValid())
        scrollTo(currentIndex());
}

void ResultGrid::changeEvent(QEvent *event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::ApplicationFontChange)
        fitGridRowsToFont(this);
}

bool ResultGrid::gridKey(QKeyEvent *event)
{
    if (editKey(event, false))
        return true;
    // Ctrl+End goes to the last row of the whole result, not of the rows fetched so far.
    if (event->key() != Qt::Key_End || !(event->modifiers() & Qt::ControlModifier))
        return false;
    if (postRowEdit())
        fetchToLastRow();
    return true;
}

void ResultGrid::fetchToLastRow()
{
    {
        // A long fetch says how far it has gone and can be stopped; the rows already in stay.
        ProgressBox progress(QCoreApplication::translate("Quillon", "Righe lette: %1"), window());
        m_model->fetchAll([&progress](qsizetype rows) { return progress.advance(rows); });
    }
    const int rows = m_model->rowCount();
    if (rows > 0) {
        const int column = std::max(0, currentIndex().column());
        const QModelIndex last = m_model->index(rows - 1, column);
        setCurrentIndex(last);
        scrollTo(last);
    }
}

} // namespace ui
