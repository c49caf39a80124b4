#pragma once

#include "service/Service.h"

#include <QList>

#include <functional>

namespace korvexd {

using Rows = QList<QVariantList>;
using QueryRunner = std::function<Rows(const QVariantList& params)>;

// A class query's result: execute runs the query and keeps its rows (queries are
// bounded, so holding them keeps no database statement open between requests).
class RowsResultSet final : public ServiceResultSet {
public:
    RowsResultSet(QString name, qsizetype paramCount, QueryRunner run);

    void execute(const QVariantList& params) override;
    bool next() override;
    QVariant column(int oneBased) override;
    QVariantList currentRow() override;

private:
    QString m_name;
    qsizetype m_paramCount;
    QueryRunner m_run;
    Rows m_rows;
    qsizetype m_current = -1; // -1 before the first next(), size() after the last row
};

} // namespace korvexd
