#pragma once

#include "Service.h"

#include <QString>

#include <memory>

namespace korvexd {

// Sizes of the generated demo company; the defaults are the shipped demo data,
// larger values build sets for benchmarks.
struct DemoSize {
    int articles = 2000;
    int customers = 500;
    int suppliers = 100;
    int bigFilterEntries = 1200; // the one long article filter
};

// Opens (and on first start creates, from the versioned schema files) the SQLite store
// at databasePath and serves the client's classes from it. Throws ServiceError.
std::unique_ptr<Service> openSqliteService(const QString& databasePath);

// Fills the store at databasePath with the demo company, replacing earlier demo data.
void initDemoData(const QString& databasePath, const DemoSize& size);

} // namespace korvexd
