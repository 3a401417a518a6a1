// The statement check reads whatever the user typed before Open or Exec: comment stripping, the first
// word and the verdict. Beyond not crashing:
// - stripping is idempotent: the kept lines, stripped again, give the same text;
// - the first word holds no separator and no lower-case ASCII letter;
// - blank text is skipped by both commands, and otherwise exactly one of Open and Exec asks.
#include "fuzz/fuzzinput.h"
#include "logic/statementcheck.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = fuzz::editorLines(fuzz::textFrom(QByteArrayView(data, qsizetype(size))));

    const QString stripped = logic::GetSQLWithoutComments(lines);
    FUZZ_CHECK(stripped.isEmpty() || stripped.endsWith(QLatin1String("\r\n")));
    QStringList kept = stripped.split(QLatin1String("\r\n"));
    kept.removeLast();  // the empty text after the last line end
    FUZZ_CHECK(logic::GetSQLWithoutComments(kept) == stripped);

    const QString word = logic::statementFirstWord(lines);
    for (QChar ch : word) {
        FUZZ_CHECK(!logic::statementWordSeparators().contains(ch));
        FUZZ_CHECK(!(ch >= u'a' && ch <= u'z'));
    }

    const logic::RunDecision open = logic::decideStatementRun(logic::RunCommand::Open, lines);
    const logic::RunDecision exec = logic::decideStatementRun(logic::RunCommand::Exec, lines);
    FUZZ_CHECK((open.verdict == logic::RunVerdict::Skip) == (exec.verdict == logic::RunVerdict::Skip));
    if (open.verdict != logic::RunVerdict::Skip) {
        FUZZ_CHECK((open.verdict == logic::RunVerdict::Ask) != (exec.verdict == logic::RunVerdict::Ask));
        FUZZ_CHECK((open.verdict == logic::RunVerdict::Run) == logic::looksLikeSelect(lines));
        FUZZ_CHECK(open.question.isEmpty() == (open.verdict == logic::RunVerdict::Run));
        FUZZ_CHECK(exec.question.isEmpty() == (exec.verdict == logic::RunVerdict::Run));
    }
    return 0;
}
