#pragma once

#include "service/Service.h"

#include <QList>

#include <deque>
#include <functional>
#include <limits>

namespace korvexd {

using Rows = QList<QVariantList>;

// A page of a query's rows and where the next one starts.
struct RowsPage {
    Rows rows;
    QVariant lastKey;  // the key of the last row; the next page is read after it
    bool more = false; // the store may hold rows after lastKey
};

// Reads up to limit rows after the row with key after (null: from the start).
using PageRunner = std::function<RowsPage(const QVariantList& params, const QVariant& after, int limit)>;

// A class query's result. It holds one page of rows at a time and reads the next page
// after the last row's key when the cursor reaches the end of the page (before it moves,
// so a failed read leaves the cursor where it was), so no database
// statement stays open between requests and a long list never sits in memory whole.
// Rows come in the query's order, each at most once; rows written while the client
// reads appear when they lie ahead of the cursor's page. The cursor only moves forward,
// so each row is let go as soon as next() leaves it: what the result set holds
// (heldBytes, charged to the server's memory budget) is at most about one page.
class RowsResultSet final : public ServiceResultSet {
public:
    static constexpr int kPageRows = 256;
    static constexpr qsizetype kNoRowLimit = std::numeric_limits<qsizetype>::max();

    // maxRows: the query answers at most this many rows in all.
    RowsResultSet(QString name, qsizetype paramCount, PageRunner run, qsizetype maxRows = kNoRowLimit,
        int pageRows = kPageRows);

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    QVariantList currentRow() override;
    QList<QVariantList> nextRows(qsizetype max) override;
    bool holdsRows(qsizetype count) const override;
    qint64 heldBytes() const override { return m_heldBytes; }

private:
    // Reads pages until count rows lie beyond the current one or the query has no more.
    void readAhead(qsizetype count);
    void readPage();
    void dropFront(qsizetype count);

    QString m_name;
    qsizetype m_paramCount;
    PageRunner m_run;
    qsizetype m_maxRows;
    int m_pageRows;

    QVariantList m_params;
    QVariant m_lastKey;
    bool m_more = false;             // a further page may follow the one held
    qsizetype m_rowsRead = 0;        // rows read from the store since execute
    std::deque<QVariantList> m_rows; // the front is the current row once next() was true
    bool m_onRow = false;            // next() has moved onto m_rows.front()
    qint64 m_heldBytes = 0;
};

} // namespace korvexd
