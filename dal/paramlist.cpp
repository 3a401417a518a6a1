/*
 * Looks up and edits name=value lines by scanning them in order, so the first of several lines
 * with one name is the one read or replaced.
 */
#include "dal/paramlist.h"

namespace dal {

qsizetype ParamList::indexOf(const QString &name) const
{
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (nameOf(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QString ParamList::value(const QString &name) const
{
    const qsizetype i = indexOf(name);
    return i < 0 ? QString() : valueOf(m_lines.at(i));
}

void ParamList::setValue(const QString &name, const QString &value)
{
    if (value.isEmpty()) {
        remove(name);
        return;
    }
    const qsizetype i = indexOf(name);
    // The new line takes the caller's spelling of the name but keeps the old line's place.
    const QString line = name + QLatin1Char('=') + value;
    if (i < 0)
        m_lines.append(line);
    else
        m_lines[i] = line;
}

void ParamList::remove(const QString &name)
{
    // Runs backwards so that a removal does not shift lines still to be checked.
    for (qsizetype i = m_lines.size() - 1; i >= 0; --i) {
        if (nameOf(m_lines.at(i)).compare(name, Qt::CaseInsensitive) == 0)
            m_lines.removeAt(i);
    }
}

} // namespace dal
