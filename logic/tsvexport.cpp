#include "logic/tsvexport.h"

#include "support/antistresscpu.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

#include <langinfo.h>

#include <algorithm>
#include <exception>
#include <string>

namespace logic {

namespace {

constexpr qint64 ThrottleIntervalMs = 600;
constexpr qint64 ThrottlePauseMs = 12;
// Large enough that writing costs a few system calls per hundred megabytes, small enough that the
// export's own memory stays flat whatever the size of the result.
constexpr std::size_t BlockBytes = 4u << 20;

bool isUtf8Name(const QByteArray &name)
{
    const QByteArray lower = name.toLower();
    return lower == "utf-8" || lower == "utf8";
}

void appendName(std::string &out, const QString &name)
{
    const QByteArray utf8 = name.toUtf8();
    out.append(utf8.constData(), std::size_t(utf8.size()));
}

// A short write sets no error; writing the rest brings the system's reason (disk full, file too large).
bool writeAll(QSaveFile &file, const char *data, qint64 size)
{
    while (size > 0) {
        const qint64 written = file.write(data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Turns the UTF-8 blocks into the file's encoding. For an encoding that cannot hold a character the
// character is written as '?', the way the ANSI code page conversions of desktop systems do it, so
// the file stays readable text and holds no control byte the user never typed.
class FileEncoder
{
public:
    explicit FileEncoder(const QByteArray &encoding)
        : m_utf8(encoding.isEmpty() || isUtf8Name(encoding)),
          m_encoder(m_utf8 ? QStringEncoder() : QStringEncoder(encoding.constData(), QStringConverter::Flag::ConvertInvalidToNull))
    {
    }

    QString invalidEncodingText(const QByteArray &encoding) const
    {
        return (m_utf8 || m_encoder.isValid()) ? QString() : QCoreApplication::translate("Quillon", "Codifica dei caratteri non gestita: %1").arg(QString::fromLatin1(encoding));
    }

    bool write(QSaveFile &file, std::string_view utf8)
    {
        if (m_utf8)
            return writeAll(file, utf8.data(), qint64(utf8.size()));
        // Blocks end at line ends, so no UTF-8 sequence is ever split between two of them.
        const QString text = m_decoder.decode(QByteArrayView(utf8.data(), qsizetype(utf8.size())));
        QByteArray bytes;
        bytes.reserve(text.size());
        // The encoder marks what it cannot encode with a zero byte; a real U+0000 of the data is kept
        // apart by encoding the text between such characters one piece at a time.
        qsizetype begin = 0;
        while (begin <= text.size()) {
            qsizetype end = text.indexOf(QChar(u'\0'), begin);
            if (end < 0)
                end = text.size();
            QByteArray piece = m_encoder(QStringView(text).mid(begin, end - begin));
            piece.replace('\0', '?');
            bytes += piece;
            if (end < text.size())
                bytes += '\0';
            begin = end + 1;
        }
        return writeAll(file, bytes.constData(), bytes.size());
    }

private:
    bool m_utf8;
    QStringEncoder m_encoder;
    // QString::fromUtf8 would skip a leading U+FEFF, though in a result it is data like any other.
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

// The clipboard text under construction: UTF-8 gathered in a block, decoded into the string at row
// ends, so no sequence is split. Each block is therefore decoded as a whole: a stateful decoder would
// hold back a sequence cut short at the end of the last value, waiting for bytes that never come, and
// drop it silently. A U+FEFF at the start is data, not a byte-order mark to skip.
class ClipboardText
{
public:
    explicit ClipboardText(qsizetype estimatedUnits)
        : m_text(estimatedUnits, Qt::Uninitialized)
    {
        // The estimate counts the UTF-8 bytes of the rows already there: copying a few rows takes a
        // few bytes, not a whole block mapped and cleared for nothing.
        m_block.reserve(std::min(std::size_t(estimatedUnits) + 1024, BlockBytes + (BlockBytes >> 2)));
    }

    std::string &block() { return m_block; }
    bool isEmpty() const { return m_used == 0 && m_block.empty(); }

    void flush()
    {
        const qsizetype needed = m_used + qsizetype(m_block.size());
        if (needed > m_text.size())
            m_text.resize(std::max(needed, m_text.size() * 2));
        QChar *begin = m_text.data();
        m_used = m_decoder.appendToBuffer(begin + m_used, QByteArrayView(m_block.data(), qsizetype(m_block.size()))) - begin;
        m_block.clear();
    }

    QString take()
    {
        flush();
        if (m_used == 0)
            return QStringLiteral("");  // rows were there: an empty text, not the null of "nothing to copy"
        m_text.truncate(m_used);
        return std::move(m_text);
    }

private:
    QString m_text;
    qsizetype m_used = 0;
    std::string m_block;
    QStringDecoder m_decoder{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom};
};

// Rows between two progress reports when no packet boundary comes (rows already fetched).
constexpr qsizetype ProgressRows = 4096;

bool goOn(const ExportProgress &progress, qsizetype rowsDone)
{
    return !progress || progress(rowsDone);
}

QString saveErrorText(const QString &path, const QString &reason)
{
    return QCoreApplication::translate("Quillon", "Impossibile salvare \"%1\": %2").arg(path, reason);
}

} // namespace

QByteArray localeFileEncoding()
{
    // Qt has already read the environment's locale (LC_CTYPE) when the application object was made.
    const QByteArray codeset(nl_langinfo(CODESET));
    if (codeset.isEmpty() || codeset == "ANSI_X3.4-1968" || codeset == "ASCII" || isUtf8Name(codeset))
        return QByteArrayLiteral("UTF-8");
    return codeset;
}

ExportResult writeTabSeparatedFile(RowSource &source, const QString &path)
{
    return writeTabSeparatedFile(source, path, localeFileEncoding());
}

ExportResult writeTabSeparatedFile(RowSource &source, const QString &path, const QByteArray &encoding)
{
    return writeTabSeparatedFile(source, path, encoding, {});
}

ExportResult writeTabSeparatedFile(RowSource &source, const QString &path, const QByteArray &encoding,
                                   const ExportProgress &progress)
{
    FileEncoder encoder(encoding);
    if (const QString invalid = encoder.invalidEncodingText(encoding); !invalid.isEmpty())
        return {false, 0, saveErrorText(path, invalid)};

    // QSaveFile writes beside the target and renames only on commit, so the old file survives every
    // failure up to that point.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return {false, 0, saveErrorText(path, file.errorString())};

    std::string block;
    block.reserve(BlockBytes + (BlockBytes >> 2));
    const int columns = source.columnCount();
    for (int column = 0; column < columns; ++column) {
        appendName(block, source.fieldName(column));
        block += '\t';
    }
    block += "\r\n";
    qsizetype lines = 1;

    support::TAntiStressCpu &throttle = *support::TAntiStressCpu::GetInstance(ThrottleIntervalMs);
    try {
        qsizetype row = 0;
        do {
            for (const qsizetype rows = source.rowCount(); row < rows; ++row) {
                if (row % ProgressRows == 0 && row > 0 && !goOn(progress, row)) {
                    file.cancelWriting();
                    return {false, 0, {}, true};
                }
                for (int column = 0; column < columns; ++column) {
                    if (!source.isNull(row, column)) {
                        const std::string_view value = source.valueUtf8(row, column);
                        block.append(value.data(), value.size());
                    }
                    block += '\t';
                    throttle.Sleep(ThrottlePauseMs);
                }
                block += "\r\n";
                ++lines;
                if (block.size() >= BlockBytes) {
                    if (!encoder.write(file, block))
                        return {false, 0, saveErrorText(path, file.errorString())};
                    block.clear();
                }
            }
            if (!goOn(progress, row)) {
                file.cancelWriting();
                return {false, 0, {}, true};
            }
        } while (source.fetchMore());
    } catch (const std::exception &error) {
        // The source's error type belongs to the layer above; its what() carries the user's message
        // as UTF-8, and the half-written file must go whatever was thrown.
        file.cancelWriting();
        return {false, 0, QString::fromUtf8(error.what())};
    }
    if (!encoder.write(file, block) || !file.commit())
        return {false, 0, saveErrorText(path, file.errorString())};
    return {true, lines, {}};
}

QString tabSeparatedClipboardText(RowSource &source)
{
    return *tabSeparatedClipboardText(source, {});
}

std::optional<QString> tabSeparatedClipboardText(RowSource &source, const ExportProgress &progress)
{
    if (source.rowCount() == 0 && !source.fetchMore())
        return QString();

    // The text is decoded block by block into one string sized up front from the rows already there:
    // growing a string of a hundred megabytes step by step costs more in fresh pages than the
    // formatting itself. UTF-8 bytes are never fewer than the UTF-16 units they decode to.
    const int columns = source.columnCount();
    qsizetype estimate = 0;
    for (qsizetype row = 0, rows = source.rowCount(); row < rows; ++row) {
        estimate += columns + 1;
        for (int column = 0; column < columns; ++column)
            estimate += qsizetype(source.valueUtf8(row, column).size());
    }
    ClipboardText text(estimate);

    std::string &block = text.block();
    for (int column = 0; column < columns; ++column) {
        if (column > 0)
            block += '\t';
        appendName(block, source.fieldName(column));
    }

    support::TAntiStressCpu &throttle = *support::TAntiStressCpu::GetInstance(ThrottleIntervalMs);
    qsizetype row = 0;
    do {
        for (const qsizetype rows = source.rowCount(); row < rows; ++row) {
            if (row % ProgressRows == 0 && row > 0 && !goOn(progress, row))
                return std::nullopt;
            // Only between lines: with an empty header (one unnamed column) the first row follows at once.
            if (!text.isEmpty())
                block += "\r\n";
            for (int column = 0; column < columns; ++column) {
                if (column > 0)
                    block += '\t';
                if (!source.isNull(row, column)) {
                    const std::string_view value = source.valueUtf8(row, column);
                    block.append(value.data(), value.size());
                }
                throttle.Sleep(ThrottlePauseMs);
            }
            if (block.size() >= BlockBytes)
                text.flush();
        }
        if (!goOn(progress, row))
            return std::nullopt;
    } while (source.fetchMore());
    return text.take();
}

} // namespace logic
