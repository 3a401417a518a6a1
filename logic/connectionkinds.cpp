/*
 * Holds the constant tables behind the connection tabs and the lookups over them. Each row of tabs
 * ties a kind to its input fields, its driver parameters, its dialect and what of it is stored.
 * Fields and parameters meet through pointers to members of ConnectionFields: a field names the
 * member its text goes to, a parameter the member its value is read from, so connectionProfile
 * needs no code per kind. The spans in the rows point into the arrays above them, which live as
 * long as the program.
 */
#include "logic/connectionkinds.h"

#include <QCoreApplication>

#include <algorithm>

namespace logic {

namespace {

// Shared by the field tables below, so a change here resizes that field on each tab that has it.
// The file-based kinds use fileNameWidth for their database, not databaseWidth.
constexpr int serverWidth = 180;
constexpr int portWidth = 60;
constexpr int databaseWidth = 160;
constexpr int userWidth = 120;
constexpr int passwordWidth = 120;
constexpr int dataSourceWidth = 220;
constexpr int fileNameWidth = 420;

using ui::SqlDialect;

// "Server", "Database" and "Password" read the same in every language the window speaks, so they
// are not in the catalogue.
const char *const server = "Server";
const char *const database = "Database";
const char *const password = "Password";
// QT_TRANSLATE_NOOP only marks the text for extraction under the context "Quillon". The constant
// still holds the Italian source, so whoever shows it must translate it with that same context.
const char *const user = QT_TRANSLATE_NOOP("Quillon", "Utente");
const char *const port = QT_TRANSLATE_NOOP("Quillon", "Porta");
const char *const fileName = QT_TRANSLATE_NOOP("Quillon", "Database (nome del file)");

// Passwords are never stored; nor is the Interbase/Firebird user, which comes back empty on every start.
const ConnectionField odbcFields[] = {
    {"edtODBCNome", QT_TRANSLATE_NOOP("Quillon", "Origine dati"), FieldEditor::DataSourceList, dataSourceWidth,
     &ConnectionFields::dataSource, true},
    {"edtODBCUser", user, FieldEditor::Text, userWidth, &ConnectionFields::user, true},
    {"edtODBCPassword", password, FieldEditor::Password, passwordWidth, &ConnectionFields::password, false},
};
// 5432 is PostgreSQL's standard port. The password entry must keep stored at false, since that
// flag is all connectionStoredKeys tests.
const ConnectionField pgFields[] = {
    {"edtPGServer", server, FieldEditor::Text, serverWidth, &ConnectionFields::server, true},
    {"edtPGPort", port, FieldEditor::Text, portWidth, &ConnectionFields::port, true, "5432"},
    {"edtPGDatabase", database, FieldEditor::Text, databaseWidth, &ConnectionFields::database, true},
    {"edtPGUser", user, FieldEditor::Text, userWidth, &ConnectionFields::user, true},
    {"edtPGPassword", password, FieldEditor::Password, passwordWidth, &ConnectionFields::password, false},
};
const ConnectionField mySqlFields[] = {
    {"edtMySQLServer", server, FieldEditor::Text, serverWidth, &ConnectionFields::server, true},
    {"edtMySQLPort", port, FieldEditor::Text, portWidth, &ConnectionFields::port, true, "3306"},
    {"edtMySQLDatabase", database, FieldEditor::Text, databaseWidth, &ConnectionFields::database, true},
    {"edtMySQLUser", user, FieldEditor::Text, userWidth, &ConnectionFields::user, true},
    {"edtMySQLPassword", password, FieldEditor::Password, passwordWidth, &ConnectionFields::password, false},
};
const ConnectionField msSqlFields[] = {
    {"edtMSSQLServer", server, FieldEditor::Text, serverWidth, &ConnectionFields::server, true},
    {"edtMSSQLdatabase", database, FieldEditor::Text, databaseWidth, &ConnectionFields::database, true},
    {"edtMSSQLUser", user, FieldEditor::Text, userWidth, &ConnectionFields::user, true},
    {"edtMSSQLPassword", password, FieldEditor::Password, passwordWidth, &ConnectionFields::password, false},
};
// The file name goes into the database member, so sqliteParameters sends it as Database, just as a
// server kind sends its database name.
const ConnectionField sqliteFields[] = {
    {"edtSQLiteName", fileName, FieldEditor::File, fileNameWidth, &ConnectionFields::database, true, "",
     "SDB files (*.sdb);;All files (*.*)"},
};
const ConnectionField accessFields[] = {
    {"edtMSAccessFileName", fileName, FieldEditor::File, fileNameWidth, &ConnectionFields::database, true, "",
     "MDB files (*.mdb);;All files (*.*)"},
};
// Neither the user, the password nor the Read only box is stored, so this kind adds a single key,
// edtInterbaseFileName.Text.
const ConnectionField interbaseFields[] = {
    {"edtInterbaseFileName", fileName, FieldEditor::File, fileNameWidth, &ConnectionFields::database, true, "",
     "FDB files (*.fdb);;All files (*.*)"},
    {"edtInterbaseUser", user, FieldEditor::Text, userWidth, &ConnectionFields::user, false},
    {"edtInterbasePassword", password, FieldEditor::Password, passwordWidth, &ConnectionFields::password, false},
};

// Entries go out in the order written here, which need not follow the fields on the tab.
const ConnectionParameter odbcParameters[] = {
    {"DataSource", &ConnectionFields::dataSource}, {"User_Name", &ConnectionFields::user},
    {"Password", &ConnectionFields::password}};
// Shared by PostgreSQL and MySQL. Port comes last here although the tab shows it second: member
// pointers, not positions, link the two.
const ConnectionParameter serverParameters[] = {
    {"Server", &ConnectionFields::server}, {"Database", &ConnectionFields::database},
    {"User_Name", &ConnectionFields::user}, {"Password", &ConnectionFields::password}, {"Port", &ConnectionFields::port}};
const ConnectionParameter msSqlParameters[] = {
    {"Server", &ConnectionFields::server}, {"Database", &ConnectionFields::database},
    {"User_Name", &ConnectionFields::user}, {"Password", &ConnectionFields::password}};
// The library's normal locking and full synchronous writing, whatever its build defaults.
const ConnectionParameter sqliteParameters[] = {
    {"Database", &ConnectionFields::database}, {"LockingMode", nullptr, "Normal"}, {"Synchronous", nullptr, "Full"}};
const ConnectionParameter accessParameters[] = {{"Database", &ConnectionFields::database}};
const ConnectionParameter interbaseParameters[] = {
    {"Database", &ConnectionFields::database}, {"User_Name", &ConnectionFields::user},
    {"Password", &ConnectionFields::password}};

// The Read only boxes of MySQL, MS Access and Interbase/Firebird are back at their design value
// (checked) on every start.
const ConnectionTab tabs[] = {
    {ConnectionKind::ODBC, "TabSheetODBC", "ODBC", "   ODBC   ", 0, odbcFields, "edtODBCReadOnly", true,
     "ODBC", odbcParameters, SqlDialect::sqlStandard, true},
    {ConnectionKind::PostgreSQL, "TabSheetPG", "PG", "   PostgreSQL   ", 1, pgFields, "edtPGReadOnly", true,
     "PG", serverParameters, SqlDialect::sqlPostgres, true},
    {ConnectionKind::MySQL, "TabSheetMySQL", "MySQL", "   MySQL   ", 2, mySqlFields, "edtMySQLReadOnly", false,
     "MySQL", serverParameters, SqlDialect::sqlMySQL, true},
    {ConnectionKind::MSSQL, "TabSheetMSSQL", "MSSQL", "   MS-SQL   ", 4, msSqlFields, "edtMSSQLReadOnly", true,
     "MSSQL", msSqlParameters, SqlDialect::sqlMSSQL2K, true},
    {ConnectionKind::SQLite, "TabSheetSQLite", "SQLite", "   SQLite   ", 3, sqliteFields, "edtSQLiteReadOnly", true,
     "SQLite", sqliteParameters, SqlDialect::sqlStandard, true},
    {ConnectionKind::MSAccess, "TabSheetMSAccess", "MSAccess", "   MS Access   ", 5, accessFields,
     "edtMSAccessReadOnly", false, "MSAcc", accessParameters, SqlDialect::sqlStandard, true},
    {ConnectionKind::Interbase, "TabSheetInterbase", "Interbase", "  Interbase/Firebird  ", 6, interbaseFields,
     "edtInterbaseReadOnly", false, "IB", interbaseParameters, SqlDialect::sqlInterbase6, false},
};

} // namespace

std::span<const ConnectionTab> connectionTabs()
{
    // A view of the static table, so callers may keep it.
    return tabs;
}

const ConnectionTab &connectionTab(ConnectionKind kind)
{
    // The enum value can't serve as an index: SQLite is 3 and MSSQL 4 in the enum, while the table
    // has MSSQL at 3 and SQLite at 4.
    const auto it = std::find_if(std::begin(tabs), std::end(tabs),
                                 [kind](const ConnectionTab &tab) { return tab.kind == kind; });
    // qFatal ends the program, so the end iterator is not dereferenced below. A new ConnectionKind
    // needs a row in tabs before its first lookup.
    if (it == std::end(tabs))
        qFatal("connection kind %d has no tab", int(kind));
    return *it;
}

QStringList connectionStoredKeys()
{
    QStringList keys;
    for (const ConnectionTab &tab : tabs) {
        // PostgreSQL gives edtPGServer.Text, edtPGPort.Text, edtPGDatabase.Text and
        // edtPGUser.Text, then edtPGReadOnly.Checked. Renaming a field changes the key its value
        // is stored under.
        for (const ConnectionField &field : tab.fields) {
            if (field.stored)
                keys << QString::fromLatin1(field.name) + QStringLiteral(".Text");
        }
        if (tab.readOnlyStored)
            keys << QString::fromLatin1(tab.readOnlyBox) + QStringLiteral(".Checked");
    }
    return keys;
}

} // namespace logic
