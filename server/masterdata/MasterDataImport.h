#pragma once

#include "csv/TextEncoding.h"
#include "masterdata/MasterDataKinds.h"
#include "masterdata/SqlImport.h"

#include <functional>

class QIODevice;

namespace korvexd {
class SqlConnection;
}

// Imports one kind of master data from a CSV file: the header names the columns, every
// row is checked (number formats, lengths, letter codes, references), and only a file
// without any error changes the database, in one transaction. The rows stream through:
// memory does not grow with the file.
namespace korvexd::masterdata {

struct ImportRequest {
    const Kind* kind = nullptr;
    QString firma; // empty for kinds of no company
    bool dryRun = false;
    bool replace = false;
};

struct ImportResult {
    bool ok = false; // no error: written (or, for a dry run, would be)
    qint64 rows = 0; // rows read below the header
    qint64 errors = 0;
    ImportCounts counts;
    // Written only: the numbers of the article filters the import may have changed.
    QStringList articleFilters;
};

// onError gets each error in line order; onProgress the number of rows read so far,
// now and then.
ImportResult importMasterData(SqlConnection& db, const ImportRequest& request, QIODevice& input,
                              csv::Encoding encoding, const std::function<void(const ImportError&)>& onError,
                              const std::function<void(qint64)>& onProgress = {});

// "Zeile 17, Spalte Aktiv: ..." as the import reports it, its control characters as
// escapes (\x1b).
QString errorLine(const ImportError& error);
QString escapedControls(const QString& text);

} // namespace korvexd::masterdata
