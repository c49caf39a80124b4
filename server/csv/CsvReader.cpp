/*
 * Reads semicolon-separated records through libcsv. Blocks of the input are split at line breaks
 * and fed to the parser one piece at a time, so the line on which each record starts is known. The
 * parser's callbacks collect fields and push finished Records onto a queue that next drains. A
 * record that cannot be read is queued as an error Record; the parser is then reset, and the rest
 * of that physical line is skipped.
 */
#include "csv/CsvReader.h"

#include <QIODevice>
#include <csv.h>
#include <deque>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::csv {

// The libcsv parser and what its callbacks collect.
struct CsvReader::Parser {
    // Zeroed before csv_init, and again on every reset.
    csv_parser parser{};
    Encoding encoding;
    // feed sets this only while the parser is between records, so a quoted field spanning lines
    // keeps the line it started on.
    qint64 recordLine = 1;
    QStringList fields;
    bool tooManyFields = false;
    // A queue, because one fed piece or csv_fini may complete more than one record.
    std::deque<Record> ready;

    explicit Parser(Encoding e)
        : encoding(e)
    {
        init();
    }
    ~Parser() { csv_free(&parser); }
    Q_DISABLE_COPY_MOVE(Parser)

    void init()
    {
        // Strict mode makes csv_parse stop at a misplaced quote; CSV_STRICT_FINI makes csv_fini
        // report a quote left open at the end.
        csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI);
        csv_set_delim(&parser, ';');
        csv_set_blk_size(&parser, 1024);
    }
    void reset()
    {
        // The partial record is thrown away: after an error the parser starts again in a fresh
        // state.
        csv_free(&parser);
        parser = {};
        init();
        fields.clear();
        tooManyFields = false;
    }
    // libcsv's state between records (its ROW_NOT_BEGUN): the next byte may start one.
    bool betweenRecords() const { return parser.pstate == 0; }

    static void onField(void* data, size_t size, void* self)
    {
        auto* p = static_cast<Parser*>(self);
        // Once kMaxFields fields are kept, further ones only set the flag, and the record then
        // becomes an error without fields.
        if (p->fields.size() == kMaxFields) { // counted, not kept
            p->tooManyFields = true;
            return;
        }
        p->fields.append(
            decode(QByteArrayView(static_cast<const char*>(data), qsizetype(size)), p->encoding));
    }
    static void onRecordEnd(int, void* self)
    {
        auto* p = static_cast<Parser*>(self);
        Record record;
        record.line = p->recordLine;
        if (p->tooManyFields)
            record.error = u"mehr als %1 Felder"_s.arg(kMaxFields);
        else
            record.fields = std::move(p->fields);
        p->fields = {};
        p->fields.reserve(record.fields.size()); // the next record most likely has as many
        p->tooManyFields = false;
        p->ready.push_back(std::move(record));
    }
};

CsvReader::CsvReader(QIODevice& input, Encoding encoding)
    : m_input(input)
    , m_parser(std::make_unique<Parser>(encoding))
{
}

CsvReader::~CsvReader() = default;

bool CsvReader::next(Record& record)
{
    // Loops because a block need not complete any record, as with a quoted field spanning several
    // blocks.
    while (m_parser->ready.empty()) {
        if (m_ended)
            return false;
        if (!readBlock()) {
            m_ended = true;
            // At the end csv_fini emits a last record that has no line break; a nonzero result
            // means a quote was never closed.
            if (csv_fini(&m_parser->parser, Parser::onField, Parser::onRecordEnd, m_parser.get()) != 0)
                fail(u"ein Feld in Anführungszeichen wird nicht geschlossen"_s);
        }
    }
    record = std::move(m_parser->ready.front());
    m_parser->ready.pop_front();
    return true;
}

bool CsvReader::readBlock()
{
    m_block.resize(64 * 1024);
    const qint64 got = m_input.read(m_block.data(), m_block.size());
    // A read error ends the input like end of file; the records read before it still count.
    if (got < 0)
        m_readError = m_input.errorString();
    if (got <= 0)
        return false;
    const char* data = m_block.constData();
    qsizetype size = qsizetype(got);
    if (!m_started) {
        m_started = true;
        // The byte order mark is looked for only at the start of the first block, and only for
        // UTF-8.
        if (m_parser->encoding == Encoding::Utf8 && QByteArrayView(data, size).startsWith("\xEF\xBB\xBF")) {
            data += 3;
            size -= 3;
        }
    }
    // Each line goes to the parser on its own, so that every record knows its first line.
    qsizetype start = 0;
    for (qsizetype at = 0; at < size; ++at) {
        const char c = data[at];
        if (c != '\n' && c != '\r') {
            m_afterCr = false;
            continue;
        }
        const bool sameBreak = c == '\n' && m_afterCr; // the LF of a CR LF
        m_afterCr = c == '\r';
        // Each piece keeps its break byte, so libcsv sees the break, as a record end or inside a
        // quoted field.
        feed(data + start, at + 1 - start);
        start = at + 1;
        if (!sameBreak) {
            ++m_line;
            m_skipLine = false;
        }
    }
    // The tail without a break is fed too; the parser and m_afterCr carry their state into the
    // next block.
    if (start < size)
        feed(data + start, size - start);
    return true;
}

void CsvReader::feed(const char* data, qsizetype size)
{
    if (m_skipLine)
        return;
    Parser& p = *m_parser;
    if (p.betweenRecords())
        p.recordLine = m_line;
    const size_t used = csv_parse(&p.parser, data, size_t(size), Parser::onField, Parser::onRecordEnd, &p);
    // Fewer bytes consumed than given means strict mode rejected a byte.
    if (used < size_t(size)) {
        fail(
            u"Anführungszeichen an falscher Stelle (ein Feld mit \" oder ; gehört ganz in Anführungszeichen, "
            "ein \" darin doppelt)"_s);
        m_skipLine = true;
    } else if (p.parser.entry_pos > size_t(kMaxFieldBytes)) {
        fail(u"ein Feld ist länger als %1 Bytes (fehlt ein schließendes Anführungszeichen?)"_s.arg(
            kMaxFieldBytes));
        m_skipLine = true;
    }
}

void CsvReader::fail(const QString& reason)
{
    Parser& p = *m_parser;
    Record record;
    // Between records the error belongs to the current line; inside a record it belongs to the
    // line where that record began.
    record.line = p.betweenRecords() ? m_line : p.recordLine;
    record.error = reason;
    p.ready.push_back(std::move(record));
    // Reset after queueing, so that reading goes on cleanly with the next line.
    p.reset();
}

} // namespace korvexd::csv
