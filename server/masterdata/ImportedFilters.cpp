#include "masterdata/ImportedFilters.h"

#include "store/FilterJournal.h"
#include "store/SqlConnection.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// The filter numbers whose count rows the import took: import_filter (typ, nr), made by
// SqlImport beside its other tables.
const QString kTaken = u"EXISTS (SELECT 1 FROM import_filter c WHERE c.typ = filter_stand.typ"
                       " AND c.nr = filter_stand.nr)"_s;

} // namespace

ChangeAuthor importAuthor()
{
    return {u"IMPORT"_s, u"Import"_s, QDateTime::currentDateTimeUtc()};
}

ImportedFilters::ImportedFilters(SqlConnection& db, const QString& firma, const QString& fileNumber,
                                 bool replace)
    : m_db(db)
    , m_firma(firma)
    , m_author(importAuthor())
    , m_zeit(storedTime(m_author.when))
{
    QString numbers =
        u"INSERT INTO import_filter (typ, nr) SELECT DISTINCT typ, %1 FROM import_rows"_s.arg(fileNumber);
    if (replace)
        numbers += u" UNION SELECT typ, nr FROM filter WHERE firma = %1"_s.arg(m_firma);
    m_db.runOnce(numbers);
    // In one order, so that two imports wait for each other rather than deadlock.
    m_db.runOnce(u"INSERT INTO filter_stand (firma, typ, nr, zaehler, code, name, zeit)"
                 " SELECT %1, typ, nr, 0, '', '', '' FROM import_filter WHERE 1 = 1 ORDER BY typ, nr"
                 " ON CONFLICT (firma, typ, nr) DO UPDATE SET zaehler = filter_stand.zaehler"_s.arg(m_firma));
    // Rows of the numbers taken that come after this can only be the import's own.
    m_db.rows(u"SELECT COALESCE(MAX(id), 0) FROM filter_verlauf"_s, {},
        [&](const QSqlQuery& r) { m_historyBefore = r.value(0).toLongLong(); });
}

// rows: the history row's filter type, filter number, entry number and description, then
// FROM, WHERE and ORDER BY (the order written).
void ImportedFilters::record(const QString& rows, const QString& aktion)
{
    // Parameters in a select list: PostgreSQL takes them as text unless told.
    m_db.run(m_db.prepared(u"INSERT INTO filter_verlauf (zeit, code, name, aktion, firma, typ, filter_nr, nr,"
                           " bezeichnung, quelle) SELECT CAST(? AS TEXT), CAST(? AS TEXT), CAST(? AS TEXT),"
                           " CAST(? AS TEXT), %1, %2"_s.arg(m_firma, rows)),
        {m_zeit, m_author.code, m_author.name, aktion});
}

void ImportedFilters::recordNewFilters()
{
    record(u"s.typ, s.nr, CAST(NULL AS BIGINT), COALESCE(s.bezeichnung, ''), '' FROM import_rows s"
           " WHERE NOT EXISTS (SELECT 1 FROM filter t WHERE t.firma = %1 AND t.typ = s.typ AND t.nr = s.nr)"
           " ORDER BY s.zeile"_s.arg(m_firma),
        history::created);
}

void ImportedFilters::recordRenamedFilters(const QString& changed)
{
    record(u"s.typ, s.nr, CAST(NULL AS BIGINT), COALESCE(s.bezeichnung, ''), '' FROM import_rows s"
           " JOIN filter t ON t.firma = %1 AND t.typ = s.typ AND t.nr = s.nr WHERE %2 ORDER BY s.zeile"_s.arg(
               m_firma, changed),
        history::renamed);
}

void ImportedFilters::recordDeletedFilters()
{
    const QString lacking = u"t.firma = %1 AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE s.typ = t.typ"
                            " AND s.nr = t.nr)"_s.arg(m_firma);
    // As a filter's deletion: its entries go first, in filter order.
    record(u"t.typ, t.nr, e.nr, '', '' FROM filter t JOIN filter_eintrag e ON e.filter_id = t.id WHERE %1"
           " ORDER BY t.typ, t.nr, e.pos"_s.arg(lacking),
        history::removed);
    record(u"t.typ, t.nr, CAST(NULL AS BIGINT), '', '' FROM filter t WHERE %1 ORDER BY t.typ, t.nr"_s.arg(
               lacking),
           history::deleted);
}

void ImportedFilters::recordAddedEntries()
{
    record(u"s.typ, s.filter_nr, s.nr, '', '' FROM import_rows s WHERE NOT EXISTS (SELECT 1 FROM filter f"
           " JOIN filter_eintrag e ON e.filter_id = f.id WHERE f.firma = %1 AND f.typ = s.typ"
           " AND f.nr = s.filter_nr AND e.nr = s.nr) ORDER BY s.zeile"_s.arg(m_firma),
        history::added);
}

void ImportedFilters::recordRemovedEntries()
{
    record(u"f.typ, f.nr, e.nr, '', '' FROM filter f JOIN filter_eintrag e ON e.filter_id = f.id"
           " WHERE f.firma = %1 AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE s.typ = f.typ"
           " AND s.filter_nr = f.nr AND s.nr = e.nr) ORDER BY f.typ, f.nr, e.pos"_s.arg(m_firma),
        history::removed);
}

void ImportedFilters::finish()
{
    m_db.run(m_db.prepared(u"UPDATE filter_stand SET zaehler = zaehler + 1, code = ?, name = ?, zeit = ?"
                           " WHERE firma = %1 AND %2 AND EXISTS (SELECT 1 FROM filter_verlauf v"
                           " WHERE v.firma = filter_stand.firma AND v.typ = filter_stand.typ"
                           " AND v.filter_nr = filter_stand.nr AND v.id > ?)"_s.arg(m_firma, kTaken)),
        {m_author.code, m_author.name, m_zeit, m_historyBefore});
    m_db.runOnce(u"DELETE FROM filter_stand WHERE firma = %1 AND zaehler = 0 AND %2"_s.arg(m_firma, kTaken));
}

} // namespace korvexd::masterdata
