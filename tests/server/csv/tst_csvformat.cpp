/*
 * Checks the CSV layer of korvexd. CsvReader turns bytes from a QIODevice into records, each
 * holding the line it started on and either its fields or an error. CsvWriter writes records, and
 * Utf8Check validates UTF-8 fed in any split. readAll flattens each record into one string, so a
 * whole file is checked with a single QCOMPARE. The round-trip test feeds CsvWriter's output
 * straight back into CsvReader, and the formula test compares the writer's output for files meant
 * for people with the default output.
 */
#include "csv/CsvReader.h"
#include "csv/CsvWriter.h"
#include "csv/TextEncoding.h"

#include <QBuffer>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd::csv;

namespace {

// Each record as "line: field|field", or "line! error".
QStringList readAll(const QByteArray& bytes, Encoding encoding = Encoding::Utf8)
{
    // A copy, because QBuffer needs a non-const QByteArray to point at.
    QByteArray data = bytes;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    CsvReader reader(buffer, encoding);
    QStringList records;
    Record record;
    while (reader.next(record)) {
        // Lines count from 1. Errors are cut to their first 20 characters, so only the start of
        // each message is pinned.
        records.append(record.error.isEmpty() ? u"%1: %2"_s.arg(record.line).arg(record.fields.join(u'|'))
                                              : u"%1! %2"_s.arg(record.line).arg(record.error.left(20)));
    }
    return records;
}

} // namespace

class TestCsvFormat final : public QObject {
    Q_OBJECT

private slots:
    void readsRecordsWithTheirLines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("records");
        // The byte order mark is dropped, blanks around unquoted fields are trimmed, and the UTF-8
        // ß is decoded.
        QTest::newRow("CR LF, byte order mark, blanks around")
            << "\xEF\xBB\xBFNr;Name\r\n 1 ; Gie\xC3\x9F"
               "kanne \r\n"_ba
            << QStringList{u"1: Nr|Name"_s, u"2: 1|Gießkanne"_s};
        QTest::newRow("LF, CR alone, no line break at the end")
            << "a;b\nc;d\re;f"_ba << QStringList{u"1: a|b"_s, u"2: c|d"_s, u"3: e|f"_s};
        // Inside quotes the separator is kept, a doubled quote becomes one, blanks stay, and ""
        // gives an empty field.
        QTest::newRow("quotes: separator, doubled quote, kept blanks, empty")
            << "\"a;b\";\"x \"\"y\"\"\";\" z \";\"\"\n"_ba << QStringList{u"1: a;b|x \"y\"| z |"_s};
        QTest::newRow("a quoted line break: the record keeps its first line, the next counts on")
            << "1;\"zwei\r\nZeilen\"\r\n3;x\r\n"_ba << QStringList{u"1: 1|zwei\r\nZeilen"_s, u"3: 3|x"_s};
        QTest::newRow("empty lines are no records") << "a\n\n\r\nb\n"_ba << QStringList{u"1: a"_s, u"4: b"_s};
        QTest::newRow("a stray quote: that line is refused, the next read")
            << "1;a\"b\n2;c\n"_ba << QStringList{u"1! Anführungszeichen an"_s, u"2: 2|c"_s};
        QTest::newRow("a quote never closed")
            << "1;ok\n2;\"offen\n3;x\n"_ba << QStringList{u"1: 1|ok"_s, u"2! ein Feld in Anführun"_s};
    }

    void readsRecordsWithTheirLines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QStringList, records);
        QCOMPARE(readAll(file), records);
    }

    void anOverlongFieldEndsItsRecordWithBoundedMemory()
    {
        const QByteArray file = "1;\"" + QByteArray(3 * CsvReader::kMaxFieldBytes, 'x') + "\"\n2;y\n";
        const QStringList records = readAll(file);
        QCOMPARE(records.size(), 2);
        QVERIFY2(records.at(0).startsWith(u"1! ein Feld ist länger"_s), qPrintable(records.at(0)));
        QCOMPARE(records.at(1), u"2: 2|y"_s);
    }

    void readsWindows1252()
    {
        QCOMPARE(readAll("Gie\xDFkanne gr\xFCn;\x80 5\n"_ba, Encoding::Windows1252),
                 QStringList{u"1: Gießkanne grün|€ 5"_s});
    }

    void checksUtf8_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("ASCII") << "abc"_ba << true;
        QTest::newRow("umlauts, euro, emoji") << "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"_ba << true;
        QTest::newRow("Windows-1252 umlaut") << "gr\xFCn"_ba << false;
        QTest::newRow("overlong slash") << "\xC0\xAF"_ba << false;
        QTest::newRow("surrogate") << "\xED\xA0\x80"_ba << false;
        QTest::newRow("beyond U+10FFFF") << "\xF4\x90\x80\x80"_ba << false;
        // A sequence that starts but never finishes makes valid() false even though no invalid
        // byte was fed.
        QTest::newRow("cut short at the end") << "\xE2\x82"_ba << false;
    }

    void checksUtf8()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        Utf8Check whole;
        whole.feed(bytes);
        QCOMPARE(whole.valid(), valid);
        // Fed one byte at a time, the check has to carry an unfinished sequence over from one
        // feed() to the next and reach the same verdict.
        Utf8Check pieces; // a sequence split between two reads
        for (const char c : bytes)
            pieces.feed(QByteArrayView(&c, 1));
        QCOMPARE(pieces.valid(), valid);
    }

    void writtenRecordsReadBackUnchanged()
    {
        const QList<QStringList> records = {{u"Nr"_s, u"Bezeichnung"_s},
                                            {u"1"_s, u"Spaten; Edelstahl"_s},
                                            {u"2"_s, u"Zoll \"Maß\""_s},
                                            {u"3"_s, u" Blanks "_s},
                                            {u"4"_s, u""_s}};
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        CsvWriter writer(buffer);
        for (const QStringList& record : records)
            writer.write(record);
        QVERIFY(writer.finish());
        // The writer starts with a UTF-8 byte order mark, separates with semicolons, ends lines
        // with CR LF, and quotes a field that contains the separator.
        QVERIFY(data.startsWith("\xEF\xBB\xBFNr;Bezeichnung\r\n1;\"Spaten; Edelstahl\"\r\n"));
        QStringList expected;
        // No field holds a line break, so record i reads back on line i + 1.
        for (qsizetype i = 0; i < records.size(); ++i)
            expected.append(u"%1: %2"_s.arg(i + 1).arg(records.at(i).join(u'|')));
        QCOMPARE(readAll(data), expected);
    }

    // Cells a spreadsheet program would run get an apostrophe in files for people; files
    // for programs (the tills') keep them as they are.
    void cellsForPeopleAreNoFormulas_data()
    {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QByteArray>("forPeople");
        // The cell also holds quotes, so the apostrophe goes inside the surrounding quotes and the
        // inner quotes are doubled.
        QTest::newRow("=") << u"=HYPERLINK(\"x\")"_s << "\"'=HYPERLINK(\"\"x\"\")\"\r\n"_ba;
        QTest::newRow("+") << u"+49 89"_s << "'+49 89\r\n"_ba;
        QTest::newRow("-") << u"-1"_s << "'-1\r\n"_ba;
        QTest::newRow("@") << u"@A1"_s << "'@A1\r\n"_ba;
        QTest::newRow("tab") << u"\tx"_s << "'\tx\r\n"_ba;
        QTest::newRow("plain") << u"Spaten"_s << "Spaten\r\n"_ba;
    }

    void cellsForPeopleAreNoFormulas()
    {
        QFETCH(QString, cell);
        QFETCH(QByteArray, forPeople);
        QCOMPARE(CsvWriter::record({cell}, Readers::People), forPeople);
        // Without a Readers argument the same cell is written without an apostrophe.
        QVERIFY(!CsvWriter::record({cell}).startsWith('\''));
    }
};

QTEST_APPLESS_MAIN(TestCsvFormat)
#include "tst_csvformat.moc"
