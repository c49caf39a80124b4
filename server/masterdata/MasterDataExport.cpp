/*
 * Streams one kind's rows to a CSV writer: the header first, then, inside one read transaction,
 * the rows in keyset pages of kPage so that each query stays small. exportMasterData builds the
 * SELECT from the Kind, with the field columns first and the key columns appended for paging.
 * writePages runs that SELECT repeatedly, keeping the last row's key values to start the next
 * page. The heading and the filter entries take their own paths, and every value passes through
 * displayValue on its way out.
 */
#include "masterdata/MasterDataExport.h"

#include "csv/CsvWriter.h"
#include "masterdata/FieldCheck.h"
#include "store/SqlConnection.h"

#include <QSqlQuery>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

constexpr int kPage = 1000;

// Reads the statement's rows page by page: sql ends with its WHERE clause; the page
// goes on after the keyset columns of the last row (the statement selects them after
// the kind's fields).
qint64 writePages(SqlConnection& db, const Kind& kind, const QString& sql, const QVariantList& values,
                  const QStringList& keyset, csv::CsvWriter& writer)
{
    qint64 written = 0;
    QVariantList after;
    for (;;) {
        // Each page restarts from the base statement and values, so the cursor condition is added
        // fresh and never piles up.
        QString page = sql;
        QVariantList pageValues = values;
        if (!after.isEmpty()) {
            // A row-value comparison against the last row's keys, in the same column order as the
            // ORDER BY, so no row is read twice or skipped; e.g. after ('K', 'X') on art, code it
            // takes art > 'K', or art = 'K' and code > 'X'.
            page += u" AND (%1) > (%2)"_s.arg(keyset.join(u", "_s),
                                              QStringList(keyset.size(), u"?"_s).join(u", "_s));
            pageValues += after;
        }
        page += u" ORDER BY %1 LIMIT %2"_s.arg(keyset.join(u", "_s)).arg(kPage);
        int rows = 0;
        db.rows(page, pageValues, [&](const QSqlQuery& r) {
            QStringList fields;
            for (int i = 0; i < kind.fields.size(); ++i)
                fields.append(displayValue(kind.fields.at(i), r.value(i)));
            writer.write(fields);
            after.clear();
            for (int k = 0; k < keyset.size(); ++k)
                after.append(r.value(int(kind.fields.size()) + k));
            ++rows;
        });
        written += rows;
        // A short page is the last one; when the final page holds exactly 1000 rows, one more
        // query returns 0 and ends the loop.
        if (rows < kPage)
            return written;
    }
}

qint64 exportHeading(SqlConnection& db, const Kind& kind, csv::CsvWriter& writer)
{
    qint64 written = 0;
    // One setting row, its value split on backticks into the fields in order; pieces.value(i)
    // yields an empty string when there are fewer pieces, and with no row only the header is
    // written.
    db.rows(u"SELECT wert FROM einstellung WHERE schluessel = 'FA0'"_s, {}, [&](const QSqlQuery& r) {
        const QStringList pieces = r.value(0).toString().split(u'`');
        QStringList fields;
        for (int i = 0; i < kind.fields.size(); ++i)
            fields.append(displayValue(kind.fields.at(i), pieces.value(i)));
        writer.write(fields);
        ++written;
    });
    return written;
}

} // namespace

qint64 exportMasterData(SqlConnection& db, const Kind& kind, const QString& firma, csv::CsvWriter& writer)
{
    // The header is written before the transaction, so a kind without rows still exports a header
    // line.
    writer.write(headersOf(kind));
    qint64 written = 0;
    db.readTransaction([&] {
        if (kind.special == Special::Heading) {
            written = exportHeading(db, kind, writer);
            return;
        }
        if (kind.special == Special::FilterEntries) {
            // The three fields are type, filter number and entry number; the keyset type, filter
            // number, position then pages through the entries of each filter in position order.
            written = writePages(db, kind,
                                 u"SELECT f.typ, f.nr, e.nr, f.typ, f.nr, e.pos FROM filter f JOIN "
                                 u"filter_eintrag e ON e.filter_id = f.id"
                                 " WHERE f.firma = ?"_s,
                                 {firma}, {u"f.typ"_s, u"f.nr"_s, u"e.pos"_s}, writer);
            return;
        }
        QStringList columns;
        for (const Field& field : kind.fields)
            columns.append(field.inTable ? u"t."_s + field.column : u"b."_s + field.column);
        // Example: order "art, code" gives keyset art, code; for server entries, "id" is not a
        // field but is still selected after the fields so pages can continue from it.
        const QStringList keyset = kind.order.split(u", "_s);
        for (const QString& key : keyset)
            columns.append(u"t."_s + key);
        QString sql = u"SELECT %1 FROM %2 t"_s.arg(columns.join(u", "_s), kind.table);
        if (kind.special == Special::Users)
            sql += u" LEFT JOIN persbasis b ON b.firma = t.firma AND b.pnr = t.pnr"_s;
        // With 1 = 1 in place, every later condition, including the one writePages adds, can start
        // with AND.
        sql += u" WHERE 1 = 1"_s;
        QVariantList values;
        if (kind.perCompany) {
            sql += u" AND t.firma = ?"_s;
            values.append(firma);
        }
        for (qsizetype i = 0; i < kind.fixedColumns.size(); ++i)
            sql += u" AND t.%1 = %2"_s.arg(kind.fixedColumns.at(i), kind.fixedValues.at(i));
        QStringList qualified;
        for (const QString& key : keyset)
            qualified.append(u"t."_s + key);
        written = writePages(db, kind, sql, values, qualified, writer);
    });
    return written;
}

} // namespace korvexd::masterdata
