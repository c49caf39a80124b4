#pragma once

#include "service/Service.h"

#include <QList>

#include <deque>
#include <functional>

namespace korvexd {

using Rows = QList<QVariantList>;
using QueryRunner = std::function<Rows(const QVariantList& params)>;

// A class query's result: execute runs the query and keeps its rows (queries are
// bounded, so holding them keeps no database statement open between requests). The
// cursor only moves forward, so each row is let go as soon as next() leaves it: what the
// result set holds (heldBytes, charged to the server's memory budget) shrinks as the
// client reads.
class RowsResultSet final : public ServiceResultSet {
public:
    RowsResultSet(QString name, qsizetype paramCount, QueryRunner run);

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    QVariantList currentRow() override;
    qint64 heldBytes() const override { return m_heldBytes; }

private:
    QString m_name;
    qsizetype m_paramCount;
    QueryRunner m_run;
    std::deque<QVariantList> m_rows; // the front is the current row once next() was true
    bool m_onRow = false;            // next() has moved onto m_rows.front()
    qint64 m_heldBytes = 0;
};

} // namespace korvexd
