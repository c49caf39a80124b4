#include "service/RowsResultSet.h"

#include "service/Arguments.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

// Memory a row takes, near enough to charge it to the server's budget.
qint64 estimatedBytes(const QVariantList& row)
{
    qint64 bytes = qint64(sizeof(QVariantList)) + 16 + row.size() * qint64(sizeof(QVariant));
    for (const QVariant& value : row) {
        if (value.typeId() == QMetaType::QString)
            bytes += 24 + value.toString().size() * qint64(sizeof(QChar));
    }
    return bytes;
}

} // namespace

RowsResultSet::RowsResultSet(QString name, qsizetype paramCount, QueryRunner run)
    : m_name(std::move(name))
    , m_paramCount(paramCount)
    , m_run(std::move(run))
{
}

void RowsResultSet::execute(const QVariantList& params)
{
    args::expectCount(params, m_paramCount, m_name);
    m_rows.clear();
    m_heldBytes = 0;
    m_onRow = false;
    Rows rows = m_run(params);
    for (QVariantList& row : rows) {
        m_heldBytes += estimatedBytes(row);
        m_rows.push_back(std::move(row));
    }
}

bool RowsResultSet::next()
{
    if (m_onRow && !m_rows.empty()) {
        m_heldBytes -= estimatedBytes(m_rows.front());
        m_rows.pop_front();
    }
    m_onRow = !m_rows.empty();
    return m_onRow;
}

QVariantList RowsResultSet::currentRow()
{
    if (!m_onRow || m_rows.empty())
        throw ServiceError(NoCurrentRow, u"%1: keine aktuelle Zeile"_s.arg(m_name));
    return m_rows.front();
}

QVariant RowsResultSet::column(int oneBased)
{
    const QVariantList row = currentRow();
    if (oneBased < 1 || oneBased > row.size())
        throw ServiceError(BadArguments, u"%1: Spalte %2 gibt es nicht (1 bis %3)"_s.arg(m_name).arg(oneBased).arg(row.size()));
    return row.at(oneBased - 1);
}

} // namespace korvexd
