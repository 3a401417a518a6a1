/*
 * Builds a new list with the same number and order of lines.
 */
#include "logic/trimfirst.h"

namespace ui::logic {

QStringList trimFirstCharacter(const QStringList &lines)
{
    QStringList result;
    result.reserve(lines.size());
    for (const QString &line : lines) {
        if (line.isEmpty()) {
            result.append(line);
            continue;
        }
        // The size test must come first: a one-unit line has no at(1) to read.
        const bool pair = line.size() > 1 && line.at(0).isHighSurrogate() && line.at(1).isLowSurrogate();
        result.append(line.mid(pair ? 2 : 1));
    }
    return result;
}

} // namespace ui::logic
