#pragma once

#include <QHash>
#include <QString>
#include <QVariant>
#include <QVector>

namespace korvex {

// The rows of the main window's unbound grid: column texts joined by line feeds,
// per row the server key and the new-row flag, plus the keys of deleted rows.
// Rows are numbered from 1, columns from 0. Grows without limit.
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
    void DeleteTabAdd(int bookmark);

    // Empties the table for a newly shown filter: no rows, no deletions, nothing read.
    void reset(qint16 columns);
    // Whether some row holds `code` in column 0; answered from an index of the codes,
    // so a check costs the same in a table of a hundred rows or of a hundred thousand.
    bool holdsCode(const QString& code) const;
    // Rows added since the last load, and whether anything waits for a save.
    int unsavedRows() const { return m_unsaved; }
    bool hasChanges() const { return m_unsaved > 0 || deletedCount > 0; }

private:
    int liveRows() const;
    // Drops the stored entries past the live rows (the owner may have lowered rowCount).
    void dropDeadRows();
    void indexRow(const QString& row, int delta);

    struct Info {
        QVariant uid;
        bool sw = false;
    };
    QVector<QString> m_rows;   // index 0 is row 1
    QVector<Info> m_info;
    QVector<QVariant> m_deleted;
    QHash<QString, int> m_codes; // column 0 of every stored row -> how many rows hold it
    int m_unsaved = 0;
};

} // namespace korvex
