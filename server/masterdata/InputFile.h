#pragma once

#include "csv/TextEncoding.h"

#include <QString>
#include <memory>

class QFile;
class QTemporaryFile;

// The file an import reads ("-": standard input), and its encoding: UTF-8 when the whole
// file is valid UTF-8, Windows-1252 when it holds no valid UTF-8 sequence beyond ASCII; a
// file with both is refused, naming the line and column of its first byte that is not
// UTF-8, and so is a binary file (a workbook saved as xlsx, xls or ods). Telling that takes
// the whole file, so a regular file is read twice and standard input is first copied to a
// temporary file (memory stays small either way).
namespace korvexd::masterdata {

class InputFile final {
public:
    explicit InputFile(const QString& name);
    ~InputFile();
    Q_DISABLE_COPY_MOVE(InputFile)

    // Empty when the file is ready to read from its start.
    QString error() const { return m_error; }
    QFile& device();
    csv::Encoding encoding() const { return m_encoding; }

private:
    bool scan(QFile& file, QFile* copy);

    std::unique_ptr<QFile> m_file;
    QString m_name; // as messages name it
    std::unique_ptr<QTemporaryFile> m_copy;
    csv::Encoding m_encoding = csv::Encoding::Utf8;
    QString m_error;
};

} // namespace korvexd::masterdata
