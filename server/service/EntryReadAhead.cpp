#include "service/EntryReadAhead.h"

#include "service/StoreCall.h"
#include "store/Store.h"

#include <algorithm>

namespace korvexd {

EntryReadAhead::EntryReadAhead(std::shared_ptr<Store> store, Answer answer, int firstAhead)
    : m_store(std::move(store))
    , m_answer(std::move(answer))
    , m_firstAhead(std::max(1, firstAhead))
    , m_ahead(m_firstAhead)
{
}

bool EntryReadAhead::continuesAt(const FilterPosition& at) const
{
    return m_readAt.isValid() && at.after == m_next.after && at.filter == m_next.filter && at.typ == m_next.typ
        && at.firma == m_next.firma;
}

std::optional<QString> EntryReadAhead::takeHeld(const FilterPosition& at)
{
    if (!continuesAt(at) || m_store->writesEnded() != m_writesSeen || m_readAt.hasExpired(kFreshMs))
        return std::nullopt;
    return next();
}

std::optional<QString> EntryReadAhead::next()
{
    if (m_taken < m_held.size()) {
        const Held& held = m_held.at(m_taken++);
        m_next.after = held.pos;
        return held.answer;
    }
    return m_end;
}

QString EntryReadAhead::take(const FilterPosition& at)
{
    if (std::optional<QString> held = takeHeld(at))
        return *held;
    // Reading on from the end of what was held: the reader goes through the filter.
    const bool readingOn = continuesAt(at) && m_taken == m_held.size();
    m_ahead = readingOn ? std::min(m_ahead * 2, kMostAhead) : m_firstAhead;
    drop();
    // Taken before the read: a write that ends while the read runs makes the entries stale.
    const quint64 writesSeen = m_store->writesEnded();
    const QList<FilterEntry> entries =
        callStore([&] { return m_store->filterEntriesAfter(at.firma, at.typ, at.filter, at.after, m_ahead); });
    m_held.reserve(entries.size());
    for (const FilterEntry& entry : entries) {
        m_held.append(Held{entry.pos, m_answer(entry)});
        m_heldBytes += qint64(sizeof(Held)) + m_held.last().answer.size() * qint64(sizeof(QChar));
    }
    if (entries.size() < m_ahead)
        m_end = m_answer(std::nullopt);
    m_writesSeen = writesSeen;
    m_next = at;
    m_readAt.start();
    // The first entry read (or the end, as fewer were found than asked for) answers this
    // call whatever ended meanwhile, as a read of that one entry would have; only the
    // ones after it wait for the next call's checks.
    return *next();
}

void EntryReadAhead::drop()
{
    m_held.clear();
    m_taken = 0;
    m_end.reset();
    m_readAt.invalidate();
    m_heldBytes = 0;
}

} // namespace korvexd
