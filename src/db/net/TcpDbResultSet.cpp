/*
 * Serves a server query's rows either with one request per next() and column() (rowBatch <= 0) or
 * from batches fetched with "rows". m_batch, m_current and m_lastBatch form the cursor, and
 * execute() resets it so the next next() fetches afresh.
 */
#include "TcpDbResultSet.h"

#include "db/core/KorvexError.h"
#include "protocol/ErrorNumber.h"

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Request;

namespace korvex {

TcpDbResultSet::TcpDbResultSet(std::shared_ptr<TcpConnection> connection, qint64 handle, int rowBatch)
    : m_handle(std::move(connection), handle)
    , m_rowBatch(rowBatch)
{
}

void TcpDbResultSet::execute(const QVariantList& params)
{
    m_handle.call(Request::execute(m_handle.id(), params));
    m_batch.clear();
    m_current = -1;
    m_lastBatch = false;
}

bool TcpDbResultSet::fetchBatch()
{
    m_batch = m_handle.call(Request::rows(m_handle.id(), m_rowBatch)).rows;
    // With rowBatch 100, an answer of 37 rows marks the last batch, so next() after row 37 answers
    // false without a request. A full 100 needs one more request, which may come back empty.
    m_lastBatch = m_batch.size() < m_rowBatch;
    m_current = 0;
    // An empty batch leaves m_current at 0 of 0, so column() throws NoCurrentRow.
    return !m_batch.isEmpty();
}

bool TcpDbResultSet::next()
{
    if (m_rowBatch <= 0)
        return m_handle.call(Request::next(m_handle.id())).value.toBool();
    if (m_current + 1 < m_batch.size()) {
        ++m_current;
        return true;
    }
    if (m_lastBatch) {
        // Setting m_current past the end makes column() after the last row throw instead of
        // returning stale data.
        m_current = m_batch.size();
        return false;
    }
    return fetchBatch();
}

QVariant TcpDbResultSet::column(int oneBased)
{
    if (m_rowBatch <= 0)
        return m_handle.call(Request::column(m_handle.id(), oneBased)).value;
    if (m_current < 0 || m_current >= m_batch.size())
        throw KorvexError(protocol::NoCurrentRow, tr("Ergebnismenge: keine aktuelle Zeile"));
    const QVariantList& row = m_batch.at(m_current);
    if (oneBased < 1 || oneBased > row.size())
        throw KorvexError(protocol::BadArguments,
                          tr("Ergebnismenge: Spalte %1 gibt es nicht (1 bis %2)").arg(oneBased).arg(row.size()));
    return row.at(oneBased - 1);
}

void TcpDbResultSet::close()
{
    m_handle.close();
}

} // namespace korvex
