#pragma once

#include "store/StoreRecords.h"

#include <QString>

namespace korvexd {
class SqlConnection;
}

// The change counts and the history of the filters an import of filters or filter
// entries changes, kept as korvexd's own filter writes keep them (store/FilterJournal.h),
// but set-based: a statement per kind of change, whatever the number of filters or
// entries. Works inside the import's write transaction on SqlImport's tables
// (import_rows, and firma, the SQL naming the company).
namespace korvexd::masterdata {

// Who an import's changes are recorded for: the client's question before a save shows
// the name, the history both.
ChangeAuthor importAuthor();

class ImportedFilters final {
public:
    // Takes the count row of every filter number the import may change (count 0 when
    // missing), first in the transaction, as every write to a filter does: the numbers
    // the file names in column fileNumber of import_rows, with replace every filter of
    // the company too. Sessions saving one of them wait until the import commits.
    ImportedFilters(SqlConnection& db, const QString& firma, const QString& fileNumber, bool replace);

    // Each records its rows before the statement that makes the change, under the same
    // conditions as that statement.
    // Filters: the file's new filters (angelegt), changed descriptions (umbenannt),
    // with replace the filters it lacks (entfernt for each entry, then gelöscht).
    void recordNewFilters();
    void recordRenamedFilters(const QString& changed);
    void recordDeletedFilters();
    // Filter entries: those the file adds (in file order), with replace those it lacks.
    void recordAddedEntries();
    void recordRemovedEntries();

    // Raises the count of each filter number something was recorded for by one; the count
    // rows taken for numbers left as they were go again.
    void finish();

private:
    void record(const QString& select, const QString& aktion);

    SqlConnection& m_db;
    QString m_firma;
    ChangeAuthor m_author;
    QString m_zeit;
    qint64 m_historyBefore = 0;
};

} // namespace korvexd::masterdata
