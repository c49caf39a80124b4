/*
 * Stages one master-data file in temporary tables on the store's connection, checks it with SQL
 * that writes each error as a row of import_fehler, counts what the file would add, change and
 * remove, and merges it into the kind's target table. The constructor creates the tables; stage()
 * and fieldError() fill them row by row; finish() then flushes, checks, counts and writes, under
 * an ImportLock unless it is a dry run. Statements reach the company through the one-row
 * import_firma table instead of a bound value. The Heading, Users and FilterEntries kinds take
 * their own branches in check, count and merge. The destructor drops the temporary tables.
 */
#include "masterdata/SqlImport.h"

#include "masterdata/DistinctValues.h"
#include "masterdata/ImportedFilters.h"
#include "masterdata/StagingTable.h"
#include "store/ImportLock.h"
#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/StoreError.h"
#include "store/TextForm.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// The company of the import, as a subquery: every statement below names it the same
// way, with nothing to bind.
const QString kFirma = u"(SELECT firma FROM import_firma)"_s;
// Parameters in a select list: PostgreSQL takes them as text unless told.
const QString kIntParameter = u"CAST(? AS INTEGER)"_s;
// Casts a bound header or message template to text, so that an INSERT ... SELECT into
// import_fehler takes it as a column value.
const QString kTextParameter = u"CAST(? AS TEXT)"_s;
// The prefix of each check's error insert: line, field position (the sort order within a line),
// header, message template, and the one or two values report() puts into the template.
const QString kErrorColumns = u"INSERT INTO import_fehler (zeile, folge, spalte, vorlage, wert1, wert2) "_s;
// From this many new rows on, the target's indexes are made anew rather than grown.
constexpr qint64 kRebuildIndexesFrom = 50000;

// Thrown inside the write transaction to roll it back: the file had errors.
struct RollBack {};

// Makes a key or number text, so that it can be joined with ' ' or stored in import_fehler's text
// columns.
QString text(const QString& expression)
{
    return u"CAST(%1 AS TEXT)"_s.arg(expression);
}

// Number and Integer fields are staged as BIGINT. References on them skip the empty-string test
// that text references need.
bool isNumber(const Field& field)
{
    return field.type == FieldType::Number || field.type == FieldType::Integer;
}

} // namespace

// m_columns lists the field columns first and the derived ones after them, which is the order of
// stage()'s row after the line number. m_numberKey is set only for a single numeric key.
// m_referenceFields marks the references whose values are gathered during staging; every other
// reference is checked by a join in check().
SqlImport::SqlImport(SqlConnection& db, const Kind& kind, const QString& firma, const QList<bool>& present)
    : m_db(db)
    , m_kind(kind)
    , m_firma(firma)
    , m_present(present)
{
    for (const Field& field : kind.fields)
        m_columns.append(field.column);
    for (const Derived& derived : kind.derived)
        m_columns.append(derived.column);
    QList<int> keys;
    for (int i = 0; i < kind.fields.size(); ++i) {
        if (kind.fields.at(i).key)
            keys.append(i);
    }
    if (keys.size() == 1 && isNumber(kind.fields.at(keys.constFirst())))
        m_numberKey = keys.constFirst();
    for (const Reference& ref : kind.references) {
        // Because fields come first in m_columns, this index is also the field's index into
        // m_present and into stage()'s values.
        const int field = int(m_columns.indexOf(ref.columns.constFirst()));
        const bool listed = ref.columns.size() == 1 && !ref.alsoInFile && m_present.at(field);
        m_referenceFields.append(listed ? field : -1);
    }
    // One set of distinct values for each reference, filled by stage() only where
    // m_referenceFields is not -1.
    m_referenced.resize(m_referenceFields.size());
    for (const QString& statement : m_db.dialect().bulkSessionStatements())
        m_db.runOnce(statement);
    // The tables must exist before the StagingTable writers that insert into them are made.
    createTables();
    m_rows = std::make_unique<StagingTable>(m_db, u"import_rows"_s, QStringList{u"zeile"_s} + m_columns);
    m_errors = std::make_unique<StagingTable>(
        m_db, u"import_fehler"_s,
        QStringList{u"zeile"_s, u"folge"_s, u"spalte"_s, u"vorlage"_s, u"wert1"_s, u"wert2"_s});
}

SqlImport::~SqlImport()
{
    m_rows.reset(); // their statements go before their tables
    m_errors.reset();
    // A StoreError while dropping is swallowed, so the destructor never throws from it.
    try {
        dropTables();
    } catch (const StoreError&) {
        // The connection is gone with the tables.
    }
}

// Drops any leftover tables first, so each import starts from empty tables. Numeric fields become
// BIGINT and all other fields, and derived keys, take the dialect's text type. import_filter is
// created only for kinds that change filters.
void SqlImport::createTables()
{
    dropTables();
    const QString textType = m_db.dialect().textType();
    QStringList columns{u"zeile BIGINT"_s};
    for (const Field& field : m_kind.fields)
        columns.append(field.column + u' ' + (isNumber(field) ? u"BIGINT"_s : textType));
    for (const Derived& derived : m_kind.derived)
        columns.append(derived.column + u' ' + textType);
    m_db.runOnce(u"CREATE TEMP TABLE import_rows (%1)"_s.arg(columns.join(u", "_s)));
    m_db.runOnce(
        u"CREATE TEMP TABLE import_fehler (zeile BIGINT, folge INTEGER, spalte %1, vorlage %1, wert1 %1, wert2 %1)"_s
            .arg(textType));
    m_db.runOnce(u"CREATE TEMP TABLE import_firma (firma %1)"_s.arg(textType));
    if (changesFilters())
        m_db.runOnce(u"CREATE TEMP TABLE import_filter (typ %1, nr %1)"_s.arg(textType));
    m_db.run(m_db.prepared(u"INSERT INTO import_firma (firma) VALUES (?)"_s), {m_firma});
}

void SqlImport::dropTables()
{
    // IF EXISTS lets this run both before the tables exist and after they are gone.
    for (const QString& table : {u"import_rows"_s, u"import_fehler"_s, u"import_firma"_s, u"import_filter"_s})
        m_db.runOnce(u"DROP TABLE IF EXISTS "_s + table);
    m_db.clearCache();
}

// The staged row is the line number, then the file's values in field order, then each derived
// search key taken from the display form of its source value. Example: fields (nr, name) with a
// key derived from name give [line, nr, name, key(name)].
void SqlImport::stage(qint64 line, const QVariantList& values)
{
    QVariantList row;
    row.reserve(1 + m_columns.size());
    row.append(line);
    row += values;
    for (const Derived& derived : m_kind.derived) {
        qsizetype from = 0;
        // Finds the position of the field that derived.from names.
        while (m_kind.fields.at(from).column != derived.from)
            ++from;
        row.append(textform::searchKey(textform::toDisplay(values.at(from).toString())));
    }
    m_rows->add(row);
    ++m_staged;
    // The gathered distinct values let check() look each referenced value up once instead of
    // joining every staged row.
    for (qsizetype r = 0; r < m_referenceFields.size(); ++r) {
        if (m_referenceFields.at(r) >= 0)
            m_referenced[r].add({values.at(m_referenceFields.at(r))});
    }
    // check() binds this pair to ugrp and hgrp of untergruppe, so value 3 is the subgroup and
    // value 2 is the main group. A row with no subgroup adds no pair.
    if (m_kind.name == u"articles"_s && !values.at(3).isNull())
        m_groupPairs.add({values.at(3), values.at(2)}, false);
    // Once false, m_keysAscending stays false. Empty keys are skipped. Example: keys 5, 7, 7 leave
    // it true at 7 and false at the second 7, because 7 > 7 fails, so check() then runs the
    // duplicate query.
    if (m_keysAscending && m_numberKey >= 0 && !values.at(m_numberKey).isNull()) {
        const qint64 key = values.at(m_numberKey).toLongLong();
        m_keysAscending = m_staged == 1 || key > m_lastKey;
        m_lastKey = key;
    }
}

// A field of -1 (an error that belongs to no column) gets an empty header. The field index goes to
// folge, so report() lists a line's errors in column order.
void SqlImport::fieldError(qint64 line, int field, const QString& text)
{
    const QString header = field >= 0 ? m_kind.fields.at(field).header : QString();
    m_errors->add({line, field, header, QString(QLatin1StringView("")), text,
                   QString()}); // no template: the text whole
}

// Must run before any statement reads import_rows or import_fehler, because rows may still be
// buffered.
void SqlImport::flush()
{
    m_rows->flush();
    m_errors->flush();
}

// Gives the first column of the last row read, or 0 when the query returns no row.
qint64 SqlImport::scalar(const QString& sql, const QVariantList& values)
{
    qint64 value = 0;
    m_db.rows(sql, values, [&](const QSqlQuery& r) { value = r.value(0).toLongLong(); });
    return value;
}

// Returns false as soon as a tuple is missing, or when the set overflowed. false means only "not
// proven", and the caller then runs the full join that names each failing line.
bool SqlImport::allFound(const QString& sql, const DistinctValues& values)
{
    if (values.overflowed())
        return false;
    for (const QVariantList& tuple : values.tuples()) {
        bool found = false;
        m_db.rows(sql, tuple, [&](const QSqlQuery&) { found = true; });
        if (!found)
            return false;
    }
    return true;
}

// Example: a per-company kind with fixedColumns {art} and fixedValues {X} gives "t.firma = (SELECT
// firma FROM import_firma) AND t.art = X". With neither, "1 = 1" still lets it be ANDed.
QString SqlImport::scope(const QString& alias) const
{
    QStringList conditions;
    if (m_kind.perCompany)
        conditions.append(u"%1.firma = %2"_s.arg(alias, kFirma));
    for (qsizetype i = 0; i < m_kind.fixedColumns.size(); ++i)
        conditions.append(u"%1.%2 = %3"_s.arg(alias, m_kind.fixedColumns.at(i), m_kind.fixedValues.at(i)));
    return conditions.isEmpty() ? u"1 = 1"_s : conditions.join(u" AND "_s);
}

// Equates every key column of the two aliases. A kind without a key field gives an empty string.
QString SqlImport::keyMatch(const QString& target, const QString& staged) const
{
    QStringList conditions;
    for (const Field& field : m_kind.fields) {
        if (field.key)
            conditions.append(u"%1.%3 = %2.%3"_s.arg(target, staged, field.column));
    }
    return conditions.join(u" AND "_s);
}

// A row of the target (t) that the staged row (s) would change: one of the columns the
// file has differs.
QString SqlImport::changedCondition() const
{
    // Only non-key columns that are stored in the table and present in the file count. IS DISTINCT
    // FROM treats two NULLs as equal. With no such column, "1 = 0" means that no row counts as
    // changed.
    QStringList differs;
    for (qsizetype i = 0; i < m_kind.fields.size(); ++i) {
        const Field& field = m_kind.fields.at(i);
        if (!field.key && field.inTable && m_present.at(i))
            differs.append(u"t.%1 IS DISTINCT FROM s.%1"_s.arg(field.column));
    }
    return differs.isEmpty() ? u"1 = 0"_s : u"("_s + differs.join(u" OR "_s) + u")"_s;
}

ImportCounts SqlImport::finish(bool dryRun, bool replace,
                               const std::function<void(const ImportError&)>& onError, qint64* errors)
{
    flush();
    QStringList keys;
    for (const Field& field : m_kind.fields) {
        if (field.key)
            keys.append(field.column);
    }
    // The staged rows are looked up by their key to find keys twice in the file, rows in
    // the file that others refer to and rows --replace removes. A file of rising numbers
    // holds no key twice, and the other statements need no index on their own.
    bool lookedUp = replace || m_kind.special != Special::None || !(m_numberKey >= 0 && m_keysAscending);
    for (const Reference& ref : m_kind.references)
        lookedUp = lookedUp || ref.alsoInFile;
    if (!keys.isEmpty() && lookedUp)
        m_db.runOnce(u"CREATE INDEX import_rows_key ON import_rows (%1)"_s.arg(keys.join(u", "_s)));

    ImportCounts counts;
    // Imports take turns, so that nothing another import writes comes between this one's
    // checks and its write.
    std::optional<ImportLock> lock;
    // Only real writes take the lock; a dry run checks and counts without it.
    if (!dryRun)
        lock.emplace(m_db);
    // Kinds that sessions never write are checked and counted in a read transaction. Filters and
    // kassasw take the single write transaction further down.
    if (dryRun || !sessionsWriteTarget()) {
        // Checked and counted outside the write lock: sessions go on saving meanwhile.
        bool good = false;
        m_db.readTransaction([&] {
            check(replace);
            good = !errorsFound(onError, errors);
            if (good)
                counts = count(replace);
        });
        // When errors were found, counts stays all zero.
        if (!good || dryRun)
            return counts;
        // The write is short. Of what was checked, sessions can change only the filters'
        // entries, which may now hold a row --replace removes: checked again, with the
        // entries held still.
        try {
            m_db.transaction([&] {
                // Only --replace with dependents checks again. import_fehler is emptied first, so
                // errorsFound counts only the errors of this second check.
                if (replace && !m_kind.dependents.isEmpty()) {
                    if (const QString hold = m_db.dialect().lockAgainstWrites(u"filter_eintrag"_s); !hold.isEmpty())
                        m_db.runOnce(hold);
                    m_db.runOnce(u"DELETE FROM import_fehler WHERE 1 = 1"_s);
                    checkDependents();
                    if (errorsFound(onError, errors))
                        throw RollBack{};
                }
                // No ImportedFilters here: this path excludes the filter kinds.
                merge(replace, counts, nullptr);
            });
        } catch (const RollBack&) {
        }
        return counts;
    }
    // Filters and the server list, which sessions write too: checked, counted and
    // written in one write transaction. Their files are short.
    try {
        m_db.transaction([&] {
            // A write to filters takes their count rows first, as every write to a filter does.
            std::optional<ImportedFilters> filters;
            // Made before check(). Filter entries name their filter in filter_nr, while filters
            // themselves use nr.
            if (changesFilters())
                filters.emplace(m_db, kFirma, m_kind.special == Special::FilterEntries ? u"filter_nr"_s : u"nr"_s,
                                replace);
            check(replace);
            // Throwing RollBack leaves the transaction with nothing written, and counts stays
            // zero.
            if (errorsFound(onError, errors))
                throw RollBack{};
            counts = count(replace);
            merge(replace, counts, filters ? &*filters : nullptr);
            if (filters)
                filters->finish();
        });
    } catch (const RollBack&) {
    }
    return counts;
}

// The article filters ('A') that import_filter holds, sorted by number. For other kinds the table
// does not exist, so nothing is read.
QStringList SqlImport::articleFiltersTaken()
{
    QStringList numbers;
    if (changesFilters()) {
        m_db.rows(u"SELECT nr FROM import_filter WHERE typ = 'A' ORDER BY nr"_s, {},
                  [&](const QSqlQuery& r) { numbers.append(r.value(0).toString()); });
    }
    return numbers;
}

// Filter kinds and the kassasw table take the single write transaction in finish().
bool SqlImport::sessionsWriteTarget() const
{
    return changesFilters() || m_kind.table == u"kassasw"_s;
}

// Sets *errors to the number of error rows, and calls report() only when there is at least one.
bool SqlImport::errorsFound(const std::function<void(const ImportError&)>& onError, qint64* errors)
{
    *errors = scalar(u"SELECT COUNT(*) FROM import_fehler"_s);
    if (*errors == 0)
        return false;
    report(onError);
    return true;
}

// Lines are reported in order, and within a line by field position. A template with %2 gets the
// display form of wert1 and the raw wert2; one with only %1 gets wert1; an empty template shows
// wert1 as it is. Example: "%1 steht schon in Zeile %2" with 1005 and 3 gives "1005 steht schon in
// Zeile 3".
void SqlImport::report(const std::function<void(const ImportError&)>& onError)
{
    m_db.rows(u"SELECT zeile, spalte, vorlage, wert1, wert2 FROM import_fehler ORDER BY zeile, folge"_s, {},
              [&](const QSqlQuery& r) {
                  const QString pattern = r.value(2).toString();
                  const QString first = r.value(3).toString();
                  QString text = first;
                  if (pattern.contains(u"%2"_s))
                      text = pattern.arg(textform::toDisplay(first), r.value(4).toString());
                  else if (!pattern.isEmpty())
                      text = pattern.arg(textform::toDisplay(first));
                  onError({r.value(0).toLongLong(), r.value(1).toString(), text});
              });
}

// Each check inserts its findings into import_fehler and none stops the others, so one pass
// reports every error. Only Heading returns early.
void SqlImport::check(bool replace)
{
    const auto run = [this](const QString& sql, const QVariantList& values) {
        m_db.run(m_db.prepared(sql), values);
    };

    if (m_kind.special == Special::Heading) {
        if (m_staged > 1)
            run(kErrorColumns + u"VALUES (0, 0, '', '', ?, '')"_s,
                {u"Die Datei darf unter der Kopfzeile nur eine Zeile haben, nicht %1"_s.arg(m_staged)});
        return;
    }

    // A key twice in the file.
    QStringList keys;
    QStringList keyTexts;
    int keyField = -1;
    for (int i = 0; i < m_kind.fields.size(); ++i) {
        const Field& field = m_kind.fields.at(i);
        if (!field.key)
            continue;
        keys.append(field.column);
        keyTexts.append(text(u"s."_s + field.column));
        keyField = i;
    }
    QStringList joinKeys;
    for (const QString& key : std::as_const(keys))
        joinKeys.append(u"s.%1 = d.%1"_s.arg(key));
    if (!(m_numberKey >= 0 && m_keysAscending)) // rising numbers hold none twice
        run(kErrorColumns +
                u"SELECT s.zeile, %5, %6, %6, %1, %2 FROM import_rows s JOIN (SELECT %3, MIN(zeile) AS erste"
                " FROM import_rows GROUP BY %3 HAVING COUNT(*) > 1) d ON %4 WHERE s.zeile > d.erste"_s.arg(
                    keyTexts.join(u" || ' ' || "_s), text(u"d.erste"_s), keys.join(u", "_s),
                    joinKeys.join(u" AND "_s), kIntParameter, kTextParameter),
            {keyField, m_kind.fields.at(keyField).header, u"%1 steht schon in Zeile %2"_s});

    // References to rows that must exist.
    for (qsizetype r = 0; r < m_kind.references.size(); ++r) {
        // A referencing column that is not in the file is not checked.
        const Reference& ref = m_kind.references.at(r);
        int field = 0;
        while (m_kind.fields.at(field).column != ref.columns.constFirst())
            ++field;
        if (!m_present.at(field))
            continue;
        // The fast path: when every gathered value exists in the target, the per-row query is
        // skipped.
        if (m_referenceFields.at(r) >= 0) {
            QString exists = u"SELECT 1 FROM %1 r WHERE r.firma = %2 AND r.%3 = ?"_s.arg(
                ref.table, kFirma, ref.targetColumns.constFirst());
            if (!ref.condition.isEmpty())
                exists += u" AND "_s + ref.condition;
            if (allFound(exists, m_referenced.at(r)))
                continue;
        }
        // Empty references (NULL, or '' for text) are allowed. With alsoInFile, a value is also
        // accepted when some staged row carries it in the target column.
        QString sql = kErrorColumns +
                      u"SELECT s.zeile, %3, %4, %4, %1, '' FROM import_rows s WHERE s.%2 IS NOT NULL"_s.arg(
                          text(u"s."_s + ref.columns.constFirst()), ref.columns.constFirst(), kIntParameter,
                          kTextParameter);
        if (!isNumber(m_kind.fields.at(field)))
            sql += u" AND s.%1 <> ''"_s.arg(ref.columns.constFirst());
        sql += u" AND NOT EXISTS (SELECT 1 FROM %1 r WHERE r.firma = %2"_s.arg(ref.table, kFirma);
        for (qsizetype c = 0; c < ref.columns.size(); ++c)
            sql += u" AND r.%1 = s.%2"_s.arg(ref.targetColumns.at(c), ref.columns.at(c));
        if (!ref.condition.isEmpty())
            sql += u" AND "_s + ref.condition;
        sql += u")"_s;
        if (ref.alsoInFile)
            sql += u" AND NOT EXISTS (SELECT 1 FROM import_rows o WHERE o.%1 = s.%2)"_s.arg(
                ref.targetColumns.constFirst(), ref.columns.constFirst());
        run(sql, {field, m_kind.fields.at(field).header, ref.what + u" %1 gibt es nicht"_s});
    }
    // Runs only when both group columns are in the file and the pair lookup fails. Errors go only
    // to subgroups that exist but under another main group, and a missing main group shows as
    // 'keine'.
    if (m_kind.name == u"articles"_s && m_present.at(2) && m_present.at(3) &&
        !allFound(
            u"SELECT 1 FROM untergruppe r WHERE r.firma = %1 AND r.ugrp = ? AND r.hgrp = ?"_s.arg(kFirma),
            m_groupPairs)) {
        // A subgroup belongs to one main group: the article's.
        run(kErrorColumns +
                u"SELECT s.zeile, 3, 'Untergruppe', CAST(? AS TEXT), %1, COALESCE(%2, 'keine')"
                " FROM import_rows s WHERE s.ugrp IS NOT NULL"
                " AND EXISTS (SELECT 1 FROM untergruppe r WHERE r.firma = %3 AND r.ugrp = s.ugrp)"
                " AND NOT EXISTS (SELECT 1 FROM untergruppe r WHERE r.firma = %3 AND r.ugrp = s.ugrp"
                " AND r.hgrp = s.hgrp)"_s.arg(text(u"s.ugrp"_s), text(u"s.hgrp"_s), kFirma),
            {u"Untergruppe %1 gehört nicht zur Hauptgruppe %2"_s});
    }
    // The first query rejects a personnel number repeated in the file. The second rejects one that
    // personal gives to another user who is not in the file.
    if (m_kind.special == Special::Users) {
        // Fax and e-mail are kept per personnel number: two users may not share one.
        run(kErrorColumns +
                u"SELECT s.zeile, 2, 'Personalnummer', CAST(? AS TEXT), %1, %2 FROM import_rows s JOIN"
                " (SELECT pnr, MIN(zeile) AS erste FROM import_rows GROUP BY pnr HAVING COUNT(*) > 1) d"
                " ON s.pnr = d.pnr WHERE s.zeile > d.erste"_s.arg(text(u"s.pnr"_s), text(u"d.erste"_s)),
            {u"Personalnummer %1 hat schon der Benutzer in Zeile %2"_s});
        QString other = u"SELECT s.zeile, 2, 'Personalnummer', CAST(? AS TEXT), %1, p.code FROM import_rows "
                        u"s JOIN personal p"
                        " ON p.firma = %2 AND p.pnr = s.pnr AND p.code <> s.code"
                        " WHERE NOT EXISTS (SELECT 1 FROM import_rows o WHERE o.code = p.code)"_s.arg(
                            text(u"s.pnr"_s), kFirma);
        // Under --replace the other user, being absent from the file, is removed, which frees the
        // number.
        if (!replace)
            run(kErrorColumns + other, {u"Personalnummer %1 hat schon der Benutzer %2"_s});
    }
    // An entry needs an existing filter of its type and number, and an existing article ('A') or a
    // partner whose art equals the type.
    if (m_kind.special == Special::FilterEntries) {
        run(kErrorColumns + u"SELECT s.zeile, 1, 'Filter', CAST(? AS TEXT), s.typ || ' ' || s.filter_nr, '' "
                            u"FROM import_rows s"
                            " WHERE NOT EXISTS (SELECT 1 FROM filter f WHERE f.firma = %1 AND f.typ = s.typ"
                            " AND f.nr = s.filter_nr)"_s.arg(kFirma),
            {u"Filter %1 gibt es nicht (erst filters importieren)"_s});
        run(kErrorColumns +
                u"SELECT s.zeile, 2, 'Nr', CAST(? AS TEXT), %1, CASE s.typ WHEN 'A' THEN 'Artikel' WHEN 'K' "
                u"THEN 'Kunden'"
                " ELSE 'Lieferanten' END FROM import_rows s WHERE CASE WHEN s.typ = 'A'"
                " THEN NOT EXISTS (SELECT 1 FROM artikel a WHERE a.firma = %2 AND a.nr = s.nr)"
                " ELSE NOT EXISTS (SELECT 1 FROM partner p WHERE p.firma = %2 AND p.art = s.typ AND p.nr = s.nr) END"_s
                    .arg(text(u"s.nr"_s), kFirma),
            {u"%1 gibt es nicht unter den %2"_s});
    }

    // Only --replace removes rows, so dependents matter only then.
    if (replace)
        checkDependents();
}

// Rows --replace would remove that something still holds.
void SqlImport::checkDependents()
{
    if (m_kind.special == Special::FilterEntries)
        return;
    QStringList keyOfTarget;
    QStringList groupBy;
    for (const Field& field : m_kind.fields) {
        if (field.key) {
            keyOfTarget.append(text(u"t."_s + field.column));
            groupBy.append(u"t."_s + field.column);
        }
    }
    for (const Dependent& dependent : m_kind.dependents) {
        QString sql =
            kErrorColumns + u"SELECT 0, 0, '', CAST(? AS TEXT), %1, %2 FROM %3 t %4 WHERE %5"
                            " AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE %6)"_s.arg(
                                keyOfTarget.join(u" || ' ' || "_s),
                                dependent.counted ? text(u"COUNT(*)"_s) : text(dependent.holder),
                                m_kind.table, dependent.join, scope(u"t"_s), keyMatch(u"t"_s, u"s"_s));
        if (dependent.counted)
            sql += u" GROUP BY "_s + groupBy.join(u", "_s);
        m_db.run(m_db.prepared(sql), {dependent.message});
    }
}

// Heading: the staged row, joined with '`', is compared with setting FA0. It is added when FA0 is
// absent and changed when FA0 differs; an empty file counts as neither.
ImportCounts SqlImport::count(bool replace)
{
    ImportCounts counts;
    if (m_kind.special == Special::Heading) {
        QString value;
        m_db.rows(u"SELECT bezeichnung, jahr, beginn, ende FROM import_rows"_s, {}, [&](const QSqlQuery& r) {
            value = QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(),
                                r.value(3).toString()}
                        .join(u'`');
        });
        std::optional<QString> current;
        m_db.rows(u"SELECT wert FROM einstellung WHERE schluessel = 'FA0'"_s, {},
                  [&](const QSqlQuery& r) { current = r.value(0).toString(); });
        counts.added = !current && m_staged > 0 ? 1 : 0;
        counts.changed = current && m_staged > 0 && *current != value ? 1 : 0;
        return counts;
    }
    if (m_kind.special == Special::FilterEntries) {
        // Entries the filter lacks count as added. Under --replace, every entry of the company's
        // filters that the file lacks counts as removed.
        counts.added =
            scalar(u"SELECT COUNT(*) FROM import_rows s WHERE NOT EXISTS (SELECT 1 FROM filter f"
                   " JOIN filter_eintrag e ON e.filter_id = f.id WHERE f.firma = %1 AND f.typ = s.typ"
                   " AND f.nr = s.filter_nr AND e.nr = s.nr)"_s.arg(kFirma));
        if (replace) {
            counts.removed =
                scalar(u"SELECT COUNT(*) FROM filter f JOIN filter_eintrag e ON e.filter_id = f.id"
                       " WHERE f.firma = %1 AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE"
                       " s.typ = f.typ AND s.filter_nr = f.nr AND s.nr = e.nr)"_s.arg(kFirma));
        }
        return counts;
    }
    const QString target =
        u"SELECT 1 FROM %1 t WHERE %2 AND %3"_s.arg(m_kind.table, scope(u"t"_s), keyMatch(u"t"_s, u"s"_s));
    // A staged row with no matching target row in scope counts as added.
    counts.added = scalar(u"SELECT COUNT(*) FROM import_rows s WHERE NOT EXISTS (%1)"_s.arg(target));
    QString changed = changedCondition();
    // A user also counts as changed when persbasis has no row for the personnel number that
    // matches on fax and e-mail, where those columns are in the file.
    if (m_kind.special == Special::Users) {
        QStringList same;
        for (const QString& column : {u"fax"_s, u"email"_s}) {
            if (m_present.at(m_columns.indexOf(column)))
                same.append(u" AND b.%1 = s.%1"_s.arg(column));
        }
        changed =
            u"(%1 OR NOT EXISTS (SELECT 1 FROM persbasis b WHERE b.firma = t.firma AND b.pnr = s.pnr%2))"_s
                .arg(changed, same.join(QString()));
    }
    counts.changed = scalar(u"SELECT COUNT(*) FROM import_rows s JOIN %1 t ON %2 AND %3 WHERE %4"_s.arg(
        m_kind.table, scope(u"t"_s), keyMatch(u"t"_s, u"s"_s), changed));
    if (replace) {
        counts.removed = scalar(
            u"SELECT COUNT(*) FROM %1 t WHERE %2 AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE %3)"_s.arg(
                m_kind.table, scope(u"t"_s), keyMatch(u"t"_s, u"s"_s)));
    }
    return counts;
}

bool SqlImport::changesFilters() const
{
    return m_kind.table == u"filter"_s || m_kind.special == Special::FilterEntries;
}

// Writes in a fixed order: update the changed rows, insert the new ones, delete the absent ones,
// then take the Users follow-up. The counts decide which statements run at all.
void SqlImport::merge(bool replace, const ImportCounts& counts, ImportedFilters* filters)
{
    if (m_kind.special == Special::Heading) {
        if (counts.added + counts.changed > 0) {
            m_db.runOnce(
                u"INSERT INTO einstellung (schluessel, wert) SELECT 'FA0', bezeichnung || '`' || jahr || '`'"
                " || beginn || '`' || ende FROM import_rows WHERE 1 = 1"
                " ON CONFLICT (schluessel) DO UPDATE SET wert = excluded.wert"_s);
        }
        return;
    }
    if (m_kind.special == Special::FilterEntries) {
        mergeFilterEntries(replace, *filters);
        return;
    }
    const QString match = keyMatch(u"t"_s, u"s"_s);
    QStringList assignments;
    QStringList insertColumns;
    QStringList insertValues;
    // New rows take the company and the fixed values in addition to their fields. Only non-key
    // columns present in the file are updated, so a column absent from the file keeps its stored
    // value on existing rows.
    if (m_kind.perCompany) {
        insertColumns.append(u"firma"_s);
        insertValues.append(kFirma);
    }
    insertColumns += m_kind.fixedColumns;
    insertValues += m_kind.fixedValues;
    for (qsizetype i = 0; i < m_kind.fields.size(); ++i) {
        const Field& field = m_kind.fields.at(i);
        if (!field.inTable)
            continue;
        insertColumns.append(field.column);
        insertValues.append(u"s."_s + field.column);
        if (!field.key && m_present.at(i))
            assignments.append(u"%1 = s.%1"_s.arg(field.column));
    }
    for (const Derived& derived : m_kind.derived) {
        insertColumns.append(derived.column);
        insertValues.append(u"s."_s + derived.column);
        // A derived key is rewritten only when its source column is in the file.
        if (m_present.at(m_columns.indexOf(derived.from)))
            assignments.append(u"%1 = s.%1"_s.arg(derived.column));
    }
    if (counts.changed > 0 && !assignments.isEmpty()) {
        // Filters are recorded before the UPDATE, while the target still holds the old values that
        // changedCondition() compares.
        if (filters)
            filters->recordRenamedFilters(changedCondition());
        m_db.runOnce(u"UPDATE %1 AS t SET %2 FROM import_rows AS s WHERE %3 AND %4 AND %5"_s.arg(
            m_kind.table, assignments.join(u", "_s), scope(u"t"_s), match, changedCondition()));
    }
    // Many new rows go in faster without the table's secondary indexes, which are made
    // again from their own definitions (SQLite: readers keep their snapshot meanwhile;
    // PostgreSQL keeps its indexes, so its readers are never held up).
    QStringList indexes;
    // From kRebuildIndexesFrom new rows, for example 60000 against 50000, the indexes are dropped
    // and their returned definitions are run again after the insert.
    if (counts.added >= kRebuildIndexesFrom)
        indexes = m_db.dialect().dropSecondaryIndexes(m_db, m_kind.table);
    if (counts.added > 0) {
        if (filters)
            filters->recordNewFilters();
        // When every staged row is new (as counted in this transaction), none needs looking for.
        const QString isNew = counts.added == m_staged
                                  ? u"1 = 1"_s
                                  : u"NOT EXISTS (SELECT 1 FROM %1 t WHERE %2 AND %3)"_s.arg(
                                        m_kind.table, scope(u"t"_s), match);
        m_db.runOnce(u"INSERT INTO %1 (%2) SELECT %3 FROM import_rows s WHERE %4"_s.arg(
            m_kind.table, insertColumns.join(u", "_s), insertValues.join(u", "_s), isNew));
    }
    for (const QString& definition : std::as_const(indexes))
        m_db.runOnce(definition);
    if (counts.removed > 0) {
        if (filters)
            filters->recordDeletedFilters();
        m_db.runOnce(
            u"DELETE FROM %1 AS t WHERE %2 AND NOT EXISTS (SELECT 1 FROM import_rows s WHERE %3)"_s.arg(
                m_kind.table, scope(u"t"_s), match));
    }
    if (m_kind.special == Special::Users)
        mergePersBasis(counts.removed > 0);
}

// A user's fax and e-mail live in persbasis, by personnel number; every user has a row
// there (the sign-on reads it).
void SqlImport::mergePersBasis(bool usersRemoved)
{
    QStringList assignments;
    for (const QString& column : {u"fax"_s, u"email"_s}) {
        if (m_present.at(m_columns.indexOf(column)))
            assignments.append(u"%1 = excluded.%1"_s.arg(column));
    }
    m_db.runOnce(
        u"INSERT INTO persbasis (firma, pnr, fax, email) SELECT %1, s.pnr, s.fax, s.email FROM import_rows s"
        " WHERE 1 = 1 ON CONFLICT (firma, pnr) DO %2"_s.arg(
            kFirma, assignments.isEmpty() ? u"NOTHING"_s : u"UPDATE SET "_s + assignments.join(u", "_s)));
    if (usersRemoved) {
        m_db.runOnce(u"DELETE FROM persbasis AS b WHERE b.firma = %1 AND NOT EXISTS (SELECT 1 FROM personal p"
                     " WHERE p.firma = b.firma AND p.pnr = b.pnr)"_s.arg(kFirma));
    }
}

// New entries go to the end of their filter in file order, with the keys after the
// highest the filter ever handed out, taken as a save takes its key (the filter's row
// is locked for it).
void SqlImport::mergeFilterEntries(bool replace, ImportedFilters& filters)
{
    // The number of new entries for one filter, identified by type and number.
    struct Growth {
        QString typ, nr;
        qint64 count = 0;
    };
    QList<Growth> growing;
    m_db.rows(
        u"SELECT s.typ, s.filter_nr, COUNT(*) FROM import_rows s WHERE NOT EXISTS (SELECT 1 FROM filter f"
        " JOIN filter_eintrag e ON e.filter_id = f.id WHERE f.firma = %1 AND f.typ = s.typ AND f.nr = "
        "s.filter_nr"
        " AND e.nr = s.nr) GROUP BY s.typ, s.filter_nr"_s.arg(kFirma),
        {}, [&](const QSqlQuery& r) {
            growing.append({r.value(0).toString(), r.value(1).toString(), r.value(2).toLongLong()});
        });
    // Recorded only when some filter gains entries.
    if (!growing.isEmpty())
        filters.recordAddedEntries();
    for (const Growth& g : std::as_const(growing)) {
        qint64 id = 0;
        qint64 last = 0;
        // Raises letzte_pos by the count and returns the new value. Example: at 40, with 3 new
        // entries, it becomes 43 and the entries take positions 41, 42 and 43 in line order.
        m_db.rows(u"UPDATE filter SET letzte_pos = letzte_pos + ? WHERE firma = %1 AND typ = ? AND nr = ?"
                  " RETURNING id, letzte_pos"_s.arg(kFirma),
                  {g.count, g.typ, g.nr}, [&](const QSqlQuery& r) {
                      id = r.value(0).toLongLong();
                      last = r.value(1).toLongLong();
                  });
        m_db.run(m_db.prepared(
                     u"INSERT INTO filter_eintrag (filter_id, pos, nr) SELECT CAST(? AS BIGINT), CAST(? AS "
                     u"BIGINT) + ROW_NUMBER() OVER"
                     " (ORDER BY s.zeile), s.nr FROM import_rows s WHERE s.typ = ? AND s.filter_nr = ?"
                     " AND NOT EXISTS (SELECT 1 FROM filter_eintrag e WHERE e.filter_id = ? AND e.nr = s.nr)"
                     " ON CONFLICT DO NOTHING"_s),
                 {id, last - g.count, g.typ, g.nr, id});
    }
    // Under --replace, each entry of the company's filters that the file lacks is deleted.
    if (replace) {
        filters.recordRemovedEntries();
        m_db.runOnce(
            u"DELETE FROM filter_eintrag AS e WHERE e.filter_id IN (SELECT id FROM filter WHERE firma = %1)"
            " AND NOT EXISTS (SELECT 1 FROM import_rows s JOIN filter f ON f.firma = %1 AND f.typ = s.typ"
            " AND f.nr = s.filter_nr WHERE f.id = e.filter_id AND s.nr = e.nr)"_s.arg(kFirma));
    }
}

} // namespace korvexd::masterdata
