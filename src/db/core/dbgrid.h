#pragma once

#include "CodeIndex.h"
#include "PackedTexts.h"

#include <QString>
#include <QVariant>
#include <QVector>

namespace korvex {

// The rows of the main window's unbound grid: column texts joined by line feeds,
// per row the server key and the new-row flag, plus the keys of deleted rows.
// Rows are numbered from 1, columns from 0. Grows without limit.
//
// A filter may hold a hundred thousand rows, so a row costs little beyond its text: the
// texts are packed (PackedTexts), the key of a row read from the server is not stored
// when it is the row's own "position key, line feed, number" (it is rebuilt on reading),
// and the codes are indexed as numbers (CodeIndex). Rows read from the server are indexed
// only when the index is first needed: reading a long filter to print or export it never
// asks for it.
class dbgrid {
public:
    // Read and written directly by the owner.
    qint32 rowCount = 0;
    qint16 columnCount = 0;
    qint32 deletedCount = 0;
    bool allFetched = false;
    QVariant readCursor;

    QString DatenTab(int cnt, int col) const;
    void setDatenTab(int cnt, int col, const QString& inh);
    QVariant InfoTabUid(int cnt) const;
    bool InfoTabSw(int cnt) const;
    QVariant DeleteTab(int cnt) const;

    void DatenTabAdd(const QString& inh, bool sw, const QVariant& uid1);
    // Adds a row as the server sent it: not new, its key its own ("position key, line
    // feed, number" of its fields 3 and 1). The same as DatenTabAdd(row, false, that key),
    // without building the key only to find it is the row's own.
    void addReadRow(QStringView row);
    void DeleteTabAdd(int bookmark);
    // Row cnt's whole text (its column values, each followed by a line feed).
    QString DatenTabRow(int cnt) const;
    // Puts a row back before row cnt (rowCount + 1: at the end), as a removal took it out:
    // text, new-row flag and key. The rows from cnt on move one place up.
    void DatenTabInsert(int cnt, const QString& inh, bool sw, const QVariant& uid1);

    // Empties the table for a newly shown filter: no rows, no deletions, nothing read.
    void reset(qint16 columns);
    // Whether some row holds `code` in column 0; answered from an index of the codes,
    // so a check costs the same in a table of a hundred rows or of a hundred thousand.
    bool holdsCode(const QString& code) const;
    // Rows added since the last load, and whether anything waits for a save.
    int unsavedRows() const { return m_unsaved; }
    bool hasChanges() const { return m_unsaved > 0 || deletedCount > 0; }

private:
    // The tag stored with a row's text: its new-row flag and where its key comes from.
    enum Tag : quint32 {
        NewRow = 1,
        NoKey = 0 << 1,     // an invalid QVariant
        OwnKey = 1 << 1,    // the row's field 3, a line feed and its field 1
        StoredKey = 2 << 1, // m_keys at tag >> KeyShift
        KeyKind = 3 << 1,
    };
    static constexpr int KeyShift = 3;

    int liveRows() const;
    // Drops the stored entries past the live rows (the owner may have lowered rowCount).
    void dropDeadRows();
    PackedTexts::Handle store(QStringView row, bool sw, const QVariant& uid);
    // Makes room for one more row at the end: drops dead entries, fills a raised count.
    void prepareAppend();
    QString ownKey(PackedTexts::Handle handle) const;
    // Forgets the row's text; its key and code go with it.
    void release(qsizetype index);
    // Adds the codes of the rows not indexed yet (the last ones read from the server).
    void indexRows() const;

    QVector<PackedTexts::Handle> m_rows; // index 0 is row 1
    PackedTexts m_texts;
    QVector<QVariant> m_keys; // keys that are not the row's own key text
    QVector<QVariant> m_deleted;
    mutable CodeIndex m_codes;     // column 0 of the stored rows before m_indexed
    mutable qsizetype m_indexed = 0; // rows from here on are not in m_codes yet
    int m_unsaved = 0;
};

} // namespace korvex
