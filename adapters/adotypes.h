#pragma once

#include <QMetaType>
#include <QObject>

#include <initializer_list>

// The cursor, lock and update kinds an ADO-style query offers. The query adapter stores them for
// callers that set them; the data-access layer itself has a single kind of each.
namespace adapters {
Q_NAMESPACE

enum class TCursorLocation { clClient, clServer };
Q_ENUM_NS(TCursorLocation)

enum class TCursorType { ctOpenForwardOnly, ctOpenKeyset, ctOpenDynamic, ctOpenStatic };
Q_ENUM_NS(TCursorType)

enum class TLockType { ltLockReadOnly, ltLockPessimistic, ltLockOptimistic, ltLockBatchOptimistic };
Q_ENUM_NS(TLockType)

enum class TUpdateMode { upWhereAll, upWhereChanged, upWhereKeyOnly };
Q_ENUM_NS(TUpdateMode)

enum class TDOption { opDialog, opFilter, opSubList, opConnection };
Q_ENUM_NS(TDOption)

// A set of TDOption: one bit per option, at the option's ordinal.
class TDOptions
{
public:
    constexpr TDOptions() = default;
    constexpr TDOptions(std::initializer_list<TDOption> options)
    {
        for (TDOption option : options)
            m_bits |= bit(option);
    }

    constexpr bool contains(TDOption option) const { return (m_bits & bit(option)) != 0; }
    constexpr bool isEmpty() const { return m_bits == 0; }
    constexpr TDOptions &insert(TDOption option)
    {
        m_bits |= bit(option);
        return *this;
    }
    constexpr TDOptions &remove(TDOption option)
    {
        m_bits &= ~bit(option);
        return *this;
    }
    constexpr bool operator==(const TDOptions &other) const = default;

private:
    static constexpr unsigned bit(TDOption option) { return 1u << static_cast<unsigned>(option); }

    unsigned m_bits = 0;
};

} // namespace adapters

Q_DECLARE_METATYPE(adapters::TDOptions)
