#pragma once

#include "dal/dataset.h"

namespace dal {

// The catalogue as a data set: the table list, or the fields of one table (columns in metacolumns.h).
// The table's name is read as data, never spliced into a statement.
class MetaInfoQuery : public DataSet
{
    Q_OBJECT
public:
    enum class Kind { TableList, TableFields };

    explicit MetaInfoQuery(QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    void setKind(Kind kind) { m_kind = kind; }
    // The catalogue object the kind is about (the table of TableFields). Not QObject::objectName,
    // which stays the component's own name.
    QString catalogObjectName() const { return m_catalogObjectName; }
    void setCatalogObjectName(const QString &name) { m_catalogObjectName = name; }

protected:
    CursorSource cursorSource() const override;

private:
    Kind m_kind = Kind::TableList;
    QString m_catalogObjectName;
};

} // namespace dal
