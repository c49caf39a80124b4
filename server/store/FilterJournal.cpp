#include "store/FilterJournal.h"

#include "store/SqlBatch.h"
#include "store/SqlConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Creates the count row with count 0 or, when it exists, writes it unchanged: either
// way the row is this transaction's until it ends, and the answer is its latest state.
const QString kTakeStand = u"INSERT INTO filter_stand (firma, typ, nr, zaehler, code, name, zeit)"
                           " VALUES (?, ?, ?, 0, '', '', '') ON CONFLICT (firma, typ, nr)"
                           " DO UPDATE SET zaehler = filter_stand.zaehler RETURNING zaehler, code, name, zeit"_s;

const QString kHistoryColumns = u"INSERT INTO filter_verlauf (firma, typ, filter_nr, zeit, code, name, aktion, nr,"
                                " bezeichnung, quelle)"_s;

} // namespace

QString storedTime(const QDateTime& when)
{
    return when.toUTC().toString(Qt::ISODateWithMs);
}

FilterJournal::FilterJournal(SqlConnection& connection, const FilterRef& filter, const ChangeAuthor& author)
    : m_connection(connection)
    , m_filter(filter)
    , m_author(author)
    , m_zeit(storedTime(author.when))
{
    m_connection.rows(kTakeStand, {filter.firma, filter.typ, filter.nr}, [&](const QSqlQuery& r) {
        m_before = {r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
    });
}

void FilterJournal::recordFilter(const QString& aktion, const QString& bezeichnung, const QString& quelle)
{
    m_connection.run(m_connection.prepared(kHistoryColumns + u" VALUES (?, ?, ?, ?, ?, ?, ?, NULL, ?, ?)"_s),
        {m_filter.firma, m_filter.typ, m_filter.nr, m_zeit, m_author.code, m_author.name, aktion, bezeichnung, quelle});
    m_changed = true;
}

void FilterJournal::recordEntries(const QString& aktion, const QList<qint64>& numbers)
{
    QList<QVariantList> rows;
    rows.reserve(numbers.size());
    for (const qint64 nr : numbers) {
        rows.append(
            {m_filter.firma, m_filter.typ, m_filter.nr, m_zeit, m_author.code, m_author.name, aktion, nr, u""_s, u""_s});
    }
    batch::insertRows(m_connection, kHistoryColumns, rows);
    if (!numbers.isEmpty())
        m_changed = true;
}

void FilterJournal::recordEntriesOf(qint64 filterId, const QString& aktion)
{
    // The parameters of the SELECT list all go into text columns, the type PostgreSQL
    // gives a parameter it cannot place.
    QSqlQuery& insert = m_connection.prepared(kHistoryColumns
        + u" SELECT ?, ?, ?, ?, ?, ?, ?, nr, '', '' FROM filter_eintrag WHERE filter_id = ? ORDER BY pos"_s);
    m_connection.run(insert,
        {m_filter.firma, m_filter.typ, m_filter.nr, m_zeit, m_author.code, m_author.name, aktion, filterId});
    if (insert.numRowsAffected() > 0)
        m_changed = true;
}

FilterStand FilterJournal::finish()
{
    if (!m_changed) {
        // A count row taken for a number that was never changed goes again.
        if (m_before.count == 0) {
            m_connection.run(m_connection.prepared(u"DELETE FROM filter_stand WHERE firma = ? AND typ = ? AND nr = ?"
                                                   " AND zaehler = 0"_s),
                {m_filter.firma, m_filter.typ, m_filter.nr});
        }
        return m_before;
    }
    const FilterStand after{m_before.count + 1, m_author.code, m_author.name, m_zeit};
    m_connection.run(m_connection.prepared(u"UPDATE filter_stand SET zaehler = ?, code = ?, name = ?, zeit = ?"
                                           " WHERE firma = ? AND typ = ? AND nr = ?"_s),
        {after.count, after.code, after.name, after.zeit, m_filter.firma, m_filter.typ, m_filter.nr});
    m_changed = false;
    m_before = after;
    return after;
}

} // namespace korvexd
