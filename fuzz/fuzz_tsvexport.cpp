// The export writer over values as a server returns them (any bytes, tabs and line ends included).
// Beyond not crashing, the export of a value never loses or changes a character:
// - the UTF-8 file holds exactly the names and the value bytes, each followed by a tab, every line
//   by CR LF, and NULL as nothing;
// - a single-byte encoding file holds the same text with '?' for each character it cannot hold;
// - the clipboard text is that text decoded, with separators only between items and a line end
//   before a row only once there is text, and a result without rows gives a null text.
#include "fuzz/fuzzinput.h"
#include "support/antistresscpu.h"
#include "logic/rowsource.h"
#include "logic/tsvexport.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace {

// Rows arrive in two fetches, as from a server, so the writers' fetch loop is walked too.
class MemorySource final : public logic::RowSource
{
public:
    QStringList names;
    QList<QList<std::optional<QByteArray>>> rows;  // nullopt is NULL
    qsizetype available = 0;

    int columnCount() const override { return int(names.size()); }
    QString fieldName(int column) const override { return names.at(column); }
    qsizetype rowCount() const override { return available; }
    bool isNull(qsizetype row, int column) const override { return !cell(row, column).has_value(); }
    std::string_view valueUtf8(qsizetype row, int column) const override
    {
        const std::optional<QByteArray> &value = cell(row, column);
        return value ? std::string_view(value->constData(), std::size_t(value->size())) : std::string_view();
    }
    bool fetchMore() override
    {
        if (available == rows.size())
            return false;
        available = rows.size();
        return true;
    }

private:
    const std::optional<QByteArray> &cell(qsizetype row, int column) const
    {
        FUZZ_CHECK(row >= 0 && row < available && column >= 0 && column < names.size());
        return rows.at(row).at(column);
    }
};

QByteArray fileText(const MemorySource &source)
{
    QByteArray text;
    for (const QString &name : source.names)
        text += name.toUtf8() + '\t';
    text += "\r\n";
    for (const auto &row : source.rows) {
        for (const auto &value : row)
            text += value.value_or(QByteArray()) + '\t';
        text += "\r\n";
    }
    return text;
}

QByteArray clipboardUtf8(const MemorySource &source)
{
    QByteArray text = source.names.join(u'\t').toUtf8();
    for (const auto &row : source.rows) {
        // A line end only once there is text: an empty header and empty rows add nothing.
        if (!text.isEmpty())
            text += "\r\n";
        for (qsizetype column = 0; column < row.size(); ++column) {
            if (column > 0)
                text += '\t';
            text += row.at(column).value_or(QByteArray());
        }
    }
    return text;
}

// QString::fromUtf8 skips a leading byte-order mark (even a second one after a first it skipped);
// in a result U+FEFF is a character like any other.
QString decoded(const QByteArray &utf8)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(utf8);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Byte 0: the column count (1 to 4) and, in its top three bits all set, that the file writers run.
    // Then the cells separated by 0x1F: first the field names, then the values row by row; a cell of
    // one 0x1E byte is NULL.
    if (size < 1)
        return 0;
    static const bool quiet = [] {
        support::TAntiStressCpu::SetSleepFunction([](quint32) {});
        return true;
    }();
    (void)quiet;
    const int columns = 1 + data[0] % 4;
    // Each writer reserves its multi-megabyte block per call, which the sanitizer maps and clears every
    // time: the file writers run for one input in eight so the run keeps a useful pace.
    const bool writeFiles = (data[0] & 0xE0) == 0xE0;
    const QList<QByteArrayView> cells = fuzz::fields(QByteArrayView(data + 1, qsizetype(size - 1)));

    MemorySource source;
    qsizetype next = 0;
    for (int column = 0; column < columns; ++column, ++next)
        source.names.append(next < cells.size() ? fuzz::textFrom(cells.at(next)) : QString());
    for (; next + columns <= cells.size(); next += columns) {
        QList<std::optional<QByteArray>> row;
        for (int column = 0; column < columns; ++column) {
            const QByteArrayView cell = cells.at(next + column);
            row.append(cell == QByteArrayView("\x1e") ? std::nullopt : std::optional<QByteArray>(cell.toByteArray()));
        }
        source.rows.append(row);
    }
    source.available = source.rows.size() / 2;

    const QString clipboard = logic::tabSeparatedClipboardText(source);
    if (source.rows.isEmpty())
        FUZZ_CHECK(clipboard.isNull());
    else
        FUZZ_CHECK(!clipboard.isNull() && clipboard == decoded(clipboardUtf8(source)));
    if (!writeFiles)
        return 0;

    // Saving syncs the file to disk; in a RAM-backed folder that costs nothing, so the run exercises
    // the writer rather than waiting on the disk.
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm/quillon-fuzz-XXXXXX")
                                                                          : QDir::tempPath() + QStringLiteral("/quillon-fuzz-XXXXXX"));
    FUZZ_CHECK(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("export.txt"));

    source.available = source.rows.size() / 2;
    const QByteArray utf8 = fileText(source);
    logic::ExportResult result = logic::writeTabSeparatedFile(source, path, "UTF-8");
    FUZZ_CHECK(result.ok && result.linesWritten == source.rows.size() + 1);
    FUZZ_CHECK(readFile(path) == utf8);

    source.available = source.rows.size() / 2;
    result = logic::writeTabSeparatedFile(source, path, "ISO-8859-1");
    FUZZ_CHECK(result.ok);
    QString expected = decoded(utf8);
    for (QChar &ch : expected) {
        if (ch.unicode() > 0xFF)
            ch = u'?';
    }
    FUZZ_CHECK(readFile(path) == expected.toLatin1());
    return 0;
}
