/*
 * Turns image indexes into icons from the built-in SVG resources: an index picks a file name, the
 * name becomes a resource path, and iconAt registers the resources before wrapping that path in a
 * deferred icon. An index out of range gives an empty path and so a null icon.
 */
#include "ui/imagelists.h"

#include "ui/deferredicon.h"

#include <array>

// Q_INIT_RESOURCE must be used outside any namespace. The resources live in a static library, whose
// registration object the linker would drop unless something refers to it.
static void initUiResources()
{
    Q_INIT_RESOURCE(resources);
}

namespace ui {

namespace {

// The position is the index callers pass, so reordering changes their icons: index 2 gives
// :/icons/actions/exec.svg.
constexpr std::array<const char *, actionImageCount> actionFiles{
    "open", "close-result", "exec", "clear-edit", "trim-first", "save-result", "copy",
    "tables", "count", "fields", "exit", "connect", "disconnect", "comment",
};

constexpr std::array<const char *, dbmsImageCount> dbmsFiles{
    "odbc", "postgresql", "mysql", "sqlite", "mssql", "msaccess", "firebird",
};

QIcon iconAt(const QString &path)
{
    if (path.isEmpty())
        return QIcon();
    initResources();
    // The path is captured by copy, so the loader can run after iconAt has returned.
    return deferredIcon([path] { return QIcon(path); });
}

} // namespace

void initResources()
{
    // A local static is initialised once, so repeated calls register nothing again.
    static const bool done = (initUiResources(), true);
    Q_UNUSED(done);
}

QString actionImagePath(int index)
{
    if (index < 0 || index >= actionImageCount)
        return QString();
    return QStringLiteral(":/icons/actions/%1.svg").arg(QLatin1String(actionFiles[index]));
}

QString dbmsImagePath(int index)
{
    if (index < 0 || index >= dbmsImageCount)
        return QString();
    return QStringLiteral(":/icons/dbms/%1.svg").arg(QLatin1String(dbmsFiles[index]));
}

QIcon actionImage(int index)
{
    return iconAt(actionImagePath(index));
}

QIcon dbmsImage(int index)
{
    return iconAt(dbmsImagePath(index));
}

QIcon browseImage()
{
    return iconAt(QStringLiteral(":/icons/browse.svg"));
}

} // namespace ui
