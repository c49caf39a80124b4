/*
 * Builds one INSERT for a temporary table's columns and feeds rows into it. When the connection
 * has a SQLite handle, each add runs a single-row statement that was prepared once. Otherwise rows
 * gather in a Batch and go out as one multi-row INSERT per 100 rows, so flush must follow the last
 * add.
 */
#include "masterdata/StagingTable.h"

#include "store/SqlConnection.h"
#include "store/SqliteStatement.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// Rows per multi-row INSERT; the values bound are columns times this, e.g. 8 columns give 800 per
// statement.
constexpr int kBatchRows = 100;

QString insertHead(const QString& table, const QStringList& columns)
{
    return u"INSERT INTO %1 (%2) VALUES "_s.arg(table, columns.join(u", "_s));
}

QString placeholders(qsizetype count)
{
    return u"("_s + QStringList(count, u"?"_s).join(u", "_s) + u")"_s;
}

} // namespace

// Rows that wait to go into the table, many to a statement.
struct StagingTable::Batch {
    SqlConnection& db;
    QString head;
    QString row;
    QVariantList values;
    int rows = 0;

    void add(const QVariantList& rowValues)
    {
        values += rowValues;
        if (++rows == kBatchRows)
            flush();
    }
    void flush()
    {
        if (rows == 0)
            return;
        // The text has one tuple per waiting row, e.g. 3 rows of 2 columns give VALUES (?, ?), (?,
        // ?), (?, ?) bound to 6 values.
        db.run(db.prepared(head + QStringList(rows, row).join(u", "_s)), values);
        values.clear();
        rows = 0;
    }
};

StagingTable::StagingTable(SqlConnection& db, const QString& table, const QStringList& columns)
{
    if (sqlite3* handle = db.sqliteHandle()) {
        m_native = std::make_unique<SqliteStatement>(handle, insertHead(table, columns) + placeholders(columns.size()));
    } else {
        m_batch = std::make_unique<Batch>(
            Batch{db, insertHead(table, columns), placeholders(columns.size()), {}, 0});
    }
}

StagingTable::~StagingTable() = default;

void StagingTable::add(const QVariantList& values)
{
    if (m_native)
        m_native->run(values);
    else
        m_batch->add(values);
}

void StagingTable::flush()
{
    if (m_batch)
        m_batch->flush();
}

} // namespace korvexd::masterdata
