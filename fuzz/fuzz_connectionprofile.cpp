// The parameter lines each kind of connection builds from what the user typed, and what the data
// layer makes of them. Beyond not crashing:
// - every field a kind reads comes back from its parameter lines exactly as typed;
// - the ODBC connection string, read by the driver manager's rules, gives back every braced value
//   whole, whatever braces, '=' or ';' it holds, and the Access path bare when it has no ';';
// - a server split into host and port gives a numeric port and rebuilds to what was typed;
// - no password of three characters or more is left in a driver message after scrubbing.
#include "dal/backends/odbc/odbcconnectionstring.h"
#include "dal/paramlist.h"
#include "dal/secrets.h"
#include "fuzz/fuzzinput.h"
#include "logic/connectionprofile.h"

#include <QMap>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace {

using logic::ConnectionKind;

// SQLDriverConnect's reading: KEY=value pairs separated by ';', a value in braces running to the
// '}' that is not doubled, "}}" standing for one '}'. Nothing when the text breaks those rules.
std::optional<QMap<QString, QString>> readConnectionString(const QString &text)
{
    QMap<QString, QString> attributes;
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype eq = text.indexOf(u'=', i);
        if (eq < 0)
            return std::nullopt;
        const QString key = text.mid(i, eq - i).toUpper();
        QString value;
        i = eq + 1;
        if (i < text.size() && text.at(i) == u'{') {
            for (++i;; ++i) {
                if (i >= text.size())
                    return std::nullopt;
                if (text.at(i) == u'}') {
                    if (i + 1 < text.size() && text.at(i + 1) == u'}') {
                        value += u'}';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text.at(i);
            }
            if (i < text.size() && text.at(i) != u';')
                return std::nullopt;
        } else {
            qsizetype end = text.indexOf(u';', i);
            if (end < 0)
                end = text.size();
            value = text.mid(i, end - i);
            i = end;
        }
        if (attributes.contains(key))
            return std::nullopt;
        attributes.insert(key, value);
        ++i;  // the ';'
    }
    return attributes;
}

void checkProfile(ConnectionKind kind, const logic::ConnectionFields &typed)
{
    const logic::ConnectionProfile profile = logic::connectionProfile(kind, typed);
    const dal::ParamList params(profile.lines);
    const auto readBack = [&](const char *name, const QString &value) {
        FUZZ_CHECK(params.contains(QLatin1String(name)));
        FUZZ_CHECK(params.value(QLatin1String(name)) == value);
    };
    switch (kind) {
    case ConnectionKind::ODBC:
        readBack("DataSource", typed.dataSource);
        readBack("User_Name", typed.user);
        readBack("Password", typed.password);
        break;
    case ConnectionKind::PostgreSQL:
    case ConnectionKind::MySQL:
        readBack("Server", typed.server);
        readBack("Port", typed.port);
        readBack("Database", typed.database);
        readBack("User_Name", typed.user);
        readBack("Password", typed.password);
        break;
    case ConnectionKind::MSSQL: {
        readBack("Server", typed.server);
        readBack("Database", typed.database);
        readBack("User_Name", typed.user);
        readBack("Password", typed.password);
        const auto read = readConnectionString(dal::odbc::connectionString(dal::OdbcFlavor::SqlServer, params));
        FUZZ_CHECK(read.has_value());
        const dal::odbc::HostPort server = dal::odbc::splitHostPort(typed.server);
        FUZZ_CHECK(read->value(QStringLiteral("SERVER")) == server.host);
        FUZZ_CHECK(read->value(QStringLiteral("PORT")) == server.port);
        FUZZ_CHECK(read->value(QStringLiteral("DATABASE")) == typed.database);
        FUZZ_CHECK(read->value(QStringLiteral("UID")) == typed.user);
        FUZZ_CHECK(read->value(QStringLiteral("PWD")) == typed.password);
        break;
    }
    case ConnectionKind::MSAccess: {
        readBack("Database", typed.database);
        const QString text = dal::odbc::connectionString(dal::OdbcFlavor::Access, params);
        if (!typed.database.contains(u';'))
            FUZZ_CHECK(text.endsWith(QLatin1String(";DBQ=") + typed.database));
        break;
    }
    case ConnectionKind::SQLite:
    case ConnectionKind::Interbase:
        readBack("Database", typed.database);
        if (kind == ConnectionKind::Interbase) {
            readBack("User_Name", typed.user);
            readBack("Password", typed.password);
        }
        break;
    }
}

void checkHostPort(const QString &server)
{
    const dal::odbc::HostPort split = dal::odbc::splitHostPort(server);
    if (split.port.isEmpty()) {
        FUZZ_CHECK(split.host == server);
        return;
    }
    for (QChar ch : split.port)
        FUZZ_CHECK(ch.isDigit());
    const QString host = split.host;
    const QString port = split.port;
    FUZZ_CHECK(server == host + u',' + port || server == host + u':' + port
               || server == u'[' + host + QLatin1String("]:") + port || server == u'[' + host + QLatin1String("],") + port);
}

void checkScrub(const QString &message, const QString &password)
{
    const dal::ParamList params({QLatin1String("User_Name=u"), QLatin1String("Password=") + password});
    const QString scrubbed = dal::scrubSecrets(message, params);
    // The mask itself is made of '*', so only a password without one can be asked to vanish.
    if (password.size() >= 3 && !password.contains(u'*'))
        FUZZ_CHECK(!scrubbed.contains(password));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0 picks the kind; then the fields in form order, separated by 0x1F, and a driver message.
    if (size < 1)
        return 0;
    const auto kind = ConnectionKind(data[0] % 7);
    const QList<QByteArrayView> parts = fuzz::fields(QByteArrayView(data + 1, qsizetype(size - 1)));
    const auto part = [&](qsizetype i) { return i < parts.size() ? fuzz::textFrom(parts.at(i)) : QString(); };
    logic::ConnectionFields typed;
    typed.dataSource = part(0);
    typed.server = part(1);
    typed.port = part(2);
    typed.database = part(3);
    typed.user = part(4);
    typed.password = part(5);

    checkProfile(kind, typed);
    checkHostPort(typed.server);
    checkScrub(part(6), typed.password);
    return 0;
}
