#pragma once

#include <QList>
#include <QString>

namespace korvex {

class DbObject;

// Reads the entries of a filter from korvexd many at a time: one call of Filter.Auswahl
// "PosLesenBlock" answers a block of entries after a cursor, where the read methods of
// the types ("ArtPosLesen", ...) answer one. What comes back is exactly what as many
// calls of the type's read method would answer, so the caller keeps its reading rules
// (cursor, end, row keys) as they are. A server that does not know the block method
// (error 5004) is read one entry per call from then on.
//
// Nothing is held between two reads: every block is asked for when it is needed, so a
// write of this or any other session that ended before is seen as the next block shows it.
class FilterEntryReader final {
public:
    // Entries one call asks for at most: about 300 KB of answer, a few milliseconds.
    static constexpr int BlockEntries = 5000;

    // One entry's answer: the next cursor ("" when the filter has no further entry, the
    // row then being empty) and the row text.
    struct Answer {
        QString cursor;
        QString row;
    };

    // Up to `count` answers after `cursor` of filter `number` of type `typ` ("A", "K",
    // "L"), in order: fewer only when the filter ends, the last one then being the end's.
    // Throws KorvexError as the server call does; a failed call gives nothing.
    QList<Answer> read(DbObject& filter, const QString& firma, const QString& number, const QString& typ,
                       const QString& cursor, int count);

    // "ArtPosLesen", "KundPosLesen" or "LiefPosLesen" (articles for anything else).
    static QString singleReadMethod(const QString& typ);
    // A block's answer split into its entries' answers (an empty text, like an empty
    // single answer, is the end's); throws KorvexError (ProtocolViolation) for a text
    // that is not such a block of at most `count`.
    static QList<Answer> parseBlock(const QString& block, int count);

private:
    QList<Answer> readOneByOne(DbObject& filter, const QString& firma, const QString& number, const QString& typ,
                               const QString& cursor, int count);

    bool m_blocksRefused = false;
};

} // namespace korvex
