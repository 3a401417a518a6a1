/*
 * Identifies a database file in stages: it must exist, be a regular file and open for reading, and
 * then its first bytes are compared with the SQLite, Access and Firebird signatures in turn. The
 * first stage that fails ends the check through refused(), which builds the translated log line.
 */
#include "app/databasefile.h"

#include "support/translation.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>

namespace app {

namespace {

// Just enough for the field furthest in, the two-byte Firebird version at offset 18; the SQLite
// and Access marks end at 16 and 19.
constexpr qint64 headerSize = 20;

bool isSQLiteHeader(const QByteArray &head)
{
    // The explicit length of 16 brings the closing zero byte into the comparison; a plain C string
    // would stop before it.
    return head.startsWith(QByteArray("SQLite format 3\0", 16));
}

bool isAccessHeader(const QByteArray &head)
{
    // JET 3/4 (.mdb) and ACE (.accdb) files name their engine after a four-byte page header.
    const QByteArray name = head.mid(4, 15);
    // A file too short for the name yields a shorter piece from mid(), which matches neither.
    return name == "Standard Jet DB" || name == "Standard ACE DB";
}

bool isFirebirdHeader(const QByteArray &head)
{
    // The header page: page type 1, then the page size and the on-disk-structure version at bytes
    // 16 and 18; Firebird marks its versions with the top bit. Files are in the host's byte order.
    if (head.size() < headerSize || head.at(0) != 1)
        return false;
    quint16 pageSize = 0;
    quint16 ods = 0;
    // Copied out byte by byte because the buffer gives no alignment guarantee for a quint16.
    std::memcpy(&pageSize, head.constData() + 16, sizeof pageSize);
    std::memcpy(&ods, head.constData() + 18, sizeof ods);
    // The last test holds only for powers of two: 4096 & 4095 is 0, whereas 5000 & 4999 is not.
    const bool knownPageSize = pageSize >= 1024 && pageSize <= 32768 && (pageSize & (pageSize - 1)) == 0;
    return knownPageSize && (ods & 0x8000) != 0;
}

bool hasSQLiteName(const QFileInfo &info)
{
    static const std::array<QString, 5> suffixes = {QStringLiteral("sdb"), QStringLiteral("sqlite"),
                                                    QStringLiteral("sqlite3"), QStringLiteral("db"),
                                                    QStringLiteral("db3")};
    // Only the part after the last dot counts, in either case: "Shop.DB3" matches, "shop.db.bak"
    // does not.
    const QString suffix = info.suffix().toLower();
    return std::find(suffixes.begin(), suffixes.end(), suffix) != suffixes.end();
}

DatabaseFileCheck refused(const char *message, const QString &path, const QString &detail = QString())
{
    DatabaseFileCheck check;
    const QString text = support::Translate(QString::fromUtf8(message)).arg(path);
    // The detail fills the %2 that remains once the path has taken %1; recognised keeps its
    // default of false.
    check.problem = detail.isEmpty() ? text : text.arg(detail);
    return check;
}

} // namespace

DatabaseFileCheck checkDatabaseFile(const QString &path)
{
    const QFileInfo info(path);
    const QString shown = info.absoluteFilePath();
    if (!info.exists())
        return refused(QT_TRANSLATE_NOOP("Quillon", "Il file \"%1\" indicato sulla riga di comando non esiste."), shown);
    if (!info.isFile())
        return refused(QT_TRANSLATE_NOOP("Quillon", "\"%1\" indicato sulla riga di comando non è un file di database."), shown);

    QFile file(shown);
    if (!file.open(QIODevice::ReadOnly))
        return refused(QT_TRANSLATE_NOOP("Quillon", "Il file \"%1\" indicato sulla riga di comando non si può leggere: %2"),
                       shown, file.errorString());
    const QByteArray head = file.read(headerSize);

    DatabaseFileCheck check;
    check.absolutePath = shown;
    check.recognised = true;
    // An empty head alone could also come from a failed read, hence the size test. An empty
    // "new.sdb" passes as SQLite, while an empty "new.mdb" falls through to the refusal.
    if (isSQLiteHeader(head) || (head.isEmpty() && file.size() == 0 && hasSQLiteName(info)))
        check.kind = logic::ConnectionKind::SQLite;
    else if (isAccessHeader(head))
        check.kind = logic::ConnectionKind::MSAccess;
    else if (isFirebirdHeader(head))
        check.kind = logic::ConnectionKind::Interbase;
    else
        return refused(QT_TRANSLATE_NOOP("Quillon", "Il file \"%1\" indicato sulla riga di comando non è un database SQLite, Access o Firebird."), shown);
    return check;
}

} // namespace app
