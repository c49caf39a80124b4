#include "PdfTableWriter.h"

#include "PrintPages.h"
#include "WinAnsi.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>
#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// Uncompressed content streams: a page of rows is written in a fraction of the time zlib
// takes over it, and a print of 100,000 rows is still only a few MB.
constexpr bool CompressContent = false;
// Written to the file whenever this much has gathered.
constexpr qsizetype FlushBytes = 1 << 20;

// The fixed objects; page i (from 0) is object PageObjects + 2i, its content the next.
enum Object { Catalog = 1, PagesTree, RegularFont, BoldFont, Info, PageObjects };

void appendInt(QByteArray& out, long long value)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end - digits);
}

// A coordinate in points, to a hundredth.
void appendNumber(QByteArray& out, qreal value)
{
    long long hundredths = qRound64(value * 100);
    if (hundredths < 0) {
        out += '-';
        hundredths = -hundredths;
    }
    appendInt(out, hundredths / 100);
    if (const int rest = int(hundredths % 100)) {
        out += '.';
        out += char('0' + rest / 10);
        if (rest % 10)
            out += char('0' + rest % 10);
    }
}

// The text as a PDF string in WinAnsiEncoding; false when a character has no code there.
// Written straight into the buffer: at most two bytes a character and the parentheses.
bool appendString(QByteArray& out, const QString& text)
{
    const qsizetype start = out.size();
    out.resize(start + 2 * text.size() + 2);
    char* next = out.data() + start;
    *next++ = '(';
    for (const QChar c : text) {
        const int code = winAnsiCode(c.unicode());
        if (code < 0)
            return false;
        if (code == '(' || code == ')' || code == '\\')
            *next++ = '\\';
        *next++ = char(code);
    }
    *next++ = ')';
    out.truncate(next - out.data());
    return true;
}

// One page's drawing: its text runs in one text object, then the rule under the captions.
// Each run moves from the one before (Td), in whole hundredths of a point so that no
// rounding adds up down the page.
bool appendContent(QByteArray& out, const QList<PrintPages::Text>& texts)
{
    out += "BT\n";
    bool bold = false;
    qreal size = -1;
    long long x = 0;
    long long y = 0;
    for (const PrintPages::Text& text : texts) {
        if (text.bold != bold || text.size != size) {
            bold = text.bold;
            size = text.size;
            out += bold ? "/F2 " : "/F1 ";
            appendNumber(out, size);
            out += " Tf\n";
        }
        const long long toX = qRound64(text.x * 100);
        const long long toY = qRound64((PrintPages::PageHeight - text.baseline) * 100);
        appendNumber(out, (toX - x) / 100.0);
        out += ' ';
        appendNumber(out, (toY - y) / 100.0);
        out += " Td";
        x = toX;
        y = toY;
        if (!appendString(out, text.text))
            return false;
        out += "Tj\n";
    }
    out += "ET\n";
    const qreal ruleY = PrintPages::PageHeight - PrintPages::ruleY();
    appendNumber(out, PrintPages::RuleWidth);
    out += " w ";
    appendNumber(out, PrintPages::Margin);
    out += ' ';
    appendNumber(out, ruleY);
    out += " m ";
    appendNumber(out, PrintPages::PageWidth - PrintPages::Margin);
    out += ' ';
    appendNumber(out, ruleY);
    out += " l S\n";
    return true;
}

// The file's bytes as they are made, with where each object begins.
class PdfFile final {
public:
    explicit PdfFile(QSaveFile& file, int objects)
        : m_file(file)
        , m_offsets(objects + 1, 0)
    {
        m_out.reserve(FlushBytes + (FlushBytes >> 2));
    }

    QByteArray& out() { return m_out; }

    void beginObject(int number)
    {
        m_offsets[number] = m_written + m_out.size();
        appendInt(m_out, number);
        m_out += " 0 obj\n";
    }

    void object(int number, const QByteArray& body)
    {
        beginObject(number);
        m_out += body;
        m_out += "\nendobj\n";
    }

    void stream(int number, const QByteArray& content)
    {
        const QByteArray data = CompressContent ? qCompress(content).mid(4) : content;
        beginObject(number);
        m_out += "<< /Length ";
        appendInt(m_out, data.size());
        m_out += CompressContent ? " /Filter /FlateDecode >>\nstream\n" : " >>\nstream\n";
        m_out += data;
        m_out += "\nendstream\nendobj\n";
        if (m_out.size() >= FlushBytes)
            flush();
    }

    // The cross-reference table and the trailer: every entry exactly 20 bytes.
    void finish()
    {
        const qint64 xref = m_written + m_out.size();
        m_out += "xref\n0 ";
        appendInt(m_out, m_offsets.size());
        m_out += "\n0000000000 65535 f \n";
        for (qsizetype number = 1; number < m_offsets.size(); ++number) {
            m_out += QByteArray::number(m_offsets[number]).rightJustified(10, '0');
            m_out += " 00000 n \n";
        }
        m_out += "trailer\n<< /Size ";
        appendInt(m_out, m_offsets.size());
        m_out += " /Root 1 0 R /Info 5 0 R >>\nstartxref\n";
        appendInt(m_out, xref);
        m_out += "\n%%EOF\n";
        flush();
    }

    void flush()
    {
        m_file.write(m_out);
        m_written += m_out.size();
        m_out.clear();
    }

private:
    QSaveFile& m_file;
    QList<qint64> m_offsets;
    QByteArray m_out;
    qint64 m_written = 0;
};

QByteArray fontObject(const char* name)
{
    return QByteArray("<< /Type /Font /Subtype /Type1 /BaseFont /") + name + " /Encoding /WinAnsiEncoding >>";
}

} // namespace

QString PdfTableWriter::writeError(const QString& path, const QString& reason)
{
    return QCoreApplication::translate("PdfTableWriter", "Die PDF-Datei \"%1\" konnte nicht geschrieben werden:\n%2")
        .arg(QDir::toNativeSeparators(path), reason);
}

PdfTableWriter::Outcome PdfTableWriter::write(const PrintPages& pages, const QString& path,
                                              const Progress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {Result::Failed, writeError(path, file.errorString())};
    const int count = pages.pageCount();
    PdfFile pdf(file, PageObjects + 2 * count - 1);
    // A binary comment right after the version: file tools then treat the file as binary.
    pdf.out() += "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    pdf.object(Catalog, "<< /Type /Catalog /Pages 2 0 R >>");
    QByteArray tree = "<< /Type /Pages /Count ";
    appendInt(tree, count);
    tree += " /Kids [";
    for (int page = 0; page < count; ++page) {
        appendInt(tree, PageObjects + 2 * page);
        tree += " 0 R ";
    }
    tree += "] >>";
    pdf.object(PagesTree, tree);
    pdf.object(RegularFont, fontObject("Helvetica"));
    pdf.object(BoldFont, fontObject("Helvetica-Bold"));
    pdf.object(Info, "<< /Producer (KORVEX Listora) >>");

    QByteArray pageHead = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 ";
    appendNumber(pageHead, PrintPages::PageWidth);
    pageHead += ' ';
    appendNumber(pageHead, PrintPages::PageHeight);
    pageHead += "] /Resources << /Font << /F1 3 0 R /F2 4 0 R >> >> /Contents ";
    QByteArray content;
    for (int page = 0; page < count; ++page) {
        if (progress && !progress(page, count)) {
            file.cancelWriting();
            return {Result::Cancelled, {}};
        }
        content.clear();
        if (!appendContent(content, pages.page(page))) {
            file.cancelWriting();
            return {Result::OutsideWinAnsi, {}};
        }
        const int number = PageObjects + 2 * page;
        QByteArray object = pageHead;
        appendInt(object, number + 1);
        object += " 0 R >>";
        pdf.object(number, object);
        pdf.stream(number + 1, content);
    }
    pdf.finish();
    if (!file.commit())
        return {Result::Failed, writeError(path, file.errorString())};
    return {};
}

} // namespace korvex
