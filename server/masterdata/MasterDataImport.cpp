#include "masterdata/MasterDataImport.h"

#include "csv/CsvReader.h"
#include "masterdata/FieldCheck.h"
#include "store/SqlConnection.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

constexpr qint64 kProgressRows = 50000;

QString expectedHeaders(const Kind& kind)
{
    return headersOf(kind).join(u';');
}

// Which field each column of the file holds (-1: none); errors for unknown, doubled and
// missing columns.
QList<int> mapHeader(const Kind& kind, const csv::Record& header,
                     const std::function<void(const ImportError&)>& onError, qint64* errors)
{
    QList<int> columns;
    const auto error = [&](const QString& column, const QString& text) {
        ++*errors;
        onError({header.line, column, text});
    };
    for (const QString& name : header.fields) {
        int found = -1;
        for (int i = 0; i < kind.fields.size(); ++i) {
            if (kind.fields.at(i).header.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            error(name.trimmed(),
                  u"unbekannte Spalte; %1 hat die Spalten %2"_s.arg(kind.name, expectedHeaders(kind)));
        else if (columns.contains(found))
            error(kind.fields.at(found).header, u"die Spalte steht zweimal in der Kopfzeile"_s);
        columns.append(found);
    }
    for (int i = 0; i < kind.fields.size(); ++i) {
        const Field& field = kind.fields.at(i);
        if (field.required && !columns.contains(i))
            error(field.header, u"die Spalte fehlt in der Kopfzeile (%1 braucht %2)"_s.arg(
                                    kind.name, expectedHeaders(kind)));
    }
    return columns;
}

bool allEmpty(const QStringList& fields)
{
    for (const QString& field : fields) {
        if (!field.trimmed().isEmpty())
            return false;
    }
    return true;
}

} // namespace

QString errorLine(const ImportError& error)
{
    if (error.line <= 0)
        return error.text;
    if (error.column.isEmpty())
        return u"Zeile %1: %2"_s.arg(error.line).arg(error.text);
    return u"Zeile %1, Spalte %2: %3"_s.arg(error.line).arg(error.column, error.text);
}

ImportResult importMasterData(SqlConnection& db, const ImportRequest& request, QIODevice& input,
                              csv::Encoding encoding, const std::function<void(const ImportError&)>& onError,
                              const std::function<void(qint64)>& onProgress)
{
    const Kind& kind = *request.kind;
    ImportResult result;
    csv::CsvReader reader(input, encoding);
    csv::Record header;
    while (reader.next(header) && header.error.isEmpty() && allEmpty(header.fields)) {
    }
    if (header.fields.isEmpty()) {
        ++result.errors;
        onError({header.line, QString(),
                 header.error.isEmpty() ? u"die Datei hat keine Kopfzeile (%1)"_s.arg(expectedHeaders(kind))
                                        : header.error});
        return result;
    }
    const QList<int> columns = mapHeader(kind, header, onError, &result.errors);
    if (result.errors > 0)
        return result;

    QList<bool> present(kind.fields.size(), false);
    for (const int field : columns)
        present[field] = true;
    // The values of columns the file leaves out, for new rows.
    QVariantList absent(kind.fields.size());
    for (int i = 0; i < kind.fields.size(); ++i) {
        if (!present.at(i))
            absent[i] = checkValue(kind.fields.at(i), kind.fields.at(i).absentValue).value;
    }

    SqlImport import(db, kind, request.firma, present);
    db.readTransaction([&] {
        csv::Record record;
        QVariantList values;
        while (reader.next(record)) {
            if (!record.error.isEmpty()) {
                ++result.rows;
                import.fieldError(record.line, -1, record.error);
                continue;
            }
            if (allEmpty(record.fields))
                continue; // spreadsheets write empty rows below the data
            if (++result.rows % kProgressRows == 0 && onProgress)
                onProgress(result.rows);
            if (record.fields.size() != columns.size()) {
                import.fieldError(
                    record.line, -1,
                    u"%1 Felder, die Kopfzeile hat %2"_s.arg(record.fields.size()).arg(columns.size()));
                continue;
            }
            // A row with a bad value is staged as well (the value as none), so that its
            // other values are checked against the database too; nothing is written then.
            values = absent;
            for (qsizetype c = 0; c < columns.size(); ++c) {
                const int field = columns.at(c);
                CheckedValue checked = checkValue(kind.fields.at(field), record.fields.at(c));
                if (!checked.error.isEmpty())
                    import.fieldError(record.line, field, checked.error);
                values[field] = std::move(checked.value);
            }
            import.stage(record.line, values);
        }
        if (!reader.readError().isEmpty())
            import.fieldError(0, -1, u"Die Datei lässt sich nicht weiter lesen: "_s + reader.readError());
    });
    if (onProgress)
        onProgress(result.rows);
    result.counts = import.finish(request.dryRun, request.replace, onError, &result.errors);
    result.ok = result.errors == 0;
    return result;
}

} // namespace korvexd::masterdata
