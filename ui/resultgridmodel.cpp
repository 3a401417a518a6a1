/*
 * Presents a data set's fetched rows to Qt's views, keeping its own row and column counts that
 * change only between the model's begin and end calls. A data source hands over a data set through
 * bind, whose connections then drive everything else: opening, closing and removals reset the
 * model, and appended packets insert rows. Cell text is not copied into the model but read from
 * the row store when a view asks. A fetch from the view goes down to the data set, and its rows
 * come back through the rowsAppended signal.
 */
#include "ui/resultgridmodel.h"

#include "ui/datasource.h"

#include "dal/dataset.h"

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <limits>

namespace ui {

namespace {
// Qt models count rows in int, the data set in qsizetype. A larger count stops at the int maximum
// instead of wrapping to a negative number.
int clampedCount(qsizetype count)
{
    return int(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
}
} // namespace

ResultGridModel::ResultGridModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    // The signal reports later changes only, so the data set already in place is bound by hand on
    // the next line. The source must not be null.
    connect(source, &DataSource::dataSetChanged, this, &ResultGridModel::bind);
    bind(source->dataSet());
}

// m_dataSet is a QPointer and turns null when the data set is destroyed, so this one test covers
// no data set, a destroyed one and a closed one.
bool ResultGridModel::active() const
{
    return m_dataSet && m_dataSet->isActive();
}

void ResultGridModel::bind(dal::DataSet *dataSet)
{
    beginResetModel();
    // Without this a former data set that is still alive would go on resetting this model by its
    // signals.
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    // A data set that is not open yet counts as empty here; its opened signal fills in the counts
    // through rebuild.
    m_rows = active() ? clampedCount(m_dataSet->recordCount()) : 0;
    m_columns = active() ? m_dataSet->fieldCount() : 0;
    endResetModel();
    if (!dataSet)
        return;

    // A full reset also serves removed rows: views drop their indexes and selection, and no
    // removed range has to be worked out.
    const auto rebuild = [this] {
        beginResetModel();
        m_rows = active() ? clampedCount(m_dataSet->recordCount()) : 0;
        m_columns = active() ? m_dataSet->fieldCount() : 0;
        endResetModel();
    };
    m_connections << connect(dataSet, &dal::DataSet::opened, this, rebuild)
                  << connect(dataSet, &dal::DataSet::closed, this, rebuild)
                  << connect(dataSet, &dal::DataSet::rowsAppended, this, &ResultGridModel::onRowsAppended)
                  << connect(dataSet, &dal::DataSet::rowsRemoved, this, rebuild)
                  << connect(dataSet, &dal::DataSet::rowChanged, this, [this](qsizetype row) {
                         // Checked in qsizetype before narrowing to int, and against the rows
                         // announced to the views, since a change may concern a row they do not
                         // know yet.
                         if (row >= 0 && row < m_rows)
                             emit dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
                     });
}

// The signal's range is ignored in favour of the data set's total, so a signal for rows already
// counted adds nothing. With m_rows at 100 and a total of 150, rows 100 to 149 are announced.
void ResultGridModel::onRowsAppended(qsizetype, qsizetype)
{
    if (!active())
        return;
    const int total = clampedCount(m_dataSet->recordCount());
    if (total <= m_rows)
        return;
    // The last row is inclusive. m_rows must change only after this call, because views may still
    // ask for the old count while it runs.
    beginInsertRows({}, m_rows, total - 1);
    m_rows = total;
    endInsertRows();
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    // Cells of a table have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : m_rows;
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QString ResultGridModel::displayText(const QString &value)
{
    // Line breaks and tabs would make a row grow or jump; long values would make painting slow.
    QString line = value.left(displayLimit);
    // The pair goes first so that it becomes one mark; the single replacements below would make
    // two of it.
    line.replace(QLatin1String("\r\n"), QStringLiteral("\u21b5"));
    line.replace(QLatin1Char('\n'), QChar(0x21b5));
    line.replace(QLatin1Char('\r'), QChar(0x21b5));
    line.replace(QLatin1Char('\t'), QChar(0x2192));
    // Tests the original value, as line is already cut: 301 characters show as the first 300 and
    // an ellipsis.
    if (value.size() > displayLimit)
        line.append(QChar(0x2026));
    return line;
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !active() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    const dal::RowStore &rows = m_dataSet->rows();
    const bool isNull = rows.isNull(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
        return isNull ? nullText() : displayText(rows.text(index.row(), index.column()));
    case Qt::ToolTipRole: {
        if (isNull)
            return {};
        const QString value = rows.text(index.row(), index.column());
        // A tip appears only for a cut value or one with a line feed: 300 plain characters give
        // none, 301 do. The tip itself is capped too.
        if (value.size() <= displayLimit && !value.contains(QLatin1Char('\n')))
            return {};
        return value.left(4000);
    }
    case Qt::ForegroundRole:
        if (isNull)
            return QApplication::palette().color(QPalette::PlaceholderText);
        return {};
    case Qt::FontRole:
        if (isNull) {
            QFont font;
            font.setItalic(true);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        // The field decides, not the value, so a NULL in a numeric column is right-aligned as
        // well.
        if (m_dataSet->fields().at(index.column()).isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (!active() || section >= m_columns)
            return {};
        return m_dataSet->fields().at(section).name;
    }
    // Row numbers start at 1, while sections start at 0.
    return section + 1;
}

bool ResultGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && active() && m_dataSet->canFetchMore();
}

void ResultGridModel::fetchMore(const QModelIndex &parent)
{
    // Asked again because a caller need not have checked first. The counts are left alone here;
    // onRowsAppended updates them.
    if (!canFetchMore(parent))
        return;
    // Views call this from event handling, and an exception must not travel through Qt's event
    // loop, so it leaves as a signal.
    try {
        m_dataSet->fetchMore();
    } catch (const dal::DbError &error) {
        emit fetchFailed(error.message());
    }
}

void ResultGridModel::fetchAll()
{
    if (!active())
        return;
    try {
        m_dataSet->fetchAll();
    } catch (const dal::DbError &error) {
        emit fetchFailed(error.message());
    }
}

} // namespace ui
