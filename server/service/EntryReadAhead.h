#pragma once

#include "store/StoreRecords.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>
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
// The read that finds nothing more held waits for the next ones to be read: kMostAhead
// is small enough that this wait stays near an ordinary read (a query of 64 rows, where
// 256 made every 256th read of a reader the slowest of all, and held a worker from the
// other sessions as long), and large enough that the query's own cost spreads thin.
// The answers are made as the entries are read (by the thread that reads the store), so
// that handing one out costs next to nothing.
//
// Used by one thread at a time, as the object that holds it.
class EntryReadAhead final {
public:
    static constexpr int kFirstAhead = 16;
    static constexpr int kMostAhead = 64;
    static constexpr qint64 kFreshMs = 1000;

    // The answer for an entry; for none, the answer that the filter has no further entry.
    using Answer = std::function<QString(const std::optional<FilterEntry>& entry)>;

    // firstAhead: the entries read ahead at a read that starts somewhere new.
    EntryReadAhead(std::shared_ptr<Store> store, Answer answer, int firstAhead = kFirstAhead);

    // The answer for the entry after at, when it is held and current (for the end of the
    // filter too); nullopt: nothing current is held for at, and nothing changed.
    std::optional<QString> takeHeld(const FilterPosition& at);
    // The answer for the entry after at: held, else read ahead from the store (which may
    // throw ServiceError; what was held is dropped then).
    QString take(const FilterPosition& at);

    // Memory the answers held take (charged to the session's memory budget).
    qint64 heldBytes() const { return m_heldBytes; }

private:
    struct Held {
        qint64 pos;
        QString answer;
    };

    bool continuesAt(const FilterPosition& at) const;
    // The next answer held, unchecked: an entry, or the end when the filter ends there.
    std::optional<QString> next();
    void drop();

    std::shared_ptr<Store> m_store;
    const Answer m_answer;
    const int m_firstAhead;
    FilterPosition m_next;       // where the entries held continue
    QList<Held> m_held;
    qsizetype m_taken = 0;       // entries of m_held handed out
    std::optional<QString> m_end; // the answer after the last entry held, when the filter ends there
    quint64 m_writesSeen = 0;    // the store's writesEnded() before the entries were read
    QElapsedTimer m_readAt;      // invalid: nothing held
    int m_ahead;                 // entries the next read from the store asks for
    qint64 m_heldBytes = 0;
};

} // namespace korvexd
