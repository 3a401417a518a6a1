#pragma once

#include "logic/connectionprofile.h"

#include <QString>

namespace app {

// What a file named on the command line turned out to be: a kind the window can open, or the one
// log line that says why not.
struct DatabaseFileCheck
{
    bool recognised = false;
    logic::ConnectionKind kind = logic::ConnectionKind::SQLite;  // one of the kinds kept in a file
    QString absolutePath;
    QString problem;  // the log line when not recognised, already in the user's language
};

// Recognises a database file by its first bytes, never by reading the whole file, so a huge or
// endless file costs no more than a small one; a file that is not a regular file is never opened,
// as opening a FIFO would wait for a writer. An empty file with a SQLite name (.sdb, .sqlite,
// .sqlite3, .db, .db3) counts as an empty SQLite database, as the program makes such files itself.
DatabaseFileCheck checkDatabaseFile(const QString &path);

} // namespace app
