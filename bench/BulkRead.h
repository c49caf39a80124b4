#pragma once

#include <QString>

// The physical baseline of reading a filter: one SQL query over korvexd's own SQLite
// database, for every entry of the filter at once (the statement of korvexd's block read,
// without its limit), its rows streamed as the single reads' answer texts in UTF-8 over one
// loopback TCP connection, in frames of 5,000 rows (4-byte length, then the rows), and read
// on the other end of the connection. Timed from the query's start to the last byte read.
struct BulkRead {
    double ms = -1; // -1: it failed (error says why)
    qint64 rows = 0;
    qint64 bytes = 0;
    QString error;
};

// The article filter `filterNumber` of company 1 in the SQLite file `databasePath`.
BulkRead bulkRead(const QString& databasePath, const QString& filterNumber);

// The best of `rounds` bulk reads (a cold cache does not count).
BulkRead bestBulkRead(const QString& databasePath, const QString& filterNumber, int rounds);
