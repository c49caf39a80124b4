#pragma once

#include "store/StoreRecords.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace korvexd {

class Store;

// Where a filter read stands: the entry after position key `after` (0: the first) of
// the filter `filter` of that company and type is read next.
struct FilterPosition {
    QString firma;
    QString typ;
    QString filter;
    qint64 after = 0;
};

// The entries of a filter read ahead of a reader that goes through it entry by entry,
// cursor by cursor, as the main window's grid does: one store query (on PostgreSQL a
// network round trip) then serves many reads. Entries read ahead are handed out only
// while they are current:
//  - the read continues where the last one ended (same filter, cursor on the last entry
//    handed out);
//  - no write of this korvexd has ended since they were read (Store::writesEnded), so a
//    save, from any session, is seen by the next read;
//  - they were read less than kFreshMs ago: writes of another korvexd on the same
//    database show within that time.
// A read that starts elsewhere reads a few entries ahead; each read that continues past
// them reads twice as many, up to kMostAhead, so a read of a few rows pays for little.
//
// Used by one thread at a time, as the object that holds it.
class EntryReadAhead final {
public:
    static constexpr int kFirstAhead = 16;
    static constexpr int kMostAhead = 256;
    static constexpr qint64 kFreshMs = 1000;

    // firstAhead: the entries read ahead at a read that starts somewhere new.
    explicit EntryReadAhead(std::shared_ptr<Store> store, int firstAhead = kFirstAhead);

    // The entry after at, taken from the entries held when they are current: true, with
    // *entry empty when the filter has no further entry. false: nothing current is held
    // for at, and nothing changed.
    bool takeHeld(const FilterPosition& at, std::optional<FilterEntry>* entry);
    // The entry after at: from the entries held, else read ahead from the store (which
    // may throw ServiceError; what was held is dropped then).
    std::optional<FilterEntry> take(const FilterPosition& at);

    // Memory the entries held take (charged to the session's memory budget).
    qint64 heldBytes() const { return m_heldBytes; }

private:
    bool continuesAt(const FilterPosition& at) const;
    void drop();

    std::shared_ptr<Store> m_store;
    FilterPosition m_next;       // where the entries held continue
    QList<FilterEntry> m_entries;
    qsizetype m_taken = 0;       // entries of m_entries handed out
    bool m_endHeld = false;      // the filter has no entry after the last one held
    quint64 m_writesSeen = 0;    // the store's writesEnded() before the entries were read
    QElapsedTimer m_readAt;      // invalid: nothing held
    const int m_firstAhead;
    int m_ahead;                 // entries the next read from the store asks for
    qint64 m_heldBytes = 0;
};

} // namespace korvexd
