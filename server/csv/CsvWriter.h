#pragma once

#include <QByteArray>
#include <QStringList>

class QIODevice;

// Writes the program's own CSV format, which CsvReader reads: UTF-8 with a byte order
// mark, ";" between fields, CR LF after each record (as the client's "Export" writes, so
// that LibreOffice Calc and Excel open it by double-click with umlauts intact). A field
// holding ";", a quote, a line break or blanks at either end is put in double quotes,
// a quote inside doubled (RFC 4180).
namespace korvexd::csv {

class CsvWriter final {
public:
    explicit CsvWriter(QIODevice& output);
    Q_DISABLE_COPY_MOVE(CsvWriter)

    void write(const QStringList& fields);
    // Hands what is buffered to the device; false when any write failed.
    bool finish();

    // One record as bytes, with its CR LF.
    static QByteArray record(const QStringList& fields);
    static QByteArray start() { return QByteArrayLiteral("\xEF\xBB\xBF"); }

private:
    void flush();

    QIODevice& m_output;
    QByteArray m_buffer;
    bool m_ok = true;
};

} // namespace korvexd::csv
