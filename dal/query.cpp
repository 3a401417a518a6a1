#include "dal/query.h"

#include "dal/connection.h"

namespace dal {

Query::Query(QObject *parent) : DataSet(parent) {}

DataSet::CursorSource Query::cursorSource() const
{
    const QString text = sqlText();
    return [text](Backend &backend) { return backend.execute(text); };
}

UpdateTarget Query::updateTarget() const
{
    return findUpdateTarget(sqlText());
}

QString Query::shapeRefusal() const
{
    return rowShapeRefusal(sqlText());
}

void Query::execSQL()
{
    close();
    Connection &connection = requireConnection();
    connection.ensureConnected();
    const QString text = sqlText();
    const bool autoReconnect = connection.options().resource.autoReconnect;
    const JobResult result = connection.run(
        [text, autoReconnect](Session &session, JobResult &r) {
            std::unique_ptr<Cursor> cursor = session.withReconnect(autoReconnect, [&] { return session.backend().execute(text); });
            r.rowsAffected = cursor->rowsAffected();
            session.retire(std::move(cursor));
        },
        executionMode(), true);
    setRowsAffected(result.rowsAffected);
}

} // namespace dal
