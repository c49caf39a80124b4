/*
 * Turns lists of fields into CSV record bytes and collects them in a buffer that starts with the
 * UTF-8 byte order mark. The buffer goes to the device once it reaches 64 KiB, and finish writes
 * what is left. After the first failed write nothing more is written, and finish reports the
 * failure.
 */
#include "csv/CsvWriter.h"

#include <QIODevice>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::csv {
namespace {

constexpr qsizetype kFlushBytes = 64 * 1024;

bool needsQuotes(const QString& field)
{
    // An empty field is written bare, as nothing between two semicolons.
    if (field.isEmpty())
        return false;
    const QChar first = field.front();
    const QChar last = field.back();
    // Blanks at either end are quoted, because the reader drops blanks around an unquoted field.
    if (first == u' ' || first == u'\t' || last == u' ' || last == u'\t')
        return true;
    for (const QChar c : field) {
        if (c == u';' || c == u'"' || c == u'\n' || c == u'\r')
            return true;
    }
    return false;
}

} // namespace

CsvWriter::CsvWriter(QIODevice& output, Readers readers)
    : m_output(output)
    , m_readers(readers)
    , m_buffer(start())
{
}

bool CsvWriter::looksLikeFormula(QStringView cell)
{
    // For example "-5" counts as a formula, and People files then get "'-5".
    return !cell.isEmpty() && QStringView(u"=+-@\t\r").contains(cell.front());
}

QByteArray CsvWriter::record(const QStringList& fields, Readers readers)
{
    QString line;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line += u';';
        const QString field = readers == Readers::People && looksLikeFormula(fields.at(i))
                                  ? u'\'' + fields.at(i)
                                  : fields.at(i);
        if (needsQuotes(field))
            line += u'"' + QString(field).replace(u"\""_s, u"\"\""_s) + u'"';
        else
            line += field;
    }
    line += u"\r\n"_s;
    return line.toUtf8();
}

void CsvWriter::write(const QStringList& fields)
{
    m_buffer += record(fields, m_readers);
    if (m_buffer.size() >= kFlushBytes)
        flush();
}

void CsvWriter::flush()
{
    // Once a write has failed, the buffer is dropped without writing, and m_ok stays false.
    if (m_ok && !m_buffer.isEmpty() && m_output.write(m_buffer) != m_buffer.size())
        m_ok = false;
    m_buffer.clear();
}

bool CsvWriter::finish()
{
    flush();
    return m_ok;
}

} // namespace korvexd::csv
