#pragma once

#include "store/StoreRecords.h"

namespace korvexd {

class SqlConnection;

// The change count and the history of one filter number inside one write transaction.
// Made first in the transaction, it takes the number's count row (created with count
// 0 when missing) and holds it until the transaction ends: on PostgreSQL the row lock
// makes writes to one filter number, also from another korvexd, wait for each other;
// SQLite's write transaction holds the whole file anyway. The rows recorded and the
// raised count commit or roll back with the change they describe.
class FilterJournal final {
public:
    FilterJournal(SqlConnection& connection, const FilterRef& filter, const ChangeAuthor& author);

    // The count and last change as they were when the transaction took them.
    const FilterStand& before() const { return m_before; }

    // The filter itself was made, renamed, copied or deleted.
    void recordFilter(const QString& aktion, const QString& bezeichnung = QString(), const QString& quelle = QString());
    // One row per number, in their order.
    void recordEntries(const QString& aktion, const QList<qint64>& numbers);
    // One row per entry of the filter with that id, in position order.
    void recordEntriesOf(qint64 filterId, const QString& aktion);

    // Raises the count when anything was recorded; the Stand after the transaction. To be
    // called once, last, by every write that commits.
    FilterStand finish();

private:
    SqlConnection& m_connection;
    FilterRef m_filter;
    ChangeAuthor m_author;
    QString m_zeit;
    FilterStand m_before;
    bool m_changed = false;
};

// The history's actions, as stored and answered.
namespace history {
inline const QString added = QStringLiteral("hinzugefügt");
inline const QString removed = QStringLiteral("entfernt");
inline const QString created = QStringLiteral("angelegt");
inline const QString renamed = QStringLiteral("umbenannt");
inline const QString copied = QStringLiteral("kopiert");
inline const QString deleted = QStringLiteral("gelöscht");
} // namespace history

// A time as the store keeps it: UTC, ISO 8601 with milliseconds.
QString storedTime(const QDateTime& when);

} // namespace korvexd
