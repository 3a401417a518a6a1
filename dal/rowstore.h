#pragma once

#include "dal/fieldinfo.h"
#include "dal/options.h"

#include <QString>
#include <QStringView>

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace dal {

// Compact storage for fetched rows: every value is kept as its exact UTF-8 text (or NULL) in large
// chunks, with one small offset table per row (two bytes a cell for the usual row, four for a row
// of 32 KiB of text or more). A million rows of six columns cost little more than their text,
// where a QVariant per cell costs several times that.
//
// Values are the database's own text form: decimals keep every digit, dates and times are ISO 8601
// ("2024-02-29", "13:45:56.789", "2024-02-29 13:45:56.789"), booleans "true"/"false" where the
// engine has a boolean type, binary data as lower-case hexadecimal.
//
// Built on the worker thread packet by packet, read on the UI thread; the owner hands packets over,
// the store itself has no locking.
class RowStore
{
public:
    RowStore() = default;
    RowStore(RowStore &&) noexcept = default;
    RowStore &operator=(RowStore &&) noexcept = default;

    // Forgets every row and takes the columns of a new result; the format options decide how
    // Text fields read (trailing spaces trimmed, empty text read as NULL). The value as fetched is
    // kept whole all the same: the update path finds a row by what the database holds, not by
    // what the grid shows ('abc  ' and 'abc' are two different rows).
    void reset(const FieldList &fields, const FormatOptions &format = {});
    int columnCount() const { return int(m_isString.size()); }
    qsizetype rowCount() const { return qsizetype(m_rows.size()); }

    // Building one row: beginRow, one add call per column in order, endRow.
    void beginRow();
    void addNull();
    void addUtf8(const char *data, qsizetype length);
    void addUtf8(std::string_view text) { addUtf8(text.data(), qsizetype(text.size())); }
    void addText(QStringView text);
    void endRow();

    bool isNull(qsizetype row, int column) const;
    std::string_view utf8(qsizetype row, int column) const;  // empty for NULL
    QString text(qsizetype row, int column) const;           // empty for NULL

    // The value exactly as it was added, before the format options: what the database holds.
    bool storedIsNull(qsizetype row, int column) const;
    QString storedText(qsizetype row, int column) const;     // empty for NULL

    // Moves every row of other to the end of this store (the packet hand-over from the worker).
    void append(RowStore &&other);

    // Editing, for rows written back through a data set: a new row is built at the end as usual,
    // then takes the place of an existing one. The replaced text stays in its chunk until reset.
    void moveLastRowTo(qsizetype row);
    void removeRow(qsizetype row);

    std::size_t memoryBytes() const;

private:
    // The top bit of chunk marks a row whose offset table has four bytes a cell.
    struct RowRef
    {
        std::uint32_t chunk;
        std::uint32_t offset;
    };
    static constexpr std::uint32_t WideRow = 0x80000000u;
    const char *rowStart(const RowRef &ref) const;
    // The end offset of a cell's text, and whether the cell is NULL.
    std::uint32_t cellEnd(const char *row, bool wide, int column, bool *isNull) const;
    std::size_t rowBytes(const RowRef &ref) const;
    std::string_view storedUtf8(qsizetype row, int column) const;
    // The stored bytes as the format options present them.
    std::string_view presented(std::string_view stored, int column) const;
    char *allocate(std::size_t bytes, RowRef &where);

    std::vector<bool> m_isString;
    FormatOptions m_format;
    // Large chunks are mapped on their own (see allocate); the deleter knows which is which.
    struct ChunkFree
    {
        std::size_t mappedBytes = 0;  // 0: from the heap
        void operator()(char *chunk) const;
    };
    using Chunk = std::unique_ptr<char, ChunkFree>;
    static Chunk newChunk(std::size_t bytes);
    std::vector<Chunk> m_chunks;
    std::vector<std::size_t> m_chunkSizes;
    std::size_t m_chunkUsed = 0;
    std::vector<RowRef> m_rows;

    // The row being built.
    std::vector<std::uint32_t> m_cellEnds;
    std::string m_scratch;
};

} // namespace dal
