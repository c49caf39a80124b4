/*
 * Adapts the main window's filter table to the row source: codes and descriptions come from its
 * columns 0 and 1.
 */
#include "FilterRowSource.h"

#include "db/core/dbgrid.h"

namespace korvex {

TableRowSource::TableRowSource(const dbgrid& table, Reader readRemaining)
    : m_table(table)
    , m_readRemaining(std::move(readRemaining))
{
}

bool TableRowSource::readAll(const Progress& progress)
{
    // A complete table, or no reader, counts as read.
    if (m_table.allFetched || !m_readRemaining)
        return true;
    return m_readRemaining(progress);
}

int TableRowSource::rowCount() const
{
    return m_table.rowCount;
}

QString TableRowSource::code(int row) const
{
    return m_table.DatenTab(row, 0);
}

QString TableRowSource::description(int row) const
{
    return m_table.DatenTab(row, 1);
}

} // namespace korvex
