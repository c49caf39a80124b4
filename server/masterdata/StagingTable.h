#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <memory>

namespace korvexd {
class SqlConnection;
class SqliteStatement;
}

// Rows on their way into one of an import's temporary tables. On SQLite every row goes
// through one statement of SQLite's own interface, prepared once and run with its values
// bound as they are: binding through Qt costs several times what SQLite's insert itself
// costs, and an import binds a million rows. Elsewhere (PostgreSQL, where a round trip
// is what counts) many rows go to one multi-row INSERT through the connection.
namespace korvexd::masterdata {

class StagingTable final {
public:
    StagingTable(SqlConnection& db, const QString& table, const QStringList& columns);
    ~StagingTable();
    Q_DISABLE_COPY_MOVE(StagingTable)

    // values: one per column; an invalid QVariant is NULL, a null text is "".
    void add(const QVariantList& values);
    // Writes the rows still waiting.
    void flush();

    struct Batch;

private:
    std::unique_ptr<SqliteStatement> m_native;
    std::unique_ptr<Batch> m_batch;
};

} // namespace korvexd::masterdata
