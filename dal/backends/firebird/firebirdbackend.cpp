#include "dal/backends/firebird/firebirdbackend.h"

#include <QCoreApplication>

#include "dal/backends/connectionfields.h"

#include "dal/backends/firebird/firebirdlibrary.h"
#include "dal/backends/firebird/firebirdcatalog.h"
#include "dal/backends/firebird/firebirdcursor.h"
#include "dal/backends/firebird/firebirdstatement.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <chrono>
#include <mutex>
#include <thread>
#include <utility>

#include <unistd.h>

// Why the client library directly and not Qt's QIBASE driver: QIBASE caches every row unless the
// query is forward-only, pads CHAR(n) to 4n characters under UTF8, hands text blobs over as bytes,
// turns decimals into doubles unless asked otherwise, reports text sizes in bytes and offers no
// cancel. Each of those needs the native handles anyway, and the classic client interface gives
// streaming fetches, exact scaled integers and the attachment handle for fb_cancel_operation in a
// few hundred lines.
namespace dal {

namespace {

using firebird::Attachment;
using firebird::CancelLine;
using firebird::FirebirdCursor;
using firebird::Statement;
using firebird::Transaction;

// The longest VARCHAR in UTF8, four bytes a character, within Firebird's 32,765 bytes.
constexpr int MaxUtf8VarcharLength = 8191;

// Whether a text column's characters can be compared exactly, by a cast to UTF8 (see
// sameValueCondition); a longer one is compared by its collation's '=' only.
bool charactersComparable(const FieldInfo &field)
{
    return field.size > 0 && field.size <= MaxUtf8VarcharLength;
}

// The embedded engine keeps its lock table in FIREBIRD_LOCK (default /tmp/firebird, which belongs to
// the firebird group). Without a writable folder no file opens embedded, so an unset variable gets a
// private folder of the user. Every process that opens the same file embedded must use the same lock
// folder: processes with different folders do not see each other's locks and would corrupt a file
// they share.
void ensureLockFolder()
{
    static std::once_flag once;
    std::call_once(once, [] {
        if (!qEnvironmentVariableIsEmpty("FIREBIRD_LOCK"))
            return;
        QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (base.isEmpty())
            base = QDir::tempPath() + QStringLiteral("/quillon-%1").arg(::getuid());
        const QString folder = base + QStringLiteral("/firebird-lock");
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("FIREBIRD_LOCK", QFile::encodeName(folder));
    });
}

// A parameter block item holds at most 255 bytes; a longer value would be cut.
void appendDpbString(QByteArray &dpb, char item, const QByteArray &value, const QString &param)
{
    if (value.size() > 255)
        throw DbError(DbError::Kind::Connection,
                      QCoreApplication::translate("Quillon", "Il campo %1 supera i 255 byte che il client Firebird può trasmettere.")
                          .arg(fieldLabel(param)));
    dpb.append(item);
    dpb.append(char(value.size()));
    dpb.append(value);
}

class FirebirdBackend final : public Backend
{
public:
    ~FirebirdBackend() override { close(); }

    QString driverId() const override { return QStringLiteral("IB"); }

    void open(const ConnectionSettings &settings) override
    {
        close();
        m_format = settings.format;
        m_guarded = settings.tx.readOnly;
        m_exempt = false;
        ensureLockFolder();

        const QByteArray database = settings.params.value(QStringLiteral("Database")).toUtf8();
        QByteArray dpb;
        dpb.append(char(isc_dpb_version1));
        // The name is UTF-8 whatever the process locale, so non-ASCII paths open as typed.
        dpb.append(char(isc_dpb_utf8_filename));
        dpb.append(char(0));
        appendDpbString(dpb, isc_dpb_lc_ctype, QByteArrayLiteral("UTF8"), QStringLiteral("lc_ctype"));
        const QByteArray user = settings.params.value(QStringLiteral("User_Name")).toUtf8();
        const QByteArray password = settings.params.value(QStringLiteral("Password")).toUtf8();
        if (!user.isEmpty())
            appendDpbString(dpb, isc_dpb_user_name, user, QStringLiteral("User_Name"));
        if (!password.isEmpty())
            appendDpbString(dpb, isc_dpb_password, password, QStringLiteral("Password"));
        if (settings.loginTimeoutSeconds > 0) {
            const qint32 seconds = settings.loginTimeoutSeconds;
            dpb.append(char(isc_dpb_connect_timeout));
            dpb.append(char(4));
            for (int shift = 0; shift < 32; shift += 8)
                dpb.append(char((seconds >> shift) & 0xff));
        }

        ISC_STATUS_ARRAY status;
        isc_db_handle db = 0;
        firebird::api().attachDatabase(status, 0, database.constData(), &db, short(dpb.size()), dpb.constData());
        firebird::check(status, DbError::Kind::Connection);
        m_attachment = std::make_shared<Attachment>();
        m_attachment->db = db;
        m_attachment->line = m_line;
        m_line->attach(db);
    }

    void close() override
    {
        if (!m_attachment)
            return;
        m_attachment->line->detach();
        m_explicit.reset();
        // Cursors still held elsewhere keep their transactions; the attachment cannot go with them open.
        const auto live = m_attachment->transactions;
        for (Transaction *transaction : live)
            transaction->rollback();
        ISC_STATUS_ARRAY status;
        firebird::api().detachDatabase(status, &m_attachment->db);
        m_attachment->db = 0;
        m_attachment.reset();
    }

    bool isOpen() const override { return m_attachment && m_attachment->db; }

    bool isAlive() override
    {
        if (!isOpen())
            return false;
        // The client asks the engine (over the wire for a server), so a killed attachment shows here.
        const char items[] = {isc_info_attachment_id, isc_info_end};
        char reply[32];
        ISC_STATUS_ARRAY status;
        firebird::api().databaseInfo(status, &m_attachment->db, short(sizeof items), items, short(sizeof reply), reply);
        return !firebird::failed(status);
    }

    // Autocommit unless the layer (or the user's SET TRANSACTION) started a transaction: each
    // statement runs in a transaction of its own that commits when a command has run or when a
    // select's rows are all read (or its cursor is dropped), and rolls back on an error.
    // Read only: every statement but Exec's runs in a read-only transaction of its own (isc_tpb_read),
    // even while the user has a transaction open, and the engine refuses any change it would make,
    // autonomous transactions and EXECUTE BLOCK included; SET TRANSACTION, which would start a
    // writable one, is refused.
    std::unique_ptr<Cursor> execute(const QString &sql) override
    {
        requireOpen();
        const CancelLine::Call call(m_attachment->line);
        const bool guarded = m_guarded && !std::exchange(m_exempt, false);
        const bool autoCommit = guarded || !inTransaction();
        std::shared_ptr<Transaction> transaction =
            autoCommit ? std::make_shared<Transaction>(m_attachment, guarded) : m_explicit;
        auto statement = std::make_unique<Statement>(m_attachment);
        statement->prepare(*transaction, sql);

        switch (statement->type()) {
        case isc_info_sql_stmt_start_trans:
            if (guarded)
                throw DbError(DbError::Kind::ReadOnly,
                              QCoreApplication::translate("Quillon", "Read only: SET TRANSACTION aprirebbe una transazione scrivibile. Nulla è "
                                             "stato eseguito; per scrivere usa Exec."));
            startUserTransaction(sql);
            return std::make_unique<FirebirdCursor>(FieldList{}, 0);
        case isc_info_sql_stmt_commit:
        case isc_info_sql_stmt_rollback:
            statement->execute(*transaction);
            // COMMIT/ROLLBACK end the transaction they run in; the RETAIN forms keep it going.
            transaction->refresh();
            if (!autoCommit && !m_explicit->isActive())
                m_explicit.reset();
            return std::make_unique<FirebirdCursor>(FieldList{}, 0);
        default:
            break;
        }

        FieldList fields = statement->fields(m_format);
        firebird::applyDeclaredSizes(m_attachment, *statement, fields, m_format);
        statement->execute(*transaction);
        if (statement->isCursor())
            return std::make_unique<FirebirdCursor>(std::move(statement), std::move(transaction), autoCommit, fields, -1);

        const qint64 affected = statement->rowsAffected();
        std::optional<RowStore> row;
        if (statement->returnsRows()) {
            row.emplace();
            row->reset(fields, m_format);
            statement->appendRow(*row, *transaction);
        }
        if (autoCommit)
            transaction->commit();
        return std::make_unique<FirebirdCursor>(fields, affected, std::move(row));
    }

    void lowerReadOnlyGuard() override { m_exempt = m_guarded; }
    void raiseReadOnlyGuard() override { m_exempt = false; }

    qint64 executeBound(const QString &sql, const QList<QVariant> &values) override
    {
        requireOpen();
        const CancelLine::Call call(m_attachment->line);
        m_exempt = false;
        const bool autoCommit = !inTransaction();
        std::shared_ptr<Transaction> transaction =
            autoCommit ? std::make_shared<Transaction>(m_attachment, m_guarded) : m_explicit;
        Statement statement(m_attachment);
        statement.prepare(*transaction, sql);
        statement.bind(values, *transaction);
        statement.execute(*transaction);
        statement.closeCursor();
        const qint64 affected = statement.rowsAffected();
        if (autoCommit)
            transaction->commit();
        return affected;
    }

    QString sameValueCondition(const QString &quotedColumn, const FieldInfo &field, const QVariant &original,
                               QList<QVariant> &values) const override
    {
        // Under a case- or accent-blind collation (UNICODE_CI, FR_FR_CI_AI) '=' finds 'ABC' for
        // 'abc' and misses another user's change of case: the characters are compared too, cast
        // to UTF8, whose own collation is binary, from whatever set the column is in. The
        // collation's '=' comes first, so an index on the column still finds the row.
        // Firebird's '=' also ignores trailing blanks, so 'abc' would find 'abc  ': the length in
        // characters tells them apart. A CHAR's blanks are its padding, and '=' is right for it.
        if (field.kind == FieldKind::Text && original.typeId() == QMetaType::QString) {
            QString condition = QStringLiteral("%1 = ?").arg(quotedColumn);
            values << original;
            if (charactersComparable(field)) {
                condition += QStringLiteral(" AND CAST(%1 AS VARCHAR(%2) CHARACTER SET UTF8) = CAST(? AS VARCHAR(%2) CHARACTER SET UTF8)")
                                 .arg(quotedColumn)
                                 .arg(field.size);
                values << original;
            }
            if (!field.padded) {
                condition += QStringLiteral(" AND CHAR_LENGTH(%1) = ?").arg(quotedColumn);
                values << QVariant(qlonglong(original.toString().toUcs4().size()));
            }
            return QLatin1Char('(') + condition + QLatin1Char(')');
        }
        // A blob is read as hexadecimal: compared as the bytes it stands for.
        if (field.kind == FieldKind::Binary && original.typeId() == QMetaType::QString) {
            values << QVariant(QByteArray::fromHex(original.toString().toLatin1()));
            return quotedColumn + QStringLiteral(" = ?");
        }
        return Backend::sameValueCondition(quotedColumn, field, original, values);
    }
    bool sameValueIsExact(const FieldInfo &field) const override
    {
        return field.kind != FieldKind::Other && (field.kind != FieldKind::Text || charactersComparable(field));
    }
    QString oneRowOf(const QString &table, const QString &condition) const override
    {
        return QStringLiteral("RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM %1 WHERE %2)").arg(table, condition);
    }

    bool canCancel() const override { return isOpen(); }

    void cancel() override
    {
        // Raises "operation was cancelled" in whatever request the attachment is running, embedded
        // or remote. A server that has not ended the request within two seconds is not answering
        // at all: the client side of the link is then closed, so the worker's wait ends now and the
        // connection counts as lost; the server drops the request when it sees the link gone.
        if (!m_line)
            return;
        const quint64 call = m_line->raise();
        if (!call)
            return;
        std::thread([line = m_line, call] {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            line->abortIfStillWaiting(call);
        }).detach();
    }

    std::unique_ptr<Cursor> tables() override
    {
        requireOpen();
        const CancelLine::Call call(m_attachment->line);
        return firebird::tableList(m_attachment);
    }

    std::unique_ptr<Cursor> fields(const QString &tableName) override
    {
        requireOpen();
        const CancelLine::Call call(m_attachment->line);
        return firebird::fieldList(m_attachment, tableName, m_format);
    }

    IdentifierQuoter identifierQuoter() const override { return delimitedQuoter(u'"', u'"'); }

    void beginTransaction(bool readOnly) override
    {
        requireOpen();
        if (inTransaction())
            throw DbError(DbError::Kind::Usage, QStringLiteral("A transaction is already active."));
        m_explicit = std::make_shared<Transaction>(m_attachment, readOnly);
    }

    void commit() override
    {
        requireOpen();
        if (!inTransaction())
            throw DbError(DbError::Kind::Usage, QStringLiteral("No transaction is active."));
        const CancelLine::Call call(m_attachment->line);
        const auto transaction = std::move(m_explicit);
        transaction->commit();
    }

    void rollback() override
    {
        if (!m_explicit)
            return;
        const auto transaction = std::move(m_explicit);
        transaction->rollback();
    }

private:
    void requireOpen() const
    {
        if (!isOpen())
            throw DbError(DbError::Kind::Connection, QStringLiteral("The connection is not open."));
    }

    bool inTransaction() const { return m_explicit && m_explicit->isActive(); }
    bool m_guarded = false;  // opened with Read only
    bool m_exempt = false;   // Exec's next statement runs in a writable transaction

    void startUserTransaction(const QString &sql)
    {
        if (inTransaction())
            throw DbError(DbError::Kind::Usage, QStringLiteral("A transaction is already active."));
        // The engine starts the transaction itself with the options the user wrote.
        const QByteArray text = sql.toUtf8();
        isc_tr_handle handle = 0;
        ISC_STATUS_ARRAY status;
        firebird::api().dsqlExecuteImmediate(status, &m_attachment->db, &handle, 0, text.constData(), SQL_DIALECT_V6, nullptr);
        firebird::check(status);
        m_explicit = std::make_shared<Transaction>(m_attachment, handle);
    }

    std::shared_ptr<Attachment> m_attachment;
    std::shared_ptr<Transaction> m_explicit;
    FormatOptions m_format;
    // The one member the UI thread reads (cancel), made once; the worker attaches and detaches it.
    const std::shared_ptr<CancelLine> m_line = std::make_shared<CancelLine>();
};

} // namespace

std::unique_ptr<Backend> createFirebirdBackend() { return std::make_unique<FirebirdBackend>(); }

} // namespace dal
