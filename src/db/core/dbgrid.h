#pragma once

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

private:
    int liveRows() const;

    struct Info {
        QVariant uid;
        bool sw = false;
    };
    QVector<QString> m_rows;   // index 0 is row 1
    QVector<Info> m_info;
    QVector<QVariant> m_deleted;
};

} // namespace korvex
