#pragma once

#include "masterdata/DistinctValues.h"
#include "masterdata/MasterDataKinds.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

namespace korvexd {
class SqlConnection;
}

// The SQL side of an import: the file's checked rows go into a temporary table (no
// write lock is held meanwhile, so sessions go on saving); then, in one write
// transaction, the checks that need the database (keys twice in the file, references,
// rows --replace may not remove) and, when all is well, the changes: set-based
// statements that update, insert and remove, whatever the number of rows.
namespace korvexd::masterdata {

class ImportedFilters;
class StagingTable;

struct ImportCounts {
    qint64 added = 0;
    qint64 changed = 0;
    qint64 removed = 0;
};

// One error of the file: its line (0: not tied to a line), the column's header, the text.
struct ImportError {
    qint64 line = 0;
    QString column;
    QString text;
};

class SqlImport final {
public:
    // present: per field of kind, whether the file has its column (absent ones are left
    // as they are in existing rows). firma: the company (empty for kinds of none).
    SqlImport(SqlConnection& db, const Kind& kind, const QString& firma, const QList<bool>& present);
    ~SqlImport();
    Q_DISABLE_COPY_MOVE(SqlImport)

    // values: one per field of the kind, as checkValue made them.
    void stage(qint64 line, const QVariantList& values);
    void fieldError(qint64 line, int field, const QString& text);
    qint64 stagedRows() const { return m_staged; }

    // Checks, then (unless dryRun, and only when nothing was wrong) writes. Every error,
    // in line order, goes to onError; the counts are those of the changes the file makes
    // (also for a dry run), meaningful only when there was no error.
    ImportCounts finish(bool dryRun, bool replace, const std::function<void(const ImportError&)>& onError,
                        qint64* errors);
    // After finish: the numbers of the article filters the import may have changed (those
    // the file names; with --replace every one of the company's, removed ones too), whose
    // tills' files follow them.
    QStringList articleFiltersTaken();

private:
    void createTables();
    void dropTables();
    void flush();
    void check(bool replace);
    void checkDependents();
    // The errors the checks found: counted into *errors and reported; false when none.
    bool errorsFound(const std::function<void(const ImportError&)>& onError, qint64* errors);
    // Whether sessions write the kind's table too (filters and their entries, the server
    // list): then the checks and the write go in one transaction.
    bool sessionsWriteTarget() const;
    ImportCounts count(bool replace);
    // Filters and their entries: the import records its changes to them in filters.
    bool changesFilters() const;
    void merge(bool replace, const ImportCounts& counts, ImportedFilters* filters);
    void mergePersBasis(bool usersRemoved);
    void mergeFilterEntries(bool replace, ImportedFilters& filters);
    qint64 scalar(const QString& sql, const QVariantList& values = {});
    // Whether sql (one "?" per value of a tuple) finds a row for every tuple of values;
    // false also when they were too many to keep.
    bool allFound(const QString& sql, const DistinctValues& values);
    void report(const std::function<void(const ImportError&)>& onError);

    // SQL pieces
    QString scope(const QString& alias) const;
    QString keyMatch(const QString& target, const QString& staged) const;
    QString changedCondition() const;

    SqlConnection& m_db;
    const Kind& m_kind;
    QString m_firma;
    QList<bool> m_present;
    QStringList m_columns; // staging columns after "zeile": the fields', then the derived
    std::unique_ptr<StagingTable> m_rows;
    std::unique_ptr<StagingTable> m_errors;
    qint64 m_staged = 0;
    // What spares the checks a pass over the staged rows: per reference of the kind, its
    // field (-1: checked by SQL alone) and the values the file gives it; an article's
    // subgroup with its main group; whether the key (a single number) only ever rose.
    QList<int> m_referenceFields;
    QList<DistinctValues> m_referenced;
    DistinctValues m_groupPairs;
    int m_numberKey = -1;
    qint64 m_lastKey = 0;
    bool m_keysAscending = true;
    bool m_stagingOpen = false;
};

} // namespace korvexd::masterdata
