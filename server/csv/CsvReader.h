#pragma once

#include "csv/TextEncoding.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

// Reads the records of a semicolon-separated file in the program's own format: a field
// in double quotes may hold ";", line breaks and doubled quotes (RFC 4180 with ";");
// blanks around an unquoted field do not count. Line breaks are CR LF, LF or CR alone.
// The parsing is libcsv's (strict mode); this class adds what the import's messages
// need: the line each record starts on, and a clear reason for a record that cannot be
// read, after which reading goes on with the next line.
//
// Memory stays bounded whatever the file holds: the input is read in blocks, and a
// field longer than kMaxFieldBytes (an opening quote that is never closed, say) ends
// its record with an error.
namespace korvexd::csv {

struct Record {
    qint64 line = 0;    // the line (from 1) the record starts on
    QStringList fields; // decoded
    QString error;      // not empty: the record could not be read (fields are empty)
};

class CsvReader final {
public:
    static constexpr qsizetype kMaxFieldBytes = 64 * 1024;
    static constexpr qsizetype kMaxFields = 256;

    // Reads from the device's current position; a UTF-8 byte order mark there is skipped.
    CsvReader(QIODevice& input, Encoding encoding);
    ~CsvReader();
    Q_DISABLE_COPY_MOVE(CsvReader)

    // The next record; false when the input has ended.
    bool next(Record& record);
    // Not empty when reading the device failed (the records read so far stand).
    QString readError() const { return m_readError; }

    struct Parser;

private:
    bool readBlock();
    void feed(const char* data, qsizetype size);
    void fail(const QString& reason);

    QIODevice& m_input;
    std::unique_ptr<Parser> m_parser;
    QByteArray m_block;
    qint64 m_line = 1;
    bool m_afterCr = false;  // the last byte fed was a CR: an LF next ends no further line
    bool m_skipLine = false; // after an error: the rest of the line is not read
    bool m_started = false;
    bool m_ended = false;
    QString m_readError;
};

} // namespace korvexd::csv
