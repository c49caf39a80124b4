#pragma once

#include <QString>

namespace korvexd {
struct StoreLocation;
}

// korvexd --backup FILE: a consistent copy of an SQLite database, also while another
// korvexd serves it. SQLite's VACUUM INTO reads one snapshot (every write committed
// before it began, none of those that commit meanwhile) into a temporary file beside
// FILE, which is synced and then renamed over FILE: FILE is never a torn copy.
namespace korvexd::masterdata {

// Throws StoreError with a German reason.
void backupDatabase(const StoreLocation& location, const QString& target);

} // namespace korvexd::masterdata
