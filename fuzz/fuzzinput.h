#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

// Helpers every fuzz target shares: how the raw input becomes the text a user types or a server
// sends, and how a broken property stops the run so that libFuzzer keeps the input.
namespace fuzz {

// A broken property aborts: libFuzzer then saves the input as a finding, the same as for a crash.
#define FUZZ_CHECK(condition)                                                                       \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "property broken at %s:%d: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (false)

// UTF-8 is what the seeds are written in; an input starting with 0xFF is taken as raw UTF-16 code
// units instead, so lone surrogates and every other unit an editor can hold are reached as well.
inline QString textFrom(QByteArrayView bytes)
{
    if (!bytes.isEmpty() && quint8(bytes.front()) == 0xFF) {
        bytes = bytes.sliced(1);
        QString text;
        text.reserve(bytes.size() / 2);
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
            text.append(QChar(char16_t(quint8(bytes[i]) | (quint8(bytes[i + 1]) << 8))));
        return text;
    }
    return QString::fromUtf8(bytes);
}

// The editor hands over lines without terminators: CR and LF both end a line there.
inline QStringList editorLines(const QString &text)
{
    QStringList lines;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text.at(i) == u'\n' || text.at(i) == u'\r') {
            lines.append(text.mid(begin, i - begin));
            begin = i + 1;
        }
    }
    return lines;
}

// Splits the input at the unit separator (0x1F) into the fields of a form or the cells of a result.
inline QList<QByteArrayView> fields(QByteArrayView bytes)
{
    QList<QByteArrayView> parts;
    qsizetype begin = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i == bytes.size() || bytes[i] == '\x1f') {
            parts.append(bytes.sliced(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

} // namespace fuzz
