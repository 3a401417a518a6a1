#include "dal/query.h"

#include "dal/connection.h"
#include "dal/tracing.h"

#include <QElapsedTimer>

namespace dal {

Query::Query(QObject *parent) : DataSet(parent) {}

DataSet::CursorSource Query::cursorSource() const
{
    return [text = m_sql](Backend &backend) {
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<Cursor> cursor = backend.execute(text);
        qCDebug(backendTrace(backend.driverId())).nospace()
            << "open: " << text.size() << " characters, " << cursor->fields().size() << " fields in "
            << clock.elapsed() << " ms";
        return cursor;
    };
}

UpdateTarget Query::updateTarget() const
{
    return findUpdateTarget(m_sql);
}

QString Query::shapeRefusal() const
{
    return rowShapeRefusal(m_sql);
}

void Query::execSQL()
{
    close();
    Connection &connection = requireConnection();
    connection.ensureConnected();
    const QString text = m_sql;
    const bool autoReconnect = connection.options().resource.autoReconnect;
    const JobResult result = connection.run(
        [text, autoReconnect](Session &session, JobResult &r) {
            // Exec writes even on a Read only connection: the guard is down for this one statement
            // and back up as soon as it has run, whichever way it ended.
            struct RaiseAgain
            {
                Session &session;
                ~RaiseAgain()
                {
                    if (!session.isOpen())
                        return;  // a reopened link comes back guarded
                    try {
                        session.backend().raiseReadOnlyGuard();
                    } catch (const DbError &) {
                        // The next guarded call raises it before it runs anything.
                    }
                }
            } raiseAgain{session};
            std::unique_ptr<Cursor> cursor = session.withReconnect(autoReconnect, [&] {
                Backend &backend = session.backend();
                backend.lowerReadOnlyGuard();
                return backend.execute(text);
            });
            r.rowsAffected = cursor->rowsAffected();
            qCDebug(backendTrace(session.backend().driverId())).nospace()
                << "exec: " << text.size() << " characters, " << r.rowsAffected << " rows affected";
            session.retire(std::move(cursor));
        },
        executionMode(), true);
    setRowsAffected(result.rowsAffected);
}

} // namespace dal
