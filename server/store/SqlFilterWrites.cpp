// SqlStore's writes to filters and what it answers about their changes. Every write
// takes the filter number's journal first (see FilterJournal), which serialises the
// writes to one filter number and records them with the change.

#include "store/SqlStore.h"

#include "store/FilterJournal.h"
#include "store/SqlBatch.h"
#include "store/SqlConnection.h"
#include "store/StoreError.h"
#include "store/StoreValues.h"
#include "store/TextForm.h"

#include <QSet>
#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Unknown numbers an error names at most.
constexpr qsizetype kNumbersNamed = 10;

// The filter row as the writes here need it: its id, its description and letzte_pos, the highest
// entry key the filter has ever handed out.
struct StoredFilter {
    qint64 id = 0;
    QString bezeichnung;
    qint64 letztePos = 0;
};

// Looks the filter up by company, type and number; an empty optional when no row matches.
std::optional<StoredFilter> findFilter(SqlConnection& connection, const FilterRef& f)
{
    std::optional<StoredFilter> found;
    connection.rows(u"SELECT id, bezeichnung, letzte_pos FROM filter WHERE firma = ? AND typ = ? AND nr = ?"_s,
        {f.firma, f.typ, f.nr},
        [&](const QSqlQuery& r) { found = {r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toLongLong()}; });
    return found;
}

// Only "A" and "K" are tested, so any other type is named as a supplier filter: {typ "K", nr "12"}
// gives "Kundenfilter 12".
QString filterName(const FilterRef& f)
{
    if (f.typ == u"A"_s)
        return u"Artikelfilter "_s + f.nr;
    return (f.typ == u"K"_s ? u"Kundenfilter "_s : u"Lieferantenfilter "_s) + f.nr;
}

// Unlike findFilter, a missing filter throws a StoreRefusal with reason UnknownFilter, which ends
// the whole write it runs in.
StoredFilter requireFilter(SqlConnection& connection, const FilterRef& f)
{
    const auto found = findFilter(connection, f);
    if (!found)
        throw StoreRefusal(StoreRefusal::Reason::UnknownFilter, u"%1 ist nicht vorhanden"_s.arg(filterName(f)));
    return *found;
}

// A new filter's number must not name an existing filter, also not in another spelling
// of the same number ("012" beside "12").
void requireNewNumber(SqlConnection& connection, const FilterRef& f)
{
    // Other texts (stored before numbers were checked) equal only themselves.
    const auto value = numberOfDigits(f.nr);
    // Every number of the company and type is read and compared here rather than in SQL, because
    // the second comparison goes through numberOfDigits. A match throws from inside the row
    // callback, and the refusal names the spelling already stored, not the one asked for.
    connection.rows(u"SELECT nr FROM filter WHERE firma = ? AND typ = ?"_s, {f.firma, f.typ}, [&](const QSqlQuery& r) {
        const QString existing = r.value(0).toString();
        // With value empty (f.nr is not a number), only an identical text counts as taken.
        if (existing == f.nr || (value && numberOfDigits(existing) == value))
            throw StoreRefusal(StoreRefusal::Reason::FilterExists, u"%1 ist bereits vorhanden"_s.arg(filterName({f.firma, f.typ, existing})));
    });
}

// The new row's id comes back through RETURNING. No id is a database error (StoreError), not a
// refusal.
qint64 insertFilter(SqlConnection& connection, const FilterRef& f, const QString& bezeichnung, qint64 letztePos)
{
    const auto id = connection.returning(
        u"INSERT INTO filter (firma, typ, nr, bezeichnung, letzte_pos) VALUES (?, ?, ?, ?, ?) RETURNING id"_s,
        {f.firma, f.typ, f.nr, bezeichnung, letztePos});
    if (!id)
        throw StoreError(u"Datenbankfehler: %1 nicht anzulegen"_s.arg(filterName(f)));
    return *id;
}

// Always throws. The " von … (… UTC)" part appears only when the stand has a code; it names the
// author by name, or by code when the name is empty. The time is read as ISO with milliseconds and
// shown in UTC as dd.MM.yyyy HH:mm:ss.
[[noreturn]] void filterChanged(const FilterRef& f, const FilterStand& now, qint64 expected)
{
    QString by;
    if (!now.code.isEmpty()) {
        const QDateTime when = QDateTime::fromString(now.zeit, Qt::ISODateWithMs).toUTC();
        by = u" von %1 (%2 UTC)"_s.arg(textform::toDisplay(now.name.isEmpty() ? now.code : now.name),
            when.toString(u"dd.MM.yyyy HH:mm:ss"_s));
    }
    throw StoreRefusal(StoreRefusal::Reason::FilterChanged, u"%1 wurde inzwischen%2 geändert (Stand %3 statt %4); nichts gespeichert"_s.arg(
        filterName(f), by, QString::number(now.count), QString::number(expected)));
}

// Those of numbers that are articles (A), customers (K) or suppliers (L) of the company.
QSet<qint64> existingNumbers(SqlConnection& connection, const FilterRef& f, const QList<qint64>& numbers)
{
    // Type "A" checks articles; every other type checks partners whose art equals the type. Each
    // statement stops after the nr column, and batch::numbersFound completes it for the numbers
    // passed.
    if (f.typ == u"A"_s)
        return batch::numbersFound(connection, u"SELECT nr FROM artikel WHERE firma = ? AND nr"_s, {f.firma}, numbers);
    return batch::numbersFound(connection, u"SELECT nr FROM partner WHERE firma = ? AND art = ? AND nr"_s,
        {f.firma, f.typ}, numbers);
}

// Adds numbers, none of which the filter holds, under its next keys in their order.
void insertEntries(SqlConnection& connection, qint64 filterId, const QList<qint64>& numbers)
{
    // An empty list leaves letzte_pos untouched, so no keys are spent.
    if (numbers.isEmpty())
        return;
    // Keys are taken after the highest the filter ever handed out, so none is reused (a
    // resent deletion of an old key cannot hit a new entry).
    const auto last = connection.returning(
        u"UPDATE filter SET letzte_pos = letzte_pos + ? WHERE id = ? RETURNING letzte_pos"_s, {numbers.size(), filterId});
    if (!last)
        throw StoreError(u"Datenbankfehler: Filter %1 fehlt"_s.arg(filterId));
    // Worked example: letzte_pos 7 and three numbers. The update returns 10, pos starts at 7, and
    // the rows get keys 8, 9 and 10 in list order.
    qint64 pos = *last - numbers.size();
    QList<QVariantList> rows;
    rows.reserve(numbers.size());
    for (const qint64 nr : numbers)
        rows.append({filterId, ++pos, nr});
    // One batched insert. Callers pass only numbers the filter does not hold.
    batch::insertRows(connection, u"INSERT INTO filter_eintrag (filter_id, pos, nr)"_s, rows);
}

// At most kNumbersNamed numbers are joined with ", ". With twelve numbers, the first ten are
// listed, followed by "…".
QString namedNumbers(const QList<qint64>& numbers)
{
    QStringList texts;
    for (const qint64 nr : numbers.first(std::min(numbers.size(), kNumbersNamed)))
        texts.append(QString::number(nr));
    if (numbers.size() > kNumbersNamed)
        texts.append(u"…"_s);
    return texts.join(u", "_s);
}

} // namespace

// The journal is made before change runs, on the same connection and inside write(), so the filter
// number's hold comes first. finish() supplies the stand returned. The lambda may run more than
// once, so change must not carry state over from an earlier attempt.
FilterStand SqlStore::changeFilter(const FilterRef& f, const ChangeAuthor& author,
    const std::function<void(FilterJournal&)>& change)
{
    FilterStand after;
    write([&] {
        FilterJournal journal(db(), f, author);
        change(journal);
        after = journal.finish();
    });
    return after;
}

// Reserves the next key first, then inserts with ON CONFLICT DO NOTHING on (filter_id, nr).
// Returns true only when a row was added.
bool SqlStore::insertEntry(qint64 filterId, qint64 nr)
{
    SqlConnection& connection = db();
    // A new entry takes the key after the highest the filter ever handed out, so a key is
    // never reused (a resent deletion of an old key cannot hit a new entry).
    const auto pos = connection.returning(
        u"UPDATE filter SET letzte_pos = letzte_pos + 1 WHERE id = ? RETURNING letzte_pos"_s, {filterId});
    if (!pos)
        throw StoreError(u"Datenbankfehler: Filter %1 fehlt"_s.arg(filterId));
    QSqlQuery& insert = connection.prepared(u"INSERT INTO filter_eintrag (filter_id, pos, nr) VALUES (?, ?, ?)"
                                            " ON CONFLICT (filter_id, nr) DO NOTHING"_s);
    connection.run(insert, {filterId, *pos, nr});
    // Zero affected rows means the number was already held under another key.
    if (insert.numRowsAffected() > 0)
        return true;
    // Already there: the key stays unused.
    connection.run(connection.prepared(u"UPDATE filter SET letzte_pos = letzte_pos - 1 WHERE id = ?"_s), {filterId});
    return false;
}

// An unknown filter is created here with an empty description and letzte_pos 0, and recorded as
// created. The entry is recorded only when insertEntry actually added it, so adding a number
// already held records nothing about entries.
void SqlStore::addFilterEntry(const FilterRef& f, qint64 nr, const ChangeAuthor& author)
{
    changeFilter(f, author, [&](FilterJournal& journal) {
        SqlConnection& connection = db();
        auto filter = findFilter(connection, f);
        if (!filter) { // an unknown filter is made, without a description
            filter = StoredFilter{insertFilter(connection, f, QString(), 0), QString(), 0};
            journal.recordFilter(history::created);
        }
        if (insertEntry(filter->id, nr))
            journal.recordEntries(history::added, {nr});
    });
}

// Deletes only where key and number both match, so a key that now holds a different number removes
// nothing. An unknown filter, or no matching row, leaves the journal without an entry record.
void SqlStore::removeFilterEntry(const FilterRef& f, qint64 pos, qint64 nr, const ChangeAuthor& author)
{
    changeFilter(f, author, [&](FilterJournal& journal) {
        SqlConnection& connection = db();
        const auto filter = findFilter(connection, f);
        if (!filter)
            return;
        QSqlQuery& remove = connection.prepared(u"DELETE FROM filter_eintrag WHERE filter_id = ? AND pos = ? AND nr = ?"_s);
        connection.run(remove, {filter->id, pos, nr});
        if (remove.numRowsAffected() > 0)
            journal.recordEntries(history::removed, {nr});
    });
}

// Reads the counter and the last author from filter_stand. Without a row, the default-constructed
// FilterStand is returned.
FilterStand SqlStore::filterStand(const FilterRef& f)
{
    FilterStand stand;
    db().rows(u"SELECT zaehler, code, name, zeit FROM filter_stand WHERE firma = ? AND typ = ? AND nr = ?"_s,
        {f.firma, f.typ, f.nr}, [&](const QSqlQuery& r) {
            stand = {r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString()};
        });
    return stand;
}

// requireNewNumber runs before the insert, so a number already taken in any spelling is refused
// before anything is written.
FilterStand SqlStore::createFilter(const FilterRef& f, const QString& bezeichnung, const ChangeAuthor& author)
{
    return changeFilter(f, author, [&](FilterJournal& journal) {
        requireNewNumber(db(), f);
        insertFilter(db(), f, bezeichnung, 0);
        journal.recordFilter(history::created, bezeichnung);
    });
}

// An unchanged description returns early, with neither an update nor a journal record.
FilterStand SqlStore::renameFilter(const FilterRef& f, const QString& bezeichnung, const ChangeAuthor& author)
{
    return changeFilter(f, author, [&](FilterJournal& journal) {
        const StoredFilter filter = requireFilter(db(), f);
        if (filter.bezeichnung == bezeichnung)
            return;
        db().run(db().prepared(u"UPDATE filter SET bezeichnung = ? WHERE id = ?"_s), {bezeichnung, filter.id});
        journal.recordFilter(history::renamed, bezeichnung);
    });
}

// The journal is opened for the copy's number, not the source's, so the hold and the recorded
// changes belong to the new filter. The source must exist and the new number must be free.
FilterStand SqlStore::copyFilter(const FilterRef& f, const QString& newNr, const QString& bezeichnung,
    const ChangeAuthor& author)
{
    const FilterRef copy{f.firma, f.typ, newNr};
    return changeFilter(copy, author, [&](FilterJournal& journal) {
        SqlConnection& connection = db();
        const StoredFilter source = requireFilter(connection, f);
        requireNewNumber(connection, copy);
        // The copy hands out keys after its entries' keys, as the filter copied does.
        const qint64 id = insertFilter(connection, copy, bezeichnung, source.letztePos);
        // Entries keep their keys. The CAST gives the bound id a definite integer type in the
        // SELECT list.
        connection.run(connection.prepared(u"INSERT INTO filter_eintrag (filter_id, pos, nr)"
                                           " SELECT CAST(? AS BIGINT), pos, nr FROM filter_eintrag WHERE filter_id = ?"_s),
            {id, source.id});
        journal.recordFilter(history::copied, bezeichnung, f.nr);
        // Runs after the copy so that the entries to be recorded already exist under the new id.
        journal.recordEntriesOf(id, history::added);
    });
}

FilterStand SqlStore::deleteFilter(const FilterRef& f, const ChangeAuthor& author)
{
    return changeFilter(f, author, [&](FilterJournal& journal) {
        SqlConnection& connection = db();
        const StoredFilter filter = requireFilter(connection, f);
        // Runs before the DELETE, while the entries can still be read.
        journal.recordEntriesOf(filter.id, history::removed);
        connection.run(connection.prepared(u"DELETE FROM filter_eintrag WHERE filter_id = ?"_s), {filter.id});
        connection.run(connection.prepared(u"DELETE FROM filter WHERE id = ?"_s), {filter.id});
        journal.recordFilter(history::deleted);
    });
}

// Removals are handled first and additions second, all in one changeFilter run. Removals the
// filter does not hold go to notHeld. Additions already held go to alreadyHeld. Any addition that
// is not a known article or partner refuses the save.
FilterChangesSaved SqlStore::saveFilterChanges(const FilterRef& f, const FilterChanges& changes,
    const ChangeAuthor& author)
{
    FilterChangesSaved saved;
    saved.stand = changeFilter(f, author, [&](FilterJournal& journal) {
        saved = {}; // a write that waited in vain for a lock runs again
        SqlConnection& connection = db();
        // The count is checked and the changes are made in one transaction, under the
        // journal's hold: a save that began from the same count as this one either
        // committed before (and the check fails) or waits until this one has.
        if (changes.expectedCount && *changes.expectedCount != journal.before().count)
            filterChanged(f, journal.before(), *changes.expectedCount);
        auto filter = findFilter(connection, f);
        QSet<qint64> gone;
        if (filter) {
            // RETURNING nr tells which removals were really deleted. Example: removals [5, 6] with
            // only 5 held give removed [5] and notHeld [6]. Without a filter, gone stays empty and
            // every removal lands in notHeld.
            gone = batch::numbersFound(connection, u"DELETE FROM filter_eintrag WHERE filter_id = ? AND nr"_s,
                {filter->id}, changes.removals, u" RETURNING nr"_s);
        }
        QList<qint64> removed;
        for (const qint64 nr : changes.removals)
            (gone.contains(nr) ? removed : saved.notHeld).append(nr);
        journal.recordEntries(history::removed, removed);

        // With no additions, a missing filter is not created.
        if (changes.additions.isEmpty())
            return;
        if (!filter) { // an unknown filter is made, without a description
            // A filter created by a save must have a numeric number; requireNewNumber then refuses
            // other spellings of it.
            if (!numberOfDigits(f.nr))
                throw StoreRefusal(StoreRefusal::Reason::BadValue, u"aendern: Filternummer \"%1\" ist keine Zahl"_s.arg(f.nr));
            requireNewNumber(connection, f);
            filter = StoredFilter{insertFilter(connection, f, QString(), 0), QString(), 0};
            journal.recordFilter(history::created);
        }
        // Only additions not already held are checked against articles or partners.
        const QSet<qint64> held = batch::numbersFound(connection,
            u"SELECT nr FROM filter_eintrag WHERE filter_id = ? AND nr"_s, {filter->id}, changes.additions);
        QList<qint64> added;
        for (const qint64 nr : changes.additions)
            (held.contains(nr) ? saved.alreadyHeld : added).append(nr);
        const QSet<qint64> existing = existingNumbers(connection, f, added);
        QList<qint64> unknown;
        for (const qint64 nr : std::as_const(added)) {
            if (!existing.contains(nr))
                unknown.append(nr);
        }
        // One unknown number refuses the whole save; the message lists up to ten of them.
        if (!unknown.isEmpty()) {
            throw StoreRefusal(StoreRefusal::Reason::BadValue,
                u"aendern: Nummer %1 (Typ %2) nicht vorhanden; nichts gespeichert"_s.arg(namedNumbers(unknown), f.typ));
        }
        insertEntries(connection, filter->id, added);
        journal.recordEntries(history::added, added);
    });
    return saved;
}

// Results come back in the order asked. Because each number is removed from the set once it is
// found, a number asked for twice appears once: [3, 9, 3] with 3 held gives [3]. An unknown filter
// makes the subquery NULL, so the list comes back empty.
QList<qint64> SqlStore::heldNumbers(const FilterRef& f, const QList<qint64>& numbers)
{
    QSet<qint64> held = batch::numbersFound(db(),
        u"SELECT nr FROM filter_eintrag WHERE filter_id = (SELECT id FROM filter WHERE firma = ? AND typ = ? AND nr = ?)"
        " AND nr"_s,
        {f.firma, f.typ, f.nr}, numbers);
    QList<qint64> inOrder;
    for (const qint64 nr : numbers) {
        if (held.remove(nr))
            inOrder.append(nr);
    }
    return inOrder;
}

// A number counts as in use if a filter has it, or if only a filter_stand row with zaehler > 0 is
// left for it. UNION returns each number once.
QStringList SqlStore::filterNumbersInUse(const QString& firma, const QString& typ)
{
    QStringList numbers;
    db().rows(u"SELECT nr FROM filter WHERE firma = ? AND typ = ?"
              " UNION SELECT nr FROM filter_stand WHERE firma = ? AND typ = ? AND zaehler > 0"_s,
        {firma, typ, firma, typ}, [&](const QSqlQuery& r) { numbers.append(r.value(0).toString()); });
    return numbers;
}

// Newest first by id. For the next older page, pass the smallest id of the previous page as
// beforeId. nr narrows the history to the rows about one entry number.
QList<FilterHistoryRow> SqlStore::filterHistory(const FilterRef& f, std::optional<qint64> nr,
    std::optional<qint64> beforeId, int limit)
{
    QString sql = u"SELECT id, zeit, code, name, aktion, nr, bezeichnung, quelle FROM filter_verlauf"
                  " WHERE firma = ? AND typ = ? AND filter_nr = ?"_s;
    QVariantList values{f.firma, f.typ, f.nr};
    if (nr) {
        sql += u" AND nr = ?"_s;
        values << *nr;
    }
    if (beforeId) {
        sql += u" AND id < ?"_s;
        values << *beforeId;
    }
    sql += u" ORDER BY id DESC LIMIT ?"_s;
    values << limit;
    QList<FilterHistoryRow> rows;
    db().rows(sql, values, [&](const QSqlQuery& r) {
        rows.append({r.value(0).toLongLong(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
            r.value(4).toString(), optionalNumber(r, 5), r.value(6).toString(), r.value(7).toString()});
    });
    return rows;
}

} // namespace korvexd
