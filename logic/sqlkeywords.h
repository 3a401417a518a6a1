#pragma once

#include "logic/sqldialect.h"

#include <QByteArrayView>

#include <string_view>
#include <vector>

namespace ui::logic {

// A sorted, upper-case word list searched without allocating.
class SqlWordList
{
public:
    SqlWordList() = default;
    explicit SqlWordList(std::vector<std::string_view> words);
    // Case-insensitive for ASCII letters; words with other bytes never match.
    bool contains(QByteArrayView word) const;
    qsizetype size() const { return qsizetype(m_words.size()); }

private:
    std::vector<std::string_view> m_words;
};

// The reserved words and other key words of a dialect, data type names included.
const SqlWordList &sqlKeywords(SqlDialect dialect);
// The names of the dialect's built-in functions that are not key words as well.
const SqlWordList &sqlFunctions(SqlDialect dialect);

} // namespace ui::logic
