/*
 * Stores short texts back to back in page-sized byte arrays and names each by a 64-bit handle: the
 * page index above the low 16 bits, the byte offset in them. A record is a header of two
 * variable-length numbers, the data size times two plus a wide flag and then the owner's tag,
 * followed by the characters as Latin-1 bytes or raw UTF-16. Releasing only moves a record's size
 * from used to garbage; compact() copies the surviving records into fresh pages and rewrites their
 * handles.
 */
#include "PackedTexts.h"

#include "TextUtil.h"

#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// Pages stay below the allocator's mmap threshold, and a handle's offset fits 16 bits.
constexpr qsizetype PageSize = 64 * 1024;
constexpr int OffsetBits = 16;

// A record starts with two numbers of 7 bits a byte: data bytes * 2 + wide, and the tag.
qsizetype putNumber(char* out, quint64 value)
{
    // Low seven bits first, high bit set on every byte but the last; e.g. 300 gives 0xAC, then 300
    // >> 7 = 2 gives 0x02: two bytes.
    qsizetype n = 0;
    while (value >= 0x80) {
        out[n++] = char(quint8(value | 0x80));
        value >>= 7;
    }
    out[n++] = char(quint8(value));
    return n;
}

quint64 takeNumber(const char*& in)
{
    quint64 value = 0;
    // There is no end check: the loop stops at the first byte with a clear high bit, so it is only
    // given headers that putNumber wrote.
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*in++);
        value |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return value;
    }
}

// Four characters a step: the rows are short, and a step per character cost more than
// the rest of storing a row.
bool fitsLatin1(QStringView text)
{
    const char16_t* in = text.utf16();
    const qsizetype size = text.size();
    quint64 all = 0;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 four;
        // memcpy reads four UTF-16 units as one 64-bit word without an unaligned or type-punned
        // access.
        std::memcpy(&four, in + i, sizeof four);
        all |= four;
    }
    for (; i < size; ++i)
        all |= in[i];
    // Any character above 0xFF sets a bit in the high byte of its 16-bit lane, which the mask
    // catches; the tail characters land in the lowest lane.
    return (all & 0xFF00FF00FF00FF00ULL) == 0;
}

// The low byte of each of `size` characters, four a step.
void narrow(const char16_t* in, qsizetype size, char* out)
{
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        out[i] = char(in[i]);
        out[i + 1] = char(in[i + 1]);
        out[i + 2] = char(in[i + 2]);
        out[i + 3] = char(in[i + 3]);
    }
    for (; i < size; ++i)
        out[i] = char(in[i]);
}

} // namespace

PackedTexts::Handle PackedTexts::add(QStringView text, quint32 tag)
{
    const bool wide = !fitsLatin1(text);
    const qsizetype bytes = wide ? text.size() * 2 : text.size();
    // Two numbers of at most ten bytes each; a 32-bit tag needs five.
    char header[20];
    // e.g. Latin-1 "abc": 3 * 2 + 0 = 6; two characters, one of them above 0xFF: 4 * 2 + 1 = 9.
    qsizetype headerSize = putNumber(header, quint64(bytes) * 2 + (wide ? 1 : 0));
    headerSize += putNumber(header + headerSize, tag);

    Handle handle = 0;
    char* out = place(headerSize + bytes, handle);
    std::memcpy(out, header, size_t(headerSize));
    out += headerSize;
    if (wide) {
        std::memcpy(out, text.utf16(), size_t(bytes));
    } else {
        // Here bytes equals the character count, one byte a character.
        narrow(text.utf16(), bytes, out);
    }
    return handle;
}

PackedTexts::Record PackedTexts::record(Handle handle) const
{
    // The page index is the handle above OffsetBits, the offset its low 16 bits.
    const QByteArray& page = m_pages.at(qsizetype(handle >> OffsetBits));
    const char* start = page.constData() + (handle & ((Handle(1) << OffsetBits) - 1));
    const char* in = start;
    Record r;
    const quint64 size = takeNumber(in);
    r.tag = quint32(takeNumber(in));
    r.wide = size & 1;
    r.bytes = qsizetype(size / 2);
    r.data = in;
    // The header length is how far the two reads advanced `in`.
    r.recordBytes = (in - start) + r.bytes;
    return r;
}

QString PackedTexts::text(Handle handle) const
{
    const Record r = record(handle);
    if (!r.wide)
        return QString::fromLatin1(r.data, r.bytes);
    // A wide record holds two bytes a character, copied back unchanged.
    QString text(r.bytes / 2, Qt::Uninitialized);
    std::memcpy(text.data(), r.data, size_t(r.bytes));
    return text;
}

QString PackedTexts::field(Handle handle, int index) const
{
    const Record r = record(handle);
    if (r.wide)
        return FieldOf(text(handle), u"\n"_s, index);
    // The Latin-1 path walks the raw bytes with memchr instead of decoding the whole text first.
    if (r.bytes == 0 || index < 1)
        return {};
    const char* end = r.data + r.bytes;
    const char* start = r.data;
    for (int field = 1; field < index; ++field) {
        const void* next = std::memchr(start, '\n', size_t(end - start));
        if (!next)
            return {};
        start = static_cast<const char*>(next) + 1;
    }
    const void* stop = std::memchr(start, '\n', size_t(end - start));
    const char* fieldEnd = stop ? static_cast<const char*>(stop) : end;
    // An empty field gives a null QString, as FieldOf with its empty default fallback does.
    return fieldEnd > start ? QString::fromLatin1(start, fieldEnd - start) : QString();
}

quint32 PackedTexts::tag(Handle handle) const
{
    return record(handle).tag;
}

void PackedTexts::release(Handle handle)
{
    // The bytes stay in their page; only the counts change, so the handle still reads until
    // compact() or clear().
    const qsizetype size = record(handle).recordBytes;
    m_used -= size;
    m_garbage += size;
}

bool PackedTexts::wantsCompaction() const
{
    // e.g. 70000 garbage bytes against 50000 used passes both tests; a store with less than a page
    // of garbage never asks, however much of it is released.
    return m_garbage > PageSize && m_garbage > m_used;
}

void PackedTexts::compact(QVector<Handle>& handles)
{
    PackedTexts fresh;
    // Each record is copied whole, header included, in the order of `handles`; the source pointer
    // and size are taken before place() overwrites the handle.
    for (Handle& handle : handles) {
        const qsizetype offset = qsizetype(handle & ((Handle(1) << OffsetBits) - 1));
        const char* start = m_pages.at(qsizetype(handle >> OffsetBits)).constData() + offset;
        const qsizetype size = record(handle).recordBytes;
        std::memcpy(fresh.place(size, handle), start, size_t(size));
    }
    *this = std::move(fresh);
}

char* PackedTexts::place(qsizetype size, Handle& handle)
{
    // A record that would cross the page end starts a new page; one larger than PageSize gets a
    // page of its own at offset 0.
    if (m_pages.isEmpty() || m_pages.constLast().size() + size > PageSize) {
        m_pages.append(QByteArray());
        // With the whole page reserved, later resizes append without reallocating the buffer.
        m_pages.last().reserve(qMax(PageSize, size));
    }
    QByteArray& page = m_pages.last();
    const qsizetype offset = page.size();
    page.resize(offset + size);
    m_used += size;
    // The offset is at most PageSize minus the record's size, so it fits the 16 offset bits.
    handle = (Handle(m_pages.size() - 1) << OffsetBits) | Handle(offset);
    return page.data() + offset;
}

void PackedTexts::clear()
{
    // Every handle given out before becomes invalid.
    m_pages.clear();
    m_used = 0;
    m_garbage = 0;
}

} // namespace korvex
