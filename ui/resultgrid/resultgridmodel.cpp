#include "ui/resultgrid/resultgridmodel.h"

#include "ui/datasource.h"
#include "ui/handlerguard.h"
#include "ui/themecolours.h"

#include "dal/dataset.h"
#include "dal/updatesql.h"

#include <QCoreApplication>
#include <QApplication>
#include <QFont>
#include <QPalette>

#include <limits>

namespace ui {

namespace {
int clampedCount(qsizetype count)
{
    return int(std::min<qsizetype>(count, std::numeric_limits<int>::max()));
}
} // namespace

ResultGridModel::ResultGridModel(DataSource *source, QObject *parent)
    : QAbstractTableModel(parent), m_source(source)
{
    connect(source, &DataSource::dataSetChanged, this, &ResultGridModel::bind);
    connect(source, &DataSource::controlsEnabled, this, &ResultGridModel::catchUpRows);
    bind(source->dataSet());
}

bool ResultGridModel::active() const
{
    return m_dataSet && m_dataSet->isActive();
}

void ResultGridModel::bind(dal::DataSet *dataSet)
{
    for (const QMetaObject::Connection &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_dataSet = dataSet;
    rebuild();
    if (!dataSet)
        return;

    m_connections << connect(dataSet, &dal::DataSet::opened, this, &ResultGridModel::rebuild)
                  << connect(dataSet, &dal::DataSet::closed, this, &ResultGridModel::rebuild)
                  << connect(dataSet, &dal::DataSet::rowsAppended, this, &ResultGridModel::onRowsAppended)
                  << connect(dataSet, &dal::DataSet::rowsRemoved, this, &ResultGridModel::onRowsRemoved)
                  << connect(dataSet, &dal::DataSet::rowChanged, this, [this](qsizetype row) {
                         if (row >= 0 && row < m_rows)
                             emit dataChanged(index(int(row), 0), index(int(row), m_columns - 1));
                     });
}

void ResultGridModel::rebuild()
{
    // Whatever the buffer held belonged to rows that are gone; the grid posts before they are replaced.
    m_changingRows = true;
    beginResetModel();
    m_edit.reset();
    m_rows = active() ? clampedCount(m_dataSet->recordCount()) : 0;
    m_columns = active() ? m_dataSet->fieldCount() : 0;
    endResetModel();
    m_changingRows = false;
    refreshEditRefusal();
}

void ResultGridModel::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    refreshEditRefusal();
}

void ResultGridModel::refreshEditRefusal()
{
    QString refusal;
    if (m_readOnly)
        refusal = QCoreApplication::translate("Quillon", "Griglia in sola lettura: la connessione è aperta con \"Read only\" selezionato.");
    else if (!m_dataSet)
        refusal = QCoreApplication::translate("Quillon", "La griglia non mostra alcun risultato da modificare.");
    else
        refusal = m_dataSet->editRefusal();
    if (refusal == m_refusal)
        return;
    m_refusal = refusal;
    emit editRefusalChanged(m_refusal);
}

void ResultGridModel::onRowsAppended(qsizetype, qsizetype)
{
    if (!active())
        return;
    const int total = clampedCount(m_dataSet->recordCount());
    if (m_insertingBufferedRow) {
        // The buffered row became this stored row: the view already shows it at that index.
        m_rows = total;
        return;
    }
    if (pendingIsNewRow())
        dropNewRowSilently();
    // A walk by code (Save result, Copy) fetches packet after packet: the view laying itself out
    // again for each of them cost far more than the walk. It learns of them all at once at the end.
    if (m_source->controlsDisabled())
        return;
    catchUpRows();
}

void ResultGridModel::catchUpRows()
{
    if (!active())
        return;
    const int total = clampedCount(m_dataSet->recordCount());
    if (total <= m_rows)
        return;
    beginInsertRows({}, m_rows, total - 1);
    m_rows = total;
    endInsertRows();
}

void ResultGridModel::onRowsRemoved(qsizetype first, qsizetype last)
{
    // Told after the data set removed the rows; removing them from the view keeps the grid's
    // position, where a reset would send it back to the top.
    if (!active() || first < 0 || last < first || last >= m_rows || (m_edit && m_edit->row >= first)) {
        rebuild();
        return;
    }
    m_changingRows = true;
    beginRemoveRows({}, int(first), int(last));
    m_rows -= int(last - first + 1);
    endRemoveRows();
    m_changingRows = false;
}

void ResultGridModel::dropNewRowSilently()
{
    m_changingRows = true;
    beginRemoveRows({}, m_rows, m_rows);
    m_edit.reset();
    endRemoveRows();
    m_changingRows = false;
}

int ResultGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    return m_rows + (pendingIsNewRow() ? 1 : 0);
}

int ResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QString ResultGridModel::displayText(const QString &value)
{
    // Line breaks and tabs would make a row grow or jump; long values would make painting slow.
    QString line = value.left(displayLimit);
    line.replace(QLatin1String("\r\n"), QStringLiteral("\u21b5"));
    line.replace(QLatin1Char('\n'), QChar(0x21b5));
    line.replace(QLatin1Char('\r'), QChar(0x21b5));
    line.replace(QLatin1Char('\t'), QChar(0x2192));
    if (value.size() > displayLimit)
        line.append(QChar(0x2026));
    return line;
}

std::optional<QString> ResultGridModel::cellValue(int row, int column) const
{
    if (m_edit && m_edit->row == row)
        return m_edit->values.at(column);
    const dal::RowStore &rows = m_dataSet->rows();
    if (rows.isNull(row, column))
        return std::nullopt;
    return rows.text(row, column);
}

QVariant ResultGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !active() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    const bool buffered = m_edit && m_edit->row == index.row();
    // While the data set removes a row the view may still ask for the old last one.
    if (!buffered && index.row() >= m_dataSet->recordCount())
        return {};
    const std::optional<QString> value = cellValue(index.row(), index.column());
    const bool isNull = !value.has_value();
    const bool unposted = buffered && m_edit->changed.at(index.column());
    switch (role) {
    case Qt::DisplayRole:
        return isNull ? nullText() : displayText(*value);
    case Qt::EditRole:
        return isNull ? QVariant() : QVariant(*value);
    case Qt::ToolTipRole: {
        if (isNull)
            return {};
        if (value->size() <= displayLimit && !value->contains(QLatin1Char('\n')))
            return {};
        return value->left(4000);
    }
    case Qt::ForegroundRole:
        if (isNull)
            return nullMarkerColour(QApplication::palette());
        return {};
    case Qt::FontRole:
        if (isNull || unposted) {
            // Values typed but not yet posted stand out from what the database holds.
            QFont font;
            font.setItalic(isNull);
            font.setBold(unposted);
            return font;
        }
        return {};
    case Qt::TextAlignmentRole:
        if (m_dataSet->fields().at(index.column()).isNumeric())
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

QVariant ResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A title cut short by a narrow column shows whole in its tool tip.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && active() && section < m_columns)
        return m_dataSet->fields().at(section).name;
    if (role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Horizontal) {
        if (!active() || section >= m_columns)
            return {};
        return m_dataSet->fields().at(section).name;
    }
    // The appended row has no number yet: the database has not seen it.
    if (m_edit && m_edit->isNew && section == m_edit->row)
        return QStringLiteral("*");
    return section + 1;
}

Qt::ItemFlags ResultGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && editable())
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ResultGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || !active() || !editable() || index.column() >= m_columns
        || index.row() >= rowCount())
        return false;
    const int row = index.row();
    const int column = index.column();
    // One row at a time: the grid posts a row before the user moves to another.
    if (m_edit && m_edit->row != row)
        return false;
    std::optional<QString> newValue;
    if (value.isValid()) {
        // Some drivers bind a null QString as NULL; empty text must stay empty text.
        const QString text = value.toString();
        newValue = text.isNull() ? QStringLiteral("") : text;
    }
    if (!m_edit) {
        if (newValue == cellValue(row, column))
            return true;
        RowEdit edit;
        edit.row = row;
        for (int c = 0; c < m_columns; ++c) {
            edit.values.append(cellValue(row, c));
            edit.changed.append(false);
        }
        m_edit = edit;
    }
    m_edit->touched = true;
    if (m_edit->values.at(column) == newValue && !m_edit->isNew)
        return true;
    m_edit->values[column] = newValue;
    m_edit->changed[column] = true;
    emit dataChanged(index, index);
    return true;
}

int ResultGridModel::appendNewRow()
{
    if (!active() || !editable() || m_edit)
        return -1;
    RowEdit edit;
    edit.row = m_rows;
    edit.isNew = true;
    for (int c = 0; c < m_columns; ++c) {
        edit.values.append(std::nullopt);
        edit.changed.append(false);
    }
    m_changingRows = true;
    beginInsertRows({}, m_rows, m_rows);
    m_edit = edit;
    endInsertRows();
    m_changingRows = false;
    return m_rows;
}

QList<QVariant> ResultGridModel::boundValues(const RowEdit &edit) const
{
    QList<QVariant> values;
    const dal::FieldList &fields = m_dataSet->fields();
    for (int c = 0; c < m_columns; ++c) {
        const std::optional<QString> &value = edit.values.at(c);
        values.append(dal::boundValue(fields.at(c), value.value_or(QString()), !value.has_value()));
    }
    return values;
}

std::optional<QString> ResultGridModel::postEdit()
{
    if (!m_edit)
        return std::nullopt;
    if (!active()) {
        m_edit.reset();
        return std::nullopt;
    }
    const RowEdit edit = *m_edit;
    if (!edit.isNew && !edit.changed.contains(true)) {
        m_edit.reset();
        return std::nullopt;
    }
    std::optional<QString> failure;
    const auto keep = [&failure](const QString &message) { failure = message; };
    if (edit.isNew) {
        m_insertingBufferedRow = true;
        reportingDatabaseFailures(keep, [this, &edit] { m_dataSet->insertRow(boundValues(edit)); });
        m_insertingBufferedRow = false;
    } else {
        reportingDatabaseFailures(keep, [this, &edit] { m_dataSet->updateRow(edit.row, boundValues(edit)); });
    }
    if (failure)
        return failure;
    m_edit.reset();
    emit dataChanged(index(edit.row, 0), index(edit.row, m_columns - 1));
    emit headerDataChanged(Qt::Vertical, edit.row, edit.row);
    return std::nullopt;
}

QString ResultGridModel::lastWriteNote() const
{
    return m_dataSet ? m_dataSet->lastWriteNote() : QString();
}

void ResultGridModel::cancelEdit()
{
    if (!m_edit)
        return;
    if (m_edit->isNew) {
        dropNewRowSilently();
        return;
    }
    const int row = m_edit->row;
    m_edit.reset();
    emit dataChanged(index(row, 0), index(row, m_columns - 1));
}

std::optional<QString> ResultGridModel::deleteStoredRow(int row)
{
    if (!active() || row < 0 || row >= m_rows)
        return std::nullopt;
    if (m_edit && m_edit->row == row)
        cancelEdit();
    std::optional<QString> failure;
    reportingDatabaseFailures([&failure](const QString &message) { failure = message; },
                              [this, row] { m_dataSet->deleteRow(row); });
    return failure;
}

bool ResultGridModel::canFetchMore(const QModelIndex &parent) const
{
    // Fetched rows would land where the appended row stands; it is posted or dropped first.
    // While the controls are disabled, code is walking the data set: the view, which has not been
    // told of every row yet, must not fetch behind its back.
    return !parent.isValid() && active() && !pendingIsNewRow() && !m_source->controlsDisabled()
           && m_dataSet->canFetchMore();
}

void ResultGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    reportingDatabaseFailures([this](const QString &message) { emit fetchFailed(message); },
                              [this] { m_dataSet->fetchMore(); });
}

void ResultGridModel::fetchAll(const std::function<bool(qsizetype)> &progress)
{
    if (!active())
        return;
    reportingDatabaseFailures([this](const QString &message) { emit fetchFailed(message); },
                              [this, &progress] { m_dataSet->fetchAll(progress); });
}

} // namespace ui
