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

// The header's names without the empty ones at its end: a spreadsheet program writes a
// column it thinks used (a cell once typed in and cleared) as an empty one.
QStringList namedColumns(QStringList names)
{
    while (!names.isEmpty() && names.constLast().trimmed().isEmpty())
        names.removeLast();
    return names;
}

// Which field each column of the file holds (-1: none); errors for unknown, doubled and
// missing columns, and a hint when the file seems to use another separator.
QList<int> mapHeader(const Kind& kind, const csv::Record& header,
                     const std::function<void(const ImportError&)>& onError, qint64* errors)
{
    QList<int> columns;
    const auto error = [&](const QString& column, const QString& text) {
        ++*errors;
        onError({header.line, column, text});
    };
    const QStringList names = namedColumns(header.fields);
    if (names.size() == 1 && kind.fields.size() > 1) {
        for (const auto& [separator, shown] : {std::pair{u',', u"','"_s}, std::pair{u'\t', u"Tabulator"_s}}) {
            if (names.constFirst().contains(separator)) {
                error(QString(), u"Trennzeichen ist ';' – die Datei scheint %1 zu verwenden"_s.arg(shown));
                return columns;
            }
        }
    }
    for (qsizetype c = 0; c < names.size(); ++c) {
        const QString name = names.at(c).trimmed();
        int found = -1;
        for (int i = 0; i < kind.fields.size(); ++i) {
            if (kind.fields.at(i).header.compare(name, Qt::CaseInsensitive) == 0)
                found = i;
        }
        if (found < 0)
            error(name.isEmpty() ? u"%1 (ohne Namen)"_s.arg(c + 1) : name,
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
    // A file's cells, quoted in a message, must not clear the terminal or set its title.
    const QString text = escapedControls(error.text);
    if (error.line <= 0)
        return text;
    if (error.column.isEmpty())
        return u"Zeile %1: %2"_s.arg(error.line).arg(text);
    return u"Zeile %1, Spalte %2: %3"_s.arg(error.line).arg(escapedControls(error.column), text);
}

QString escapedControls(const QString& text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || (u >= 0x7f && u < 0xa0))
            shown += u"\\x%1"_s.arg(u, 2, 16, QChar(u'0'));
        else
            shown += c;
    }
    return shown;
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
            // Empty cells beyond the header's columns are a spreadsheet's, as in the header.
            while (record.fields.size() > columns.size() && record.fields.constLast().trimmed().isEmpty())
                record.fields.removeLast();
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
    if (result.ok && !request.dryRun)
        result.articleFilters = import.articleFiltersTaken();
    return result;
}

} // namespace korvexd::masterdata
