#pragma once

#include <QByteArray>
#include <QStringList>

class QIODevice;

// Writes the program's own CSV format, which CsvReader reads: UTF-8 with a byte order
// mark, ";" between fields, CR LF after each record (as the client's "Export" writes, so
// that LibreOffice Calc and Excel open it by double-click with umlauts intact). A field
// holding ";", a quote, a line break or blanks at either end is put in double quotes,
// a quote inside doubled (RFC 4180).
//
// A file meant for people (an export, which a spreadsheet program opens) gets an
// apostrophe before each cell that such a program would run as a formula (one beginning
// with "=", "+", "-", "@", a tab or a CR), as the common guidance against CSV injection
// says; the import takes it off again (masterdata/FieldCheck.h). A file for programs (the
// tills' folder) stays raw data.
namespace korvexd::csv {

enum class Readers { Programs, People };

class CsvWriter final {
public:
    explicit CsvWriter(QIODevice& output, Readers readers = Readers::Programs);
    Q_DISABLE_COPY_MOVE(CsvWriter)

    void write(const QStringList& fields);
    // Hands what is buffered to the device; false when any write failed.
    bool finish();

    // One record as bytes, with its CR LF.
    static QByteArray record(const QStringList& fields, Readers readers = Readers::Programs);
    // Whether a spreadsheet program would take the cell for a formula.
    static bool looksLikeFormula(QStringView cell);
    static QByteArray start() { return QByteArrayLiteral("\xEF\xBB\xBF"); }

private:
    void flush();

    QIODevice& m_output;
    Readers m_readers;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace korvexd::csv
