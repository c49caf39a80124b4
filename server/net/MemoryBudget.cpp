/*
 * Splits the budget into a reserve for each possible session plus one shared pool, and keeps the
 * running totals and the peak under one mutex so that sessions on different threads can charge it
 * at once.
 */
#include "MemoryBudget.h"

#include <algorithm>

namespace korvexd {

// Example: total 1000, maxSessions 10 gives a reserve of 1000/2/10 = 50, a shared limit of 1000 −
// 500 = 500, and a cap of at least 50; a maxSessions of 0 or less counts as 1.
MemoryBudget::MemoryBudget(qint64 total, int maxSessions, qint64 perSessionCap)
    : m_total(total)
    , m_reserve(total / 2 / std::max(1, maxSessions))
    , m_sharedLimit(total - m_reserve * std::max(1, maxSessions))
    , m_cap(std::max(perSessionCap, m_reserve))
{
}

qint64 MemoryBudget::inUse() const
{
    const std::lock_guard lock(m_mutex);
    return m_inUse;
}

qint64 MemoryBudget::peak() const
{
    const std::lock_guard lock(m_mutex);
    return m_peak;
}

bool MemoryBudget::mayGrow(qint64 held) const
{
    // m_reserve never changes after construction, so a session still within its reserve is
    // answered without taking the lock.
    if (held < m_reserve)
        return true;
    const std::lock_guard lock(m_mutex);
    return held < m_cap && m_sharedInUse < m_sharedLimit;
}

void MemoryBudget::change(qint64 before, qint64 after)
{
    const std::lock_guard lock(m_mutex);
    m_inUse += after - before;
    m_sharedInUse += sharedPart(after) - sharedPart(before);
    m_peak = std::max(m_peak, m_inUse);
}

} // namespace korvexd
