#pragma once

#include "support/textutils.h"

#include <QString>
#include <QStringList>

namespace logic {

enum class RunCommand { Open, Exec };

// What Open or Exec does with the editor text before anything touches the query or the connection.
enum class RunVerdict {
    Skip,  // blank text: end silently, no question, no log line
    Run,   // go on without asking
    Ask,   // go on only if the user answers Yes to question
};

struct RunDecision
{
    RunVerdict verdict = RunVerdict::Skip;
    QString question;  // set only for Ask
};

QString questionTitle();      // "Domanda"
QString openQuestionText();   // Open of a text that does not look like SELECT
QString execQuestionText();   // Exec of a text that looks like SELECT

// The editor lines that are neither blank nor comment lines, each followed by "\r\n". Serves the
// classification only: the statement sent to the database is the editor text unchanged.
QString GetSQLWithoutComments(const QStringList &lines);

// The 48 word separators of the classification: codes 0 to 32 and " ' ( ) , . / : ; [ \ ] ` { }.
const support::TDelimiterSet &statementWordSeparators();

// The first word of the text without comment lines, upper-cased in ASCII only.
QString statementFirstWord(const QStringList &lines);
bool looksLikeSelect(const QStringList &lines);

RunDecision decideStatementRun(RunCommand command, const QStringList &lines);

} // namespace logic
