#include "dal/rowstore.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <sys/mman.h>

namespace dal {

namespace {
constexpr std::size_t ChunkBytes = 4u << 20;
constexpr std::size_t HugePage = 2u << 20;
// Under AddressSanitizer every chunk stays on the heap, where a read past a row is caught.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MapLargeChunks = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool MapLargeChunks = false;
#else
constexpr bool MapLargeChunks = true;
#endif
#else
constexpr bool MapLargeChunks = true;
#endif
// From this much stored text on, append() takes the other store's chunks over instead of copying.
constexpr std::size_t AdoptBytes = 1u << 20;
// The top bit of a cell's end offset marks NULL: in a four-byte entry, and in a two-byte one, which
// a row takes while its text stays under 32 KiB.
constexpr std::uint32_t NullBit = 0x80000000u;
constexpr std::uint32_t OffsetMask = 0x7fffffffu;
constexpr std::uint16_t NarrowNullBit = 0x8000u;
constexpr std::uint16_t NarrowOffsetMask = 0x7fffu;
constexpr std::size_t NarrowLimit = 0x8000u;
} // namespace

void RowStore::reset(const FieldList &fields, const FormatOptions &format)
{
    m_isString.assign(std::size_t(fields.size()), false);
    for (qsizetype i = 0; i < fields.size(); ++i)
        m_isString[std::size_t(i)] = fields.at(i).isString();
    m_format = format;
    m_chunks.clear();
    m_chunkSizes.clear();
    m_chunkUsed = 0;
    m_rows.clear();
    m_cellEnds.clear();
    m_scratch.clear();
}

void RowStore::beginRow()
{
    m_cellEnds.clear();
    m_scratch.clear();
}

void RowStore::addNull()
{
    m_cellEnds.push_back(std::uint32_t(m_scratch.size()) | NullBit);
}

void RowStore::addUtf8(const char *data, qsizetype length)
{
    m_scratch.append(data, std::size_t(length));
    m_cellEnds.push_back(std::uint32_t(m_scratch.size()));
}

void RowStore::addText(QStringView text)
{
    const QByteArray utf8 = text.toUtf8();
    addUtf8(utf8.constData(), utf8.size());
}

void RowStore::ChunkFree::operator()(char *chunk) const
{
    if (mappedBytes)
        munmap(chunk, mappedBytes);
    else
        delete[] chunk;
}

RowStore::Chunk RowStore::newChunk(std::size_t bytes)
{
    // Not zeroed: every byte handed out is written at once, and the pages of a chunk's unused tail
    // are never touched, so they cost no memory.
    if (bytes < ChunkBytes || !MapLargeChunks)
        return Chunk(new char[bytes]);
    // A chunk of full size gets a mapping of its own on huge-page boundaries, with huge pages asked
    // for: filling a million rows took one page fault per 4 KiB, a quarter of the fetch's time.
    // The last chunk's touched part then rounds up to 2 MiB at most.
    const std::size_t mapped = (bytes + HugePage - 1) / HugePage * HugePage + HugePage;
    void *area = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        return Chunk(new char[bytes]);
    auto *start = static_cast<char *>(area);
    auto *aligned = reinterpret_cast<char *>((reinterpret_cast<std::uintptr_t>(start) + HugePage - 1) / HugePage * HugePage);
    const std::size_t kept = mapped - HugePage;
    if (aligned > start)
        munmap(start, std::size_t(aligned - start));
    if (aligned + kept < start + mapped)
        munmap(aligned + kept, std::size_t(start + mapped - (aligned + kept)));
    madvise(aligned, kept, MADV_HUGEPAGE);
    return Chunk(aligned, ChunkFree{kept});
}

char *RowStore::allocate(std::size_t bytes, RowRef &where)
{
    // Rows are packed without padding: offset tables are read with memcpy, which needs no alignment.
    if (m_chunks.empty() || m_chunkUsed + bytes > m_chunkSizes.back()) {
        // Chunks grow from small to ChunkBytes, so a packet of a few rows does not cost megabytes.
        const std::size_t grown = m_chunkSizes.empty() ? std::size_t(64u << 10) : std::min(ChunkBytes, m_chunkSizes.back() * 2);
        const std::size_t size = std::max(grown, bytes);
        m_chunks.push_back(newChunk(size));
        m_chunkSizes.push_back(size);
        m_chunkUsed = 0;
    }
    where.chunk = std::uint32_t(m_chunks.size() - 1);
    where.offset = std::uint32_t(m_chunkUsed);
    char *at = m_chunks.back().get() + m_chunkUsed;
    m_chunkUsed += bytes;
    return at;
}

void RowStore::endRow()
{
    // A short row is padded with NULLs so that reading never runs past the row.
    while (m_cellEnds.size() < m_isString.size())
        addNull();
    const std::size_t cells = m_cellEnds.size();
    const bool wide = m_scratch.size() >= NarrowLimit;
    const std::size_t header = cells * (wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t));
    RowRef ref{};
    char *at = allocate(header + m_scratch.size(), ref);
    if (wide) {
        ref.chunk |= WideRow;
        std::memcpy(at, m_cellEnds.data(), header);
    } else {
        for (std::size_t i = 0; i < cells; ++i) {
            const std::uint32_t end = m_cellEnds[i];
            const auto narrow = std::uint16_t((end & OffsetMask) | ((end & NullBit) ? NarrowNullBit : 0u));
            std::memcpy(at + i * sizeof narrow, &narrow, sizeof narrow);
        }
    }
    if (!m_scratch.empty())
        std::memcpy(at + header, m_scratch.data(), m_scratch.size());
    m_rows.push_back(ref);
}

const char *RowStore::rowStart(const RowRef &ref) const
{
    return m_chunks[ref.chunk & ~WideRow].get() + ref.offset;
}

std::uint32_t RowStore::cellEnd(const char *row, bool wide, int column, bool *isNull) const
{
    if (wide) {
        std::uint32_t end = 0;
        std::memcpy(&end, row + std::size_t(column) * sizeof end, sizeof end);
        if (isNull)
            *isNull = (end & NullBit) != 0;
        return end & OffsetMask;
    }
    std::uint16_t end = 0;
    std::memcpy(&end, row + std::size_t(column) * sizeof end, sizeof end);
    if (isNull)
        *isNull = (end & NarrowNullBit) != 0;
    return end & NarrowOffsetMask;
}

std::size_t RowStore::rowBytes(const RowRef &ref) const
{
    const int columns = columnCount();
    const bool wide = (ref.chunk & WideRow) != 0;
    const std::size_t header = std::size_t(columns) * (wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t));
    return columns == 0 ? 0 : header + cellEnd(rowStart(ref), wide, columns - 1, nullptr);
}

std::string_view RowStore::presented(std::string_view stored, int column) const
{
    if (!m_isString[std::size_t(column)] || !m_format.strsTrim)
        return stored;
    std::size_t length = stored.size();
    while (length > 0 && stored[length - 1] == ' ')
        --length;
    return stored.substr(0, length);
}

bool RowStore::storedIsNull(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return true;
    const RowRef &ref = m_rows[std::size_t(row)];
    bool null = false;
    cellEnd(rowStart(ref), (ref.chunk & WideRow) != 0, column, &null);
    return null;
}

bool RowStore::isNull(qsizetype row, int column) const
{
    if (storedIsNull(row, column))
        return true;
    return m_format.strsEmpty2Null && m_isString[std::size_t(column)] && presented(storedUtf8(row, column), column).empty();
}

std::string_view RowStore::storedUtf8(qsizetype row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
        return {};
    const RowRef &ref = m_rows[std::size_t(row)];
    const bool wide = (ref.chunk & WideRow) != 0;
    const char *start = rowStart(ref);
    bool null = false;
    const std::uint32_t end = cellEnd(start, wide, column, &null);
    if (null)
        return {};
    const std::uint32_t begin = column == 0 ? 0 : cellEnd(start, wide, column - 1, nullptr);
    const char *data = start + std::size_t(columnCount()) * (wide ? sizeof(std::uint32_t) : sizeof(std::uint16_t));
    return std::string_view(data + begin, end - begin);
}

std::string_view RowStore::utf8(qsizetype row, int column) const
{
    const std::string_view stored = storedUtf8(row, column);
    return stored.empty() ? stored : presented(stored, column);
}

QString RowStore::text(qsizetype row, int column) const
{
    const std::string_view bytes = utf8(row, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

QString RowStore::storedText(qsizetype row, int column) const
{
    const std::string_view bytes = storedUtf8(row, column);
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

void RowStore::append(RowStore &&other)
{
    if (m_isString.empty())
        m_isString = other.m_isString;
    std::size_t otherBytes = 0;
    for (std::size_t size : other.m_chunkSizes)
        otherBytes += size;
    if (otherBytes >= AdoptBytes) {
        // A large hand-over (a whole result read at once) keeps its chunks instead of being
        // copied, so reading a result whole never needs its memory twice. The unused tail of this
        // store's last chunk is given up.
        const auto base = std::uint32_t(m_chunks.size());
        for (RowRef &ref : other.m_rows)
            ref.chunk += base;  // below the wide-row bit: there are never 2^31 chunks
        if (other.m_rows.size() >= m_rows.size()) {
            // The larger row table is the one kept, with the few rows before it moved in front:
            // growing the small one to a million rows beside it would be the fetch's peak.
            other.m_rows.insert(other.m_rows.begin(), m_rows.begin(), m_rows.end());
            m_rows = std::move(other.m_rows);
        } else {
            m_rows.insert(m_rows.end(), other.m_rows.begin(), other.m_rows.end());
        }
        for (auto &chunk : other.m_chunks)
            m_chunks.push_back(std::move(chunk));
        m_chunkSizes.insert(m_chunkSizes.end(), other.m_chunkSizes.begin(), other.m_chunkSizes.end());
        m_chunkUsed = other.m_chunkUsed;
        other.reset({}, other.m_format);
        return;
    }
    // Geometric growth: reserving the exact size on every packet copied the whole row table each
    // time, quadratic over a million rows (36 s of CPU for 2,000 packets of 500).
    const std::size_t needed = m_rows.size() + other.m_rows.size();
    if (needed > m_rows.capacity())
        m_rows.reserve(std::max(needed, m_rows.capacity() * 2));
    for (const RowRef &from : other.m_rows) {
        const std::size_t bytes = other.rowBytes(from);
        RowRef ref{};
        char *at = allocate(bytes, ref);
        std::memcpy(at, other.rowStart(from), bytes);
        ref.chunk |= from.chunk & WideRow;
        m_rows.push_back(ref);
    }
    other.reset({}, other.m_format);
}

void RowStore::moveLastRowTo(qsizetype row)
{
    if (row < 0 || row >= rowCount() - 1)
        return;
    m_rows[std::size_t(row)] = m_rows.back();
    m_rows.pop_back();
}

void RowStore::removeRow(qsizetype row)
{
    if (row < 0 || row >= rowCount())
        return;
    m_rows.erase(m_rows.begin() + row);
}

std::size_t RowStore::memoryBytes() const
{
    std::size_t total = m_rows.capacity() * sizeof(RowRef);
    for (std::size_t size : m_chunkSizes)
        total += size;
    return total;
}

} // namespace dal
