/*
 * Lists data source names by walking the driver manager's enumeration twice on one temporary ODBC
 * environment. Each pass is sorted before the two are joined, so user and system names never
 * interleave.
 */
#include "dal/odbcdatasources.h"

#include "dal/backends/odbc/odbclibrary.h"
#include "dal/backends/odbc/odbctypes.h"

#include <QCollator>

#include <algorithm>

namespace dal {

namespace {

QStringList namesFrom(SQLHENV env, SQLUSMALLINT first)
{
    QStringList names;
    SQLUSMALLINT direction = first;
    for (;;) {
        SQLWCHAR name[SQL_MAX_DSN_LENGTH * 4 + 1] = {};
        SQLWCHAR description[512] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN rc = odbc::api().dataSourcesW(env, direction, name, SQLSMALLINT(std::size(name)), &nameLength,
                                             description, SQLSMALLINT(std::size(description)), &descriptionLength);
        // The end of the list and an error both stop the walk; names gathered so far are kept.
        if (!SQL_SUCCEEDED(rc))
            break;
        // The reported length can exceed the buffer when a name is truncated, so it is clamped to
        // what fits before the terminator.
        names.append(odbc::fromWide(name, qBound(qsizetype(0), qsizetype(nameLength), qsizetype(std::size(name)) - 1)));
        direction = SQL_FETCH_NEXT;
    }
    QCollator collator;  // the user's locale
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    return names;
}

} // namespace

QStringList listOdbcDataSources()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!SQL_SUCCEEDED(odbc::api().allocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        return {};
    // ODBC requires the version to be set before the environment is used further.
    odbc::api().setEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    QStringList names = namesFrom(env, SQL_FETCH_FIRST_USER);
    names += namesFrom(env, SQL_FETCH_FIRST_SYSTEM);
    odbc::api().freeHandle(SQL_HANDLE_ENV, env);
    return names;
}

} // namespace dal
