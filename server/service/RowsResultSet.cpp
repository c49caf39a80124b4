#include "service/RowsResultSet.h"

#include "service/Arguments.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

RowsResultSet::RowsResultSet(QString name, qsizetype paramCount, QueryRunner run)
    : m_name(std::move(name))
    , m_paramCount(paramCount)
    , m_run(std::move(run))
{
}

void RowsResultSet::execute(const QVariantList& params)
{
    args::expectCount(params, m_paramCount, m_name);
    m_rows = m_run(params);
    m_current = -1;
}

bool RowsResultSet::next()
{
    if (m_current < m_rows.size())
        ++m_current;
    return m_current < m_rows.size();
}

QVariantList RowsResultSet::currentRow()
{
    if (m_current < 0 || m_current >= m_rows.size())
        throw ServiceError(NoCurrentRow, u"%1: keine aktuelle Zeile"_s.arg(m_name));
    return m_rows.at(m_current);
}

QVariant RowsResultSet::column(int oneBased)
{
    const QVariantList row = currentRow();
    if (oneBased < 1 || oneBased > row.size())
        throw ServiceError(BadArguments, u"%1: Spalte %2 gibt es nicht (1 bis %3)"_s.arg(m_name).arg(oneBased).arg(row.size()));
    return row.at(oneBased - 1);
}

} // namespace korvexd
