/*
 * Serves scripted rows from a FakeDbServer to the code under test and writes each step to the
 * server's log. execute() fetches the rows and rewinds the cursor, next() moves through them, and
 * column() reads the current row. The server's openHandles counts the set as open from
 * construction until the first close().
 */
#include "FakeDbResultSet.h"

#include "db/core/KorvexError.h"

namespace korvex::test {

FakeDbResultSet::FakeDbResultSet(FakeDbServer& server, QString className, QString query)
    : m_server(server)
    , m_className(std::move(className))
    , m_query(std::move(query))
{
    // Counted from construction, so a test can check that every set handed out was closed again.
    ++m_server.openHandles;
}

FakeDbResultSet::~FakeDbResultSet()
{
    if (!m_open)
        return;
    // close() logs, and a failure scripted for "close" can throw there, so it must not leave the
    // destructor.
    try {
        close();
    } catch (const KorvexError&) {
        // A failing close is ignored, as everywhere.
    }
}

QString FakeDbResultSet::name() const
{
    return m_className + QLatin1Char('.') + m_query;
}

void FakeDbResultSet::execute(const QVariantList& params)
{
    // Logged before the rows are fetched, so a failure scripted for "execute" throws and keeps the
    // previous rows and cursor.
    m_server.record(QLatin1String("execute ") + name() + QLatin1Char('(') + FakeDbServer::joined(params) + QLatin1Char(')'));
    m_rows = m_server.answerQuery(m_className, m_query, params);
    // Before the first row, so the first next() lands on row 0.
    m_row = -1;
}

bool FakeDbResultSet::next()
{
    m_server.record(QLatin1String("next ") + name());
    // The cursor stops at m_rows.size(). With 2 rows, next() gives true, true, then false every
    // time after that.
    if (m_row < m_rows.size())
        ++m_row;
    return m_row < m_rows.size();
}

QVariant FakeDbResultSet::column(int oneBased)
{
    m_server.record(QLatin1String("column ") + name() + QLatin1Char(' ') + QString::number(oneBased));
    if (m_row < 0 || m_row >= m_rows.size())
        return {};
    // Columns are 1-based: column 1 is index 0. Column 0 or one past the row's end gives a null
    // QVariant.
    return m_rows.at(m_row).value(oneBased - 1);
}

void FakeDbResultSet::close()
{
    // Only the first close() lowers openHandles, but every call is still logged.
    if (m_open) {
        m_open = false;
        --m_server.openHandles;
    }
    m_server.record(QLatin1String("close ") + name());
}

} // namespace korvex::test
