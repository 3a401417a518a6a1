#pragma once

#include "logic/rowsource.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

namespace logic {

struct ExportResult
{
    bool ok = false;
    qsizetype linesWritten = 0;  // rows plus the header line
    QString errorText;           // for the user when ok is false
    bool cancelled = false;      // the progress callback asked to stop; errorText is empty then
};

// Told how many rows have been exported so far, between packets of rows and every few thousand
// rows; returning false stops the export.
using ExportProgress = std::function<bool(qsizetype rowsDone)>;

// The encoding result files are written in: the user's locale encoding. A locale without one of its
// own (C, POSIX: plain ASCII) counts as UTF-8, as it does for Qt.
QByteArray localeFileEncoding();

// Writes every row of the source as tab-separated text: the field names, then one line per row; every
// item is followed by a tab and every line by CR LF; NULL is empty text; values go unchanged, with no
// quoting or escaping. The target is replaced only once the whole content is written: on any failure
// an existing file stays as it was and the result carries the reason. Calls the CPU-relief throttle
// after every value. Streams in large blocks, so memory does not grow with the result.
ExportResult writeTabSeparatedFile(RowSource &source, const QString &path);
ExportResult writeTabSeparatedFile(RowSource &source, const QString &path, const QByteArray &encoding);
// Stopped through progress, the export leaves the target as it was and no temporary file.
ExportResult writeTabSeparatedFile(RowSource &source, const QString &path, const QByteArray &encoding,
                                   const ExportProgress &progress);

// The same text for the clipboard: tabs and CR LF only between items, nothing after the last value.
// A result without rows gives a null string (nothing to copy). Lets an error from fetching through.
QString tabSeparatedClipboardText(RowSource &source);
// The same, nullopt when progress asked to stop.
std::optional<QString> tabSeparatedClipboardText(RowSource &source, const ExportProgress &progress);

} // namespace logic
