// The highlighter's tokenizer runs on every line the user types or pastes. Beyond not crashing:
// - the runs of a line cover its bytes exactly, each run at least one byte long, with a known style;
// - in valid UTF-8 no run starts or ends inside a multi-byte character;
// - restyling from any line on, with the state kept for that line, gives the same runs and states
//   as the first pass (what the editor relies on when the user edits further down);
// - line by line, every byte is a comment, a string or a quoted name exactly when the lexer reading
//   the whole text at once (as the data layer does) says so.
#include "fuzz/fuzzinput.h"
#include "logic/sqllexer.h"
#include "logic/sqltokenizer.h"

#include <QByteArrayList>

#include <algorithm>

#include <cstddef>
#include <cstdint>

namespace {

using ui::logic::SqlStyleRun;

bool isContinuationByte(char byte)
{
    return (quint8(byte) & 0xC0) == 0x80;
}

enum class Reading { Code, Comment, String, Name };

Reading readingOf(ui::logic::SqlStyle style)
{
    switch (style) {
    case ui::logic::SqlStyle::Comment:
        return Reading::Comment;
    case ui::logic::SqlStyle::String:
        return Reading::String;
    case ui::logic::SqlStyle::QuotedIdentifier:
        return Reading::Name;
    default:
        return Reading::Code;
    }
}

Reading readingOf(logic::SqlTokenKind kind)
{
    switch (kind) {
    case logic::SqlTokenKind::LineComment:
    case logic::SqlTokenKind::BlockComment:
        return Reading::Comment;
    case logic::SqlTokenKind::String:
        return Reading::String;
    case logic::SqlTokenKind::QuotedName:
        return Reading::Name;
    default:
        return Reading::Code;
    }
}

// The lines joined with line feeds and read at once must agree, byte for byte, with the runs.
void checkWholeText(const QList<QByteArray> &lines, const QList<QList<SqlStyleRun>> &runs, ui::SqlDialect dialect)
{
    const QByteArray text = QByteArrayList(lines).join('\n');
    QList<Reading> whole(text.size());
    logic::SqlLexer lexer(text, logic::sqlLexRules(dialect));
    logic::SqlToken token;
    while (lexer.next(token))
        std::fill_n(whole.begin() + token.start, token.length, readingOf(token.kind));
    qsizetype offset = 0;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        for (const SqlStyleRun &run : runs.at(line)) {
            for (int k = 0; k < run.length; ++k)
                FUZZ_CHECK(whole.at(offset + k) == readingOf(run.style));
            offset += run.length;
        }
        ++offset; // the line feed
    }
}

void checkRuns(const QByteArray &line, const QList<SqlStyleRun> &runs, bool validUtf8)
{
    qsizetype offset = 0;
    for (const SqlStyleRun &run : runs) {
        FUZZ_CHECK(run.length > 0);
        FUZZ_CHECK(int(run.style) >= 0 && int(run.style) < ui::logic::SqlStyleCount);
        if (validUtf8)
            FUZZ_CHECK(!isContinuationByte(line.at(offset)));
        offset += run.length;
        FUZZ_CHECK(offset <= line.size());
    }
    FUZZ_CHECK(offset == line.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0 picks the dialect and the line restyling starts again from; the rest is the text.
    if (size < 1)
        return 0;
    const auto dialect = ui::SqlDialect(data[0] % 5);
    const QByteArrayView bytes(data + 1, qsizetype(size - 1));
    const bool validUtf8 = QString::fromUtf8(bytes).toUtf8() == bytes;
    QList<QByteArray> lines;
    for (const QString &line : fuzz::editorLines(QString::fromLatin1(bytes)))
        lines.append(line.toLatin1());

    ui::logic::SqlTokenizer tokenizer(dialect);
    QList<QList<SqlStyleRun>> firstRuns;
    QList<int> statesBefore;
    int state = 0;
    for (const QByteArray &line : lines) {
        statesBefore.append(state);
        QList<SqlStyleRun> runs;
        state = tokenizer.styleLine(line, state, runs);
        checkRuns(line, runs, validUtf8);
        firstRuns.append(runs);
        FUZZ_CHECK(int(ui::logic::SqlTokenizer::styleOfState(state)) < ui::logic::SqlStyleCount);
    }

    checkWholeText(lines, firstRuns, dialect);

    const qsizetype from = lines.isEmpty() ? 0 : data[0] / 5 % lines.size();
    state = from < statesBefore.size() ? statesBefore.at(from) : 0;
    for (qsizetype i = from; i < lines.size(); ++i) {
        QList<SqlStyleRun> runs;
        state = tokenizer.styleLine(lines.at(i), state, runs);
        FUZZ_CHECK(runs == firstRuns.at(i));
        FUZZ_CHECK(i + 1 == lines.size() || state == statesBefore.at(i + 1));
    }
    return 0;
}
