/*
 * Guesses from the editor's lines whether a statement is a SELECT, and from that whether Open or
 * Exec should run, ask first or do nothing. decideStatementRun drops out on blank text, then
 * compares the first word left after comment lines are removed with SELECT.
 */
#include "logic/statementcheck.h"

#include "logic/asciitext.h"

#include <QCoreApplication>
#include <string_view>

namespace logic {

// The Italian source text is also the lookup key for translations, so rewording it here detaches
// the existing ones.
QString questionTitle()
{
    return QCoreApplication::translate("Quillon", "Domanda");
}

QString openQuestionText()
{
    return QCoreApplication::translate("Quillon", "Non sembra una istruzione SELECT, sei sicuro di voler fare OPEN?");
}

QString execQuestionText()
{
    return QCoreApplication::translate("Quillon", "Sembra una istruzione SELECT, sei sicuro di voler fare EXEC?");
}

QString GetSQLWithoutComments(const QStringList &lines)
{
    QString result;
    bool inBlockComment = false;
    for (const QString &line : lines) {
        const QString trimmed = trimLowCodes(line);
        // Trimming serves this test only; a kept line is added with its own indentation.
        const bool take = !trimmed.isEmpty() && !support::StartsWithText(trimmed, QStringLiteral("--"));
        // The markers count anywhere, even inside quotes or after "--": the check is a cheap guess
        // at the statement's kind, not a parser.
        if (line.contains(QLatin1String("/*")))
            inBlockComment = true;
        if (line.contains(QLatin1String("*/")))
            inBlockComment = false;
        if (take && !inBlockComment) {
            result += line;
            result += QLatin1String("\r\n");
        }
    }
    return result;
}

// Built once on first use and shared by reference afterwards. With the parenthesis among the
// separators, "(SELECT 1)" still yields SELECT as its first word.
const support::TDelimiterSet &statementWordSeparators()
{
    static const support::TDelimiterSet separators = [] {
        support::TDelimiterSet set;
        for (int code = 0; code <= 32; ++code)
            set.insert(code);
        for (const char ch : std::string_view("\"'(),./:;[\\]`{}"))
            set.insert(int(ch));
        return set;
    }();
    return separators;
}

QString statementFirstWord(const QStringList &lines)
{
    return asciiUpper(support::ExtractWord(1, GetSQLWithoutComments(lines), statementWordSeparators()));
}

bool looksLikeSelect(const QStringList &lines)
{
    return statementFirstWord(lines) == QLatin1String("SELECT");
}

RunDecision decideStatementRun(RunCommand command, const QStringList &lines)
{
    // Line breaks are dropped, not turned into spaces, before the blank test.
    if (support::IsBlankText(support::RemoveControlChars(lines.join(QLatin1String("\r\n")))))
        return {RunVerdict::Skip, {}};
    const bool select = looksLikeSelect(lines);
    // Text holding only comment lines is not blank and gets this far with an empty first word, so
    // it counts as not a SELECT: Open asks, Exec runs.
    if (command == RunCommand::Open)
        return select ? RunDecision{RunVerdict::Run, {}} : RunDecision{RunVerdict::Ask, openQuestionText()};
    return select ? RunDecision{RunVerdict::Ask, execQuestionText()} : RunDecision{RunVerdict::Run, {}};
}

} // namespace logic
