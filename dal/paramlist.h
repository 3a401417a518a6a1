#pragma once

#include <QString>
#include <QStringList>

namespace dal {

// A connection's parameter list: lines of the form name=value, in the order they were added.
// Keys compare without regard to case; reading an absent key gives the empty text.
class ParamList
{
public:
    ParamList() = default;
    explicit ParamList(QStringList lines) : m_lines(std::move(lines)) {}

    const QStringList &lines() const { return m_lines; }
    void clear() { m_lines.clear(); }
    bool isEmpty() const { return m_lines.isEmpty(); }

    // Appends the line as given, even when the value is empty ("Port=" is a line of its own).
    void append(const QString &line) { m_lines.append(line); }
    void add(const QString &name, const QString &value) { m_lines.append(name + QLatin1Char('=') + value); }

    bool contains(const QString &name) const { return indexOf(name) >= 0; }
    QString value(const QString &name) const;
    // Replaces the first line of that name, or appends one; an empty value removes every line of that name.
    void setValue(const QString &name, const QString &value);
    void remove(const QString &name);

    static QString nameOf(const QString &line) { return line.section(QLatin1Char('='), 0, 0); }
    static QString valueOf(const QString &line)
    {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        return eq < 0 ? QString() : line.mid(eq + 1);
    }

    bool operator==(const ParamList &other) const { return m_lines == other.m_lines; }

private:
    qsizetype indexOf(const QString &name) const;

    QStringList m_lines;
};

} // namespace dal
