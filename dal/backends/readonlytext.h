#pragma once

#include <QByteArray>
#include <QString>

namespace dal {

// Read only: the user's text runs inside the engine's own read-only mode, and these say which texts
// could get out of it and so are refused before anything is sent. Each returns the message for the
// user, empty when the text may run. An unreadable text (a quote never closed) is refused too.

// PostgreSQL, run inside a read-only transaction block: a statement that ends the block (COMMIT,
// END, ROLLBACK, ABORT, RELEASE, PREPARE TRANSACTION) would let the ones after it write.
QString postgresReadOnlyRefusal(const QByteArray &sql);

// MariaDB, run inside a read-only transaction: only statements that read and SET of variables;
// nothing that ends the transaction (COMMIT, START, every statement with an implicit commit), turns
// the session's read-only mode off (SET ... TRANSACTION, tx_read_only, SET STATEMENT, autocommit),
// runs statements the text does not show (CALL, PREPARE, EXECUTE) or writes a file on the server
// (INTO OUTFILE, INTO DUMPFILE).
QString mariaDbReadOnlyRefusal(const QByteArray &sql);

// SQLite through ODBC, where no authorizer can keep the text from switching query_only off.
QString sqliteReadOnlyRefusal(const QByteArray &sql);

// SQL Server, which has no read-only transaction: one query (SELECT or WITH) and none of the words
// that write, run other code (EXEC), open a transaction, reach another server (OPENROWSET,
// OPENQUERY) or move a sequence (NEXT VALUE FOR). A word of a name may be refused with them; the
// name in [brackets] passes.
QString sqlServerReadOnlyRefusal(const QByteArray &sql);

// An engine behind ODBC that the layer does not know, whose read-only mode is only the driver's
// access mode, which a driver may ignore: one query (SELECT or WITH) holding none of the words
// that write, run other code, end a transaction or change a setting, whichever way the engine
// reads quotes and comments. A word of a name may be refused with them.
QString unknownEngineReadOnlyRefusal(const QByteArray &sql);

// The refusal of Open while a transaction the user began with Exec is still open, on a kind where
// a read-only transaction cannot be started inside it.
QString readOnlyOpenTransactionText();

} // namespace dal
