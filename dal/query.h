#pragma once

#include "dal/dataset.h"

#include <QStringList>

namespace dal {

// Runs the user's statements. The text goes to the database exactly as the lines hold it, joined
// by line feeds: no parameter, macro or escape processing of ':', '?', '!' or '&'.
//
// Outcomes worth knowing:
// - open() of a statement that returns no result set runs it, then throws DbError (Statement);
// - execSQL() of a SELECT runs it without fetching its rows; rowsAffected() is what the engine says;
// - a text of several statements: each backend documents how it runs them; the data set shows the
//   first result set the backend hands over.
class Query : public DataSet
{
    Q_OBJECT
public:
    explicit Query(QObject *parent = nullptr);

    // Replaced before every run by the caller. The lines are joined here, once: every later reader
    // (the run, the write-back target, the row-shape check) takes the same text.
    void setSql(const QStringList &lines) { m_sql = lines.join(QLatin1Char('\n')); }
    const QString &sqlText() const { return m_sql; }

    // Closes this data set, then runs the text as a command. A closed connection is opened first.
    void execSQL();

protected:
    CursorSource cursorSource() const override;
    UpdateTarget updateTarget() const override;
    QString shapeRefusal() const override;

private:
    QString m_sql;
};

} // namespace dal
