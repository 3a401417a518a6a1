#include "dal/backends/sqlite/sqlitelibrary.h"
#include "dal/backends/sqlite/sqlitebackend.h"

#include "dal/backends/sqlite/sqlitecatalog.h"
#include "dal/backends/sqlite/sqlitestatement.h"
#include "dal/backends/sqlite/sqlitetypes.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

// Why the sqlite3 library and not Qt's QSQLITE driver: values come out as the engine's own exact
// text straight into the row store (no QVariant per cell, which costs several times the text),
// sqlite3_step streams a result as slowly as the user scrolls, cancelling needs the handle anyway,
// the declared column types are at hand for sizes, and a text of several statements can be walked
// with the prepare tail (QSQLITE refuses it).
//
// Why cancel goes through a progress handler and not sqlite3_interrupt: an interrupt is
// connection-wide and stays armed until no statement of the connection is active, so with a second
// result still open (another data set half-fetched) it also aborted that result and every new
// statement after it. The handler stops only the statement that is stepping when the flag is set.

namespace dal::sqlite {

namespace {

QString pragmaKeyword(const ParamList &params, const QString &name, const QString &fallback, const QStringList &allowed)
{
    // Only known keywords reach the pragma text; anything else is refused, never spliced in.
    QString value = params.contains(name) ? params.value(name).trimmed() : fallback;
    for (const QString &keyword : allowed) {
        if (value.compare(keyword, Qt::CaseInsensitive) == 0)
            return keyword.toUpper();
    }
    throw DbError(DbError::Kind::Connection, QCoreApplication::translate("Quillon", "Valore non valido per %1: \"%2\" (ammessi: %3).")
                                                 .arg(name, value, allowed.join(QStringLiteral(", "))));
}

class SqliteBackend : public Backend
{
public:
    ~SqliteBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("SQLite"); }

    void open(const ConnectionSettings &settings) override
    {
        close();
        const QString path = settings.params.value(QStringLiteral("Database"));
        if (path.isEmpty())
            throw DbError(DbError::Kind::Connection,
                          QCoreApplication::translate("Quillon", "Indicare il file del database SQLite (parametro Database)."));
        const QString locking = pragmaKeyword(settings.params, QStringLiteral("LockingMode"), QStringLiteral("Normal"),
                                              {QStringLiteral("Normal"), QStringLiteral("Exclusive")});
        const QString synchronous =
            pragmaKeyword(settings.params, QStringLiteral("Synchronous"), QStringLiteral("Full"),
                          {QStringLiteral("Off"), QStringLiteral("Normal"), QStringLiteral("Full"), QStringLiteral("Extra")});

        // A read-only connection never creates a file: a mistyped name fails instead of leaving an
        // empty database behind.
        // No mutex on the handle: only the worker thread that holds the backend calls into it (a
        // cancel sets a flag of ours), and the library's lock around every column read was a
        // fifth of the time of a long fetch.
        const int flags = SQLITE_OPEN_READWRITE | (settings.tx.readOnly ? 0 : SQLITE_OPEN_CREATE) | SQLITE_OPEN_NOMUTEX;
        configureLibrary();
        sqlite3 *db = nullptr;
        const int rc = api().openV2(path.toUtf8().constData(), &db, flags, nullptr);
        const auto fail = [&](const QString &reason, int code) {
            api().closeV2(db);
            return DbError(DbError::Kind::Connection,
                           QCoreApplication::translate("Quillon", "Impossibile aprire il database SQLite \"%1\": %2").arg(path, reason),
                           QString::number(code));
        };
        if (rc != SQLITE_OK)
            throw fail(QString::fromUtf8(db ? api().errmsg(db) : api().errstr(rc)), rc);
        api().extendedResultCodes(db, 1);
        api().busyTimeout(db, 5000);
        m_cancel->store(false);
        api().progressHandler(db, ProgressSteps, stopWhenCancelled, m_cancel.get());

        const QByteArray setup = QStringLiteral("PRAGMA locking_mode = %1; PRAGMA synchronous = %2;")
                                     .arg(locking, synchronous)
                                     .toUtf8();
        // SQLite opens the file lazily: reading the schema is what tells a directory or a file that
        // is not a database from a usable one, at connect time rather than at the first statement.
        for (const char *sql : {setup.constData(), "SELECT count(*) FROM sqlite_schema"}) {
            const int code = api().exec(db, sql, nullptr, nullptr, nullptr);
            if (code != SQLITE_OK)
                throw fail(QString::fromUtf8(api().errmsg(db)), code);
        }
        m_db = db;
        m_maxStringSize = settings.format.maxStringSize;
        m_guarded = settings.tx.readOnly;
        m_guardUp = false;
        m_exempt = false;
        if (m_guarded) {
            api().setAuthorizer(m_db, authorize, this);
            try {
                raiseGuard();
            } catch (const DbError &) {
                close();
                throw;
            }
        }
    }

    void close() override
    {
        if (m_db) {
            api().closeV2(m_db);
            m_db = nullptr;
        }
    }

    bool isOpen() const override { return m_db != nullptr; }
    // A file has no link to lose.
    bool isAlive() override { return m_db != nullptr; }

    std::unique_ptr<Cursor> execute(const QString &sql) override
    {
        if (!std::exchange(m_exempt, false))
            ensureGuard();
        m_cancel->store(false);
        return runStatements(m_db, sql, m_maxStringSize, m_cancel);
    }

    // query_only is SQLite's own read-only switch for a connection: with it on, the engine refuses
    // every statement that would write to any attached file ("attempt to write a readonly
    // database"), whatever the text. The authorizer keeps the user's text from switching it off.
    void lowerReadOnlyGuard() override
    {
        if (!m_guarded)
            return;
        m_guardUp = false;
        m_exempt = true;
        exec("PRAGMA query_only = 0");
    }

    void raiseReadOnlyGuard() override
    {
        m_exempt = false;
        if (m_guarded)
            raiseGuard();
    }

    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override
    {
        ensureGuard();
        m_cancel->store(false);
        const QByteArray text = sql.toUtf8();
        Statement st(m_db, text.constData());
        for (int i = 0; i < values.size(); ++i) {
            const QVariant &value = values.at(i);
            const int index = i + 1;
            if (value.isNull()) {
                api().bindNull(st.get(), index);
                continue;
            }
            switch (value.typeId()) {
            case QMetaType::Bool:
                api().bindInt(st.get(), index, value.toBool() ? 1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Long:
            case QMetaType::Short:
                api().bindInt64(st.get(), index, value.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                api().bindDouble(st.get(), index, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray bytes = value.toByteArray();
                api().bindBlob(st.get(), index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                // SQLite keeps the text as given: the form its date functions and the other engines
                // use, and the one the data set shows for the row just written.
                const QDateTime dateTime = value.toDateTime();
                st.bindText(index, dateTime.toString(dateTime.time().msec() ? u"yyyy-MM-dd HH:mm:ss.zzz"
                                                                             : u"yyyy-MM-dd HH:mm:ss"));
                break;
            }
            case QMetaType::QTime: {
                const QTime time = value.toTime();
                st.bindText(index, time.toString(time.msec() ? u"HH:mm:ss.zzz" : u"HH:mm:ss"));
                break;
            }
            default:
                st.bindText(index, value.toString());
                break;
            }
        }
        while (st.step()) {
        }
        return api().changes64(m_db);
    }

    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        return sqlite::sameValueCondition(quotedColumn, field, original, values);
    }
    // 1 = 1.0 across storage classes, though one is shown "1" and the other "1.0".
    QString shownValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                                QList<QVariant> &values) const override
    {
        const QString same = sqlite::sameValueCondition(quotedColumn, field, original, values);
        if (field.kind != FieldKind::Float || original.typeId() != QMetaType::QString)
            return same;
        values.append(values.last());  // the value as bound above: an integer, a double or a text
        return QStringLiteral("(%1 AND typeof(%2) = typeof(?))").arg(same, quotedColumn);
    }
    // Text under the binary collation, a REAL as the very double read, a blob byte for byte.
    bool sameValueIsExact(const FieldInfo &) const override { return true; }
    QString oneRowOf(const QString &table, const QString &condition) const override
    {
        return sqlite::oneRowOf(table, condition);
    }

    bool canCancel() const override { return true; }
    void cancel() override { m_cancel->store(true); }

    std::unique_ptr<Cursor> tables() override
    {
        ensureGuard();
        m_cancel->store(false);
        return tableList(m_db);
    }

    std::unique_ptr<Cursor> fields(const QString &tableName) override
    {
        ensureGuard();
        m_cancel->store(false);
        return fieldList(m_db, tableName, m_maxStringSize);
    }

    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(u'"', u'"'); }

    void beginTransaction(bool readOnly) override
    {
        // Inside a transaction the user began with Exec, a savepoint nests where BEGIN would fail.
        ensureGuard();
        m_savepoint = api().getAutocommit(m_db) == 0;
        exec(m_savepoint ? "SAVEPOINT quillon_write" : "BEGIN");
        // A guarded connection is read-only already, and must stay so when the transaction ends.
        m_readOnlyTx = readOnly && !m_guarded;
        if (readOnly) {
            try {
                exec("PRAGMA query_only = 1");
            } catch (const DbError &) {
                rollback();
                throw;
            }
        }
    }

    void commit() override
    {
        exec(m_savepoint ? "RELEASE quillon_write" : "COMMIT");
        endReadOnly();
    }

    void rollback() override
    {
        const bool savepoint = m_savepoint;
        endReadOnly();
        if (savepoint)
            exec("ROLLBACK TO quillon_write; RELEASE quillon_write");
        else if (api().getAutocommit(m_db) == 0)
            exec("ROLLBACK");
    }

private:
    static int authorize(void *self, int action, const char *name, const char *value, const char *, const char *)
    {
        const auto *backend = static_cast<const SqliteBackend *>(self);
        if (!backend->m_guarded || backend->m_exempt || backend->m_settingGuard)
            return SQLITE_OK;
        if (action == SQLITE_PRAGMA && value && name && api().stricmp(name, "query_only") == 0)
            return SQLITE_DENY;
        // Attaching a file that is not there would create it, empty, even with query_only on.
        if (action == SQLITE_ATTACH && name && *name && qstrcmp(name, ":memory:") != 0
            && !QFileInfo::exists(QString::fromUtf8(name))) {
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    }

    void ensureGuard()
    {
        m_exempt = false;
        if (m_guarded && !m_guardUp)
            raiseGuard();
    }

    void raiseGuard()
    {
        m_settingGuard = true;
        const int rc = api().exec(m_db, "PRAGMA query_only = 1", nullptr, nullptr, nullptr);
        m_settingGuard = false;
        if (rc != SQLITE_OK)
            throw sqliteError(m_db, rc);
        m_guardUp = true;
    }

    void exec(const char *sql)
    {
        m_cancel->store(false);
        const int rc = api().exec(m_db, sql, nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            throw sqliteError(m_db, rc);
    }

    void endReadOnly()
    {
        if (m_readOnlyTx) {
            m_readOnlyTx = false;
            api().exec(m_db, "PRAGMA query_only = 0", nullptr, nullptr, nullptr);
        }
    }

    sqlite3 *m_db = nullptr;
    CancelFlag m_cancel = std::make_shared<std::atomic<bool>>(false);
    int m_maxStringSize = 8192;
    bool m_savepoint = false;
    bool m_readOnlyTx = false;
    bool m_guarded = false;       // opened with Read only
    bool m_guardUp = false;       // query_only is known to be on
    bool m_exempt = false;        // Exec's next statement runs with the guard down
    bool m_settingGuard = false;  // the layer itself is switching query_only
};

} // namespace

} // namespace dal::sqlite

namespace dal {

std::unique_ptr<Backend> createSqliteBackend()
{
    return std::make_unique<sqlite::SqliteBackend>();
}

} // namespace dal
