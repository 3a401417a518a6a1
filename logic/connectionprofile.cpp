/*
 * Builds the driver's parameter lines by walking the kind's table row and reading the typed fields
 * through member pointers.
 */
#include "logic/connectionprofile.h"

#include "logic/connectionkinds.h"

namespace logic {

ConnectionProfile connectionProfile(ConnectionKind kind, const ConnectionFields &fields)
{
    const ConnectionTab &row = connectionTab(kind);
    ConnectionProfile profile{QString::fromLatin1(row.driverId), {}, row.dialect, row.hidesOtherTabs};
    for (const ConnectionParameter &parameter : row.parameters) {
        // A null member pointer marks a fixed value: SQLite gets "LockingMode=Normal" whatever was
        // typed.
        const QString value = parameter.value ? fields.*parameter.value : QString::fromLatin1(parameter.fixed);
        profile.lines << QString::fromLatin1(parameter.name) + QLatin1Char('=') + value;
    }
    return profile;
}

} // namespace logic
