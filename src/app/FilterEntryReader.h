#pragma once

#include <QList>
#include <QString>

namespace korvex {

class DbObject;

// Reads the entries of a filter from korvexd many at a time: one call of Filter.Auswahl
// "PosLesenBlock" answers a block of entries after a cursor, where the read methods of
// the types ("ArtPosLesen", ...) answer one. What comes back is exactly what as many
// calls of the type's read method would answer, so the caller keeps its reading rules
// (cursor, end, row keys) as they are. It is the only way entries are read: a korvexd
// without the method answers 5004, which fails the read as any server error does.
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

    // The same, as views into the text of the block it came in.
    struct AnswerView {
        QStringView cursor;
        QStringView row;
    };

    // A block as the server answered it: its text and the answers of its entries, which
    // point into that text (so it is never changed).
    struct Block {
        QString text;
        QList<AnswerView> answers;
    };

    // Up to `count` answers after `cursor` of filter `number` of type `typ` ("A", "K",
    // "L"), in order: fewer only when the filter ends, the last one then being the end's.
    // Throws KorvexError as the server call does; a failed call gives nothing.
    static Block read(DbObject& filter, const QString& firma, const QString& number, const QString& typ,
                      const QString& cursor, int count);

    // A block's answer split into its entries' answers (an empty text, like an empty
    // single answer, is the end's); throws KorvexError (ProtocolViolation) for a text
    // that is not such a block of at most `count`. The views point into `block`.
    static QList<AnswerView> splitBlock(QStringView block, int count);
    // The same, each answer's texts copied.
    static QList<Answer> parseBlock(const QString& block, int count);
};

} // namespace korvex
