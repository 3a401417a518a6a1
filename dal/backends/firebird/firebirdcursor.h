#pragma once

#include "dal/backend.h"
#include "dal/backends/firebird/firebirdstatement.h"

#include <optional>

namespace dal::firebird {

// A statement's outcome. A select streams from its open engine cursor, one packet per fetch(); under
// autocommit the cursor owns the statement's transaction and commits it once the rows are read or
// the cursor is dropped. A command's cursor carries only its count (and the one row of a procedure
// call or RETURNING clause, read before the commit).
class FirebirdCursor final : public Cursor
{
public:
    FirebirdCursor(std::unique_ptr<Statement> statement, std::shared_ptr<Transaction> transaction, bool ownsTransaction,
                   FieldList fields, qint64 rowsAffected);
    // A command that has already finished, optionally with its one row.
    FirebirdCursor(FieldList fields, qint64 rowsAffected, std::optional<RowStore> row = std::nullopt);
    ~FirebirdCursor() override;

    FieldList fields() const override { return m_fields; }
    qint64 rowsAffected() const override { return m_rowsAffected; }
    int fetch(RowStore &store, int maxRows) override;

private:
    void finish() noexcept;

    std::unique_ptr<Statement> m_statement;
    std::shared_ptr<Transaction> m_transaction;
    bool m_ownsTransaction = false;
    FieldList m_fields;
    qint64 m_rowsAffected = -1;
    std::optional<RowStore> m_row;
};

} // namespace dal::firebird
