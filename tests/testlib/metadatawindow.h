#pragma once

#include "tests/testlib/dbverify.h"
#include "tests/testlib/testservers.h"
#include "tests/testlib/scriptedprompts.h"
#include "tests/testlib/windowfixture.h"
#include "ui/datasource.h"
#include "ui/formquillon.h"
#include "logic/logline.h"

#include "dal/connection.h"
#include "dal/metainfoquery.h"
#include "dal/query.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTableView>

#include <memory>

// The main window connected to a test database directly through its connection component, with the
// catalogue and export commands enabled as connecting enables them, and an activity log read back
// without its time stamps.
class ConnectedWindow
{
public:
    ConnectedWindow()
        : m_window(std::make_unique<TFormQuillon>(&prompts))
    {
        m_window->setClock([] { return moment(); });
    }

    static QDateTime moment() { return QDateTime(QDate(2024, 3, 5), QTime(10, 11, 12)); }

    TFormQuillon &window() { return *m_window; }
    dal::Connection &connection() { return *m_window->findChild<dal::Connection *>(QStringLiteral("ADConnection1")); }
    dal::Query &qry() { return *m_window->findChild<dal::Query *>(QStringLiteral("qry")); }
    dal::MetaInfoQuery &metaInfoQuery() { return *m_window->findChild<dal::MetaInfoQuery *>(QStringLiteral("MetaInfoQuery")); }
    ui::DataSource &dataSource() { return *m_window->findChild<ui::DataSource *>(QStringLiteral("DataSource")); }
    QTableView &grid() { return *m_window->findChild<QTableView *>(QStringLiteral("DBGrid")); }
    QAction &action(const char *name) { return *m_window->findChild<QAction *>(QString::fromLatin1(name)); }

    // Empty when connected; the reason otherwise.
    QString connectTo(const QString &driverId, const dal::ParamList &params)
    {
        connection().setDriverId(driverId);
        connection().params() = params;
        const auto error = dbErrorOf([&] { connection().setConnected(true); });
        if (error)
            return driverId + QStringLiteral(": cannot connect: ") + error->message();
        for (const char *name : {"actMetaInfoTables", "actMetaInfoCount", "actMetaInfoFields"})
            action(name).setEnabled(true);
        // The connection's own log line is the connection tests' business; these tests read what
        // their commands log.
        clearLog();
        return {};
    }

    // The messages of the activity log, one per line, without the time stamp.
    QStringList logMessages() const
    {
        const QString prefix = ui::logic::logLine(moment(), QLocale(), QString());
        QStringList messages;
        const QString text = m_window->findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"))->toPlainText();
        for (const QString &line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            messages << (line.startsWith(prefix) ? line.mid(prefix.size()) : QStringLiteral("<no stamp> ") + line);
        return messages;
    }
    void clearLog() { m_window->findChild<QPlainTextEdit *>(QStringLiteral("MemoLog"))->clear(); }

    // The grid's column of that header title, top to bottom.
    QStringList gridColumn(const QString &title)
    {
        QAbstractItemModel *model = grid().model();
        for (int column = 0; column < model->columnCount(); ++column) {
            if (model->headerData(column, Qt::Horizontal).toString() != title)
                continue;
            while (model->canFetchMore({}))
                model->fetchMore({});
            QStringList values;
            for (int row = 0; row < model->rowCount(); ++row)
                values << model->index(row, column).data().toString();
            return values;
        }
        return {QStringLiteral("<no column %1>").arg(title)};
    }

    ScriptedPrompts prompts;

private:
    std::unique_ptr<TFormQuillon> m_window;
};

// A separate link to the same database, for building fixtures and for changing the catalogue behind
// the window's back.
inline std::unique_ptr<dal::Connection> openSide(const QString &driverId, const dal::ParamList &params)
{
    auto c = std::make_unique<dal::Connection>();
    c->setDriverId(driverId);
    c->params() = params;
    c->setConnected(true);
    return c;
}

inline void execOn(dal::Connection &c, const QString &sql)
{
    dal::Query q;
    q.setConnection(&c);
    q.setSql({sql});
    q.execSQL();
}
