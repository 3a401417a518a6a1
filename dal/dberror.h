#pragma once

#include <QString>

#include <exception>

namespace dal {

// The one exception type of the data-access layer. It never crosses a thread, a signal or a slot:
// workers catch it and hand it back as a value; the synchronous calls rethrow it on the caller's thread.
class DbError : public std::exception
{
public:
    enum class Kind { Connection, Statement, Cancelled, ReadOnly, Usage };

    DbError(Kind kind, QString message, QString nativeCode = {})
        : m_kind(kind), m_message(std::move(message)), m_nativeCode(std::move(nativeCode))
    {
        m_what = m_message.toUtf8();
    }

    Kind kind() const { return m_kind; }
    // The text shown to the user in the activity log, unchanged; never holds a password.
    const QString &message() const { return m_message; }
    const QString &nativeCode() const { return m_nativeCode; }
    const char *what() const noexcept override { return m_what.constData(); }

private:
    Kind m_kind;
    QString m_message;
    QString m_nativeCode;
    QByteArray m_what;
};

// The text a cancelled statement reports, whatever the engine said.
inline QString operationAbortedText() { return QStringLiteral("Operation aborted"); }

} // namespace dal
