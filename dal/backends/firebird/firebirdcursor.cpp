/*
 * Hands rows out in batches, either from an open engine cursor or from one stored row, and settles
 * an owned transaction when the reading ends. Reaching the end commits, an error rolls back, and
 * destroying the cursor early commits through finish(). A transaction it does not own is only
 * released, never committed or rolled back.
 */
#include "dal/backends/firebird/firebirdcursor.h"

namespace dal::firebird {

FirebirdCursor::FirebirdCursor(std::unique_ptr<Statement> statement, std::shared_ptr<Transaction> transaction,
                               bool ownsTransaction, FieldList fields, qint64 rowsAffected)
    : m_statement(std::move(statement)),
      m_transaction(std::move(transaction)),
      m_ownsTransaction(ownsTransaction),
      m_fields(std::move(fields)),
      m_rowsAffected(rowsAffected)
{
}

FirebirdCursor::FirebirdCursor(FieldList fields, qint64 rowsAffected, std::optional<RowStore> row)
    : m_fields(std::move(fields)), m_rowsAffected(rowsAffected), m_row(std::move(row))
{
}

FirebirdCursor::~FirebirdCursor() { finish(); }

int FirebirdCursor::fetch(RowStore &store, int maxRows)
{
    // A stored row goes out on the first call whatever maxRows says; the next call finds no
    // statement and returns 0.
    if (m_row) {
        const int rows = int(m_row->rowCount());
        store.append(std::move(*m_row));
        m_row.reset();
        return rows;
    }
    if (!m_statement)
        return 0;
    const CancelLine::Call call(m_statement->cancelLine());
    int fetched = 0;
    while (m_statement && fetched < maxRows) {
        try {
            if (!m_statement->fetch()) {
                // The statement goes before the commit, and clearing it makes later calls return 0
                // and finish() do nothing. If the commit throws, the handler below still has the
                // transaction to roll back.
                m_statement.reset();
                if (m_ownsTransaction)
                    m_transaction->commit();
                m_transaction.reset();
                break;
            }
            m_statement->appendRow(store, *m_transaction);
        } catch (const DbError &) {
            // A failed or cancelled select leaves nothing worth committing.
            if (m_ownsTransaction)
                m_transaction->rollback();
            m_statement.reset();
            m_transaction.reset();
            throw;
        }
        ++fetched;
    }
    return fetched;
}

void FirebirdCursor::finish() noexcept
{
    if (!m_statement)
        return;
    m_statement->closeCursor();
    m_statement.reset();
    if (m_ownsTransaction && m_transaction) {
        try {
            m_transaction->commit();
        } catch (const DbError &) {
            m_transaction->rollback();
        }
    }
    m_transaction.reset();
}

} // namespace dal::firebird
