#pragma once

#include "masterdata/MasterDataKinds.h"

namespace korvexd {
class SqlConnection;
}
namespace korvexd::csv {
class CsvWriter;
}

// Writes one kind of master data of a company in the format the import reads: the
// header, then the rows in key order, texts in display form. An export imported again
// changes nothing. The rows are read in pages from one snapshot of the database.
namespace korvexd::masterdata {

// The number of rows written.
qint64 exportMasterData(SqlConnection& db, const Kind& kind, const QString& firma, csv::CsvWriter& writer);

} // namespace korvexd::masterdata
