#pragma once

#include "dal/dberror.h"

#include <QTest>

#include <optional>

// Database statements in tests: a DbError fails the test with the engine's message and the
// statement that raised it, instead of escaping the test function.
#define DB_VERIFY(statement)                                                                            \
    do {                                                                                                \
        try {                                                                                           \
            statement;                                                                                  \
        } catch (const dal::DbError &dbVerifyError) {                                                   \
            QFAIL(qPrintable(QStringLiteral("%1\n   in: %2").arg(dbVerifyError.message(), QStringLiteral(#statement)))); \
        }                                                                                               \
    } while (false)

// The DbError a statement raised, or nothing.
template <typename F>
std::optional<dal::DbError> dbErrorOf(F &&statement)
{
    try {
        statement();
    } catch (const dal::DbError &error) {
        return error;
    }
    return std::nullopt;
}

// The statement must fail with a DbError of that kind.
#define DB_VERIFY_FAILS(statement, expectedKind)                                                        \
    do {                                                                                                \
        const std::optional<dal::DbError> dbFailure = dbErrorOf([&] { statement; });                   \
        QVERIFY2(dbFailure.has_value(), "no DbError from: " #statement);                                \
        QVERIFY2(dbFailure->kind() == (expectedKind), qPrintable(QStringLiteral("unexpected kind: %1")  \
                                                                      .arg(dbFailure->message())));     \
    } while (false)
