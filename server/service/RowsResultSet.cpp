/*
 * Implements a forward-only cursor over a query, reading rows through a PageRunner one page at a
 * time. execute resets all state and reads the first page. next and nextRows call readAhead, which
 * reads further pages after the last key until enough rows wait behind the current one; they then
 * drop the rows the cursor has passed. The deque's front is the current row whenever m_onRow is
 * set, and heldBytes follows every push and pop.
 */
#include "service/RowsResultSet.h"

#include "service/Arguments.h"
#include "service/StoreCall.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

// Memory a row takes, near enough to charge it to the server's budget.
qint64 estimatedBytes(const QVariantList& row)
{
    // For example, a row of two strings of 5 and 3 characters costs the list size, 16, and two
    // QVariants, plus 24 + 10 and 24 + 6 bytes. Other value types count only their QVariant.
    qint64 bytes = qint64(sizeof(QVariantList)) + 16 + row.size() * qint64(sizeof(QVariant));
    for (const QVariant& value : row) {
        if (value.typeId() == QMetaType::QString)
            bytes += 24 + value.toString().size() * qint64(sizeof(QChar));
    }
    return bytes;
}

} // namespace

RowsResultSet::RowsResultSet(QString name, qsizetype paramCount, PageRunner run, qsizetype maxRows, int pageRows)
    : m_name(std::move(name))
    , m_paramCount(paramCount)
    , m_run(std::move(run))
    , m_maxRows(maxRows)
    , m_pageRows(pageRows)
{
}

void RowsResultSet::execute(const QVariantList& params)
{
    args::expectCount(params, m_paramCount, m_name);
    m_rows.clear();
    m_heldBytes = 0;
    m_onRow = false;
    m_params = params;
    m_lastKey = QVariant();
    m_rowsRead = 0;
    m_more = true;
    readPage(); // the first page now, so a query's errors answer execute
}

void RowsResultSet::readPage()
{
    // With maxRows 1000 and 900 rows read, the limit is min(256, 100) = 100. Once 1000 are read it
    // is 0, and reading stops without asking the store.
    const int limit = int(std::min<qsizetype>(m_pageRows, m_maxRows - m_rowsRead));
    if (limit <= 0) {
        m_more = false;
        return;
    }
    RowsPage page = callStore([&] { return m_run(m_params, m_lastKey, limit); }); // the runners read the store
    // An empty page ends reading even if the runner reported more.
    m_more = page.more && !page.rows.isEmpty();
    m_lastKey = std::move(page.lastKey);
    for (QVariantList& row : page.rows) {
        if (m_rowsRead == m_maxRows)
            break;
        m_heldBytes += estimatedBytes(row);
        m_rows.push_back(std::move(row));
        ++m_rowsRead;
    }
}

void RowsResultSet::readAhead(qsizetype count)
{
    const qsizetype current = m_onRow ? 1 : 0;
    while (m_more && qsizetype(m_rows.size()) - current < count)
        readPage();
}

void RowsResultSet::dropFront(qsizetype count)
{
    for (; count > 0 && !m_rows.empty(); --count) {
        m_heldBytes -= estimatedBytes(m_rows.front());
        m_rows.pop_front();
    }
}

bool RowsResultSet::next()
{
    readAhead(1);
    // The row left behind is dropped only after the read, so a read that throws leaves the cursor
    // on it.
    dropFront(m_onRow ? 1 : 0);
    m_onRow = !m_rows.empty();
    return m_onRow;
}

QList<QVariantList> RowsResultSet::nextRows(qsizetype max)
{
    readAhead(max);
    const qsizetype first = m_onRow ? 1 : 0;
    const qsizetype count = std::min<qsizetype>(max, qsizetype(m_rows.size()) - first);
    QList<QVariantList> rows;
    rows.reserve(count);
    for (qsizetype i = first; i < first + count; ++i)
        rows.append(m_rows[size_t(i)]);
    if (count < max) { // the end: the cursor stands past it
        dropFront(qsizetype(m_rows.size()));
        m_onRow = false;
    } else { // on the last row answered
        // Keeps the last answered row as the front. With first 1 and count 3, rows 0 to 2 are
        // dropped and row 3 becomes current.
        dropFront(first + count - 1);
        m_onRow = true;
    }
    return rows;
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
