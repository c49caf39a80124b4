#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

namespace korvex {

// Many short texts kept with little more memory than their characters: one after another
// in pages of 64 KiB, each in Latin-1 (one byte a character) when it fits and in UTF-16
// otherwise, so every text comes back exactly as it went in. A text carries a small tag
// of the owner's. A handle names a stored text; it stays valid until the text is
// released or the store compacted.
//
// One QString per text would cost a heap block, its header and two bytes a character:
// for the short rows of a filter that is three to four times their text.
class PackedTexts final {
public:
    using Handle = quint64;

    Handle add(QStringView text, quint32 tag);
    QString text(Handle handle) const;
    // FieldOf(text, "\n", index) without decoding the rest of the text.
    QString field(Handle handle, int index) const;
    quint32 tag(Handle handle) const;
    // The text is no longer used: its bytes count as garbage until compact().
    void release(Handle handle);

    // Whether more bytes are garbage than in use (and enough to be worth a copy).
    bool wantsCompaction() const;
    // Copies the texts named by `handles` into fresh pages and rewrites the handles;
    // every other text is dropped.
    void compact(QVector<Handle>& handles);
    void clear();

private:
    struct Record {
        const char* data = nullptr;
        qsizetype bytes = 0;
        bool wide = false; // UTF-16 rather than Latin-1
        quint32 tag = 0;
        qsizetype recordBytes = 0; // header and data
    };
    Record record(Handle handle) const;
    // Room for a record of `size` bytes at the end of the last page (or a new one).
    char* place(qsizetype size, Handle& handle);

    QVector<QByteArray> m_pages;
    qsizetype m_used = 0;    // bytes of records in use
    qsizetype m_garbage = 0; // bytes of released records
};

} // namespace korvex
