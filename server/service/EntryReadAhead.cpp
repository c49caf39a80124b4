#include "service/EntryReadAhead.h"

#include "store/Store.h"

#include <algorithm>

namespace korvexd {

EntryReadAhead::EntryReadAhead(std::shared_ptr<Store> store, int firstAhead)
    : m_store(std::move(store))
    , m_firstAhead(std::max(1, firstAhead))
    , m_ahead(m_firstAhead)
{
}

bool EntryReadAhead::continuesAt(const FilterPosition& at) const
{
    return m_readAt.isValid() && at.after == m_next.after && at.filter == m_next.filter && at.typ == m_next.typ
        && at.firma == m_next.firma;
}

bool EntryReadAhead::takeHeld(const FilterPosition& at, std::optional<FilterEntry>* entry)
{
    if (!continuesAt(at) || m_store->writesEnded() != m_writesSeen || m_readAt.hasExpired(kFreshMs))
        return false;
    if (m_taken < m_entries.size()) {
        *entry = m_entries.at(m_taken++);
        m_next.after = (*entry)->pos;
        return true;
    }
    if (m_endHeld) {
        entry->reset();
        return true;
    }
    return false;
}

std::optional<FilterEntry> EntryReadAhead::take(const FilterPosition& at)
{
    std::optional<FilterEntry> entry;
    if (takeHeld(at, &entry))
        return entry;
    // Reading on from the end of what was held: the reader goes through the filter.
    const bool readingOn = continuesAt(at) && m_taken == m_entries.size();
    m_ahead = readingOn ? std::min(m_ahead * 2, kMostAhead) : m_firstAhead;
    drop();
    // Taken before the read: a write that ends while the read runs makes the entries stale.
    const quint64 writesSeen = m_store->writesEnded();
    m_entries = m_store->filterEntriesAfter(at.firma, at.typ, at.filter, at.after, m_ahead);
    m_writesSeen = writesSeen;
    m_endHeld = m_entries.size() < m_ahead;
    m_next = at;
    m_readAt.start();
    for (const FilterEntry& held : m_entries)
        m_heldBytes += qint64(sizeof(FilterEntry)) + held.bezeichnung.size() * qint64(sizeof(QChar));
    takeHeld(at, &entry);
    return entry;
}

void EntryReadAhead::drop()
{
    m_entries.clear();
    m_taken = 0;
    m_endHeld = false;
    m_readAt.invalidate();
    m_heldBytes = 0;
}

} // namespace korvexd
