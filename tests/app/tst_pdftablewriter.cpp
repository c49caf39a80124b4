/*
 * Writes table print jobs to PDF with PdfTableWriter and reads them back with pdftotext. It checks
 * the page count, the header and captions on each page, every row once and in order, and the cut
 * of an overlong cell. It also checks that a long header stays whole and that a failed or
 * cancelled write leaves no file. Text outside WinAnsi must be refused by the writer but still
 * saved by PrintPdf::save. PrintPages decides the page breaks, and the tests take rowsPerPage from
 * it so their row counts fall on page boundaries.
 */
#include "ui/qt/PdfTableWriter.h"
#include "ui/qt/PrintPages.h"
#include "ui/qt/PrintPdf.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;
using Result = PdfTableWriter::Result;

namespace {

// Holds runs of blanks, so the tests compare it only after simplified().
const QString Header =
    QStringLiteral("KORVEX   Artikelfilter      GRILLSAISON                 Datum: 05.03.26 14:07:09");
// 26 + 80 + 4 = 110 characters, far wider than the description column, so the printed cell must
// lose its "ENDE".
const QString LongDescription =
    QStringLiteral("Gartenschlauch extra lang ") + QString(80, u'X') + QStringLiteral("ENDE");

QString description(int row)
{
    if (row == 7)
        return LongDescription;
    // ß, ü, à and € lie inside WinAnsi, so these rows must still go through PdfTableWriter as
    // Written.
    return QStringLiteral("Gießkanne grün (10 l) Nr. %1 à 5 €").arg(row);
}

// Rows are numbered from 1, so row 1 prints the code 100001, and every code has six digits
// starting with 1, which rowsOf relies on.
PrintTable table(int rows)
{
    return {Header, {QStringLiteral("Code"), QStringLiteral("Bezeichnung")}, rows, [](int row, int column) {
                return column == 0 ? QString::number(100000 + row) : description(row);
            }};
}

// The PDF's pages as pdftotext reads them, layout kept. Poppler complains on stderr about
// a damaged file (a wrong cross-reference table, a stream of the wrong length) even where
// it can still read it.
QStringList pagesOf(const QString& pdf)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // Waits up to 60 seconds; a timeout counts as a failure like a nonzero exit code.
    const bool finished = process.waitForFinished(60000);
    const QString complaints = QString::fromUtf8(process.readAllStandardError());
    // Any stderr output fails the read, and the single marker page makes the later comparisons
    // fail with the complaint in view.
    if (!finished || process.exitCode() != 0 || !complaints.isEmpty())
        return {QStringLiteral("<pdftotext: %1>").arg(complaints)};
    // pdftotext ends every page with a form feed, so the piece after the last one is empty and
    // dropped.
    QStringList pages = QString::fromUtf8(process.readAllStandardOutput()).split(u'\f');
    if (!pages.isEmpty() && pages.constLast().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// The rows of a page: each line that begins with a code, with single blanks.
QStringList rowsOf(const QString& page)
{
    // Applied to the simplified line, so indentation does not matter, while the header and caption
    // lines never match.
    static const QRegularExpression code(QStringLiteral("^1\\d{5} "));
    QStringList rows;
    for (const QString& line : page.split(u'\n'))
        if (code.match(line.simplified()).hasMatch())
            rows.append(line.simplified());
    return rows;
}

} // namespace

class TestPdfTableWriter : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void pages_holdEveryRowOnceInOrder_withHeaderAndCaptions_data();
    void pages_holdEveryRowOnceInOrder_withHeaderAndCaptions();
    void longHeader_isSetSmallerAndKeepsItsDateAndTime();
    void notWritten_leavesNoFile_data();
    void notWritten_leavesNoFile();
    void textOutsideWinAnsi_takesQtsEngineAndKeepsItsCharacters();

private:
    // Shared by the whole run; each data row overwrites the same filter.pdf.
    QTemporaryDir m_dir;
};

void TestPdfTableWriter::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(), "install poppler-utils");
}

void TestPdfTableWriter::pages_holdEveryRowOnceInOrder_withHeaderAndCaptions_data()
{
    QTest::addColumn<int>("rows");
    // An empty table has the same header and captions, so its rowsPerPage holds for every row
    // count here: perPage * 2 + 5 needs three pages, perPage * 2 exactly two.
    const int perPage = PrintPages(table(0)).rowsPerPage();
    QTest::newRow("empty filter") << 0;
    QTest::newRow("one row") << 1;
    QTest::newRow("three pages") << perPage * 2 + 5;
    QTest::newRow("pages exactly full") << perPage * 2;
}

void TestPdfTableWriter::pages_holdEveryRowOnceInOrder_withHeaderAndCaptions()
{
    QFETCH(int, rows);
    const PrintTable print = table(rows);
    const PrintPages pages(print);
    const QString pdf = m_dir.filePath(QStringLiteral("filter.pdf"));

    QCOMPARE(PdfTableWriter::write(pages, pdf).result, Result::Written);

    const QStringList text = pagesOf(pdf);
    // Pages are rows / rowsPerPage rounded up, but at least one, so an empty filter still prints a
    // page with header and captions.
    QCOMPARE(text.size(), qMax(1, (rows + pages.rowsPerPage() - 1) / pages.rowsPerPage()));
    QStringList printed;
    for (const QString& page : text) {
        // pdftotext gives each run of blanks back as it sees fit: compare with single blanks.
        QVERIFY2(page.simplified().startsWith(Header.simplified() + QStringLiteral(" Code Bezeichnung")),
                 qPrintable(page.left(400)));
        printed += rowsOf(page);
    }
    QStringList expected;
    for (int row = 1; row <= rows; ++row)
        expected.append(row == 7 ? QString()
                                 : QStringLiteral("%1 %2").arg(100000 + row).arg(description(row)));
    // The long description is cut to its column with "...".
    if (rows >= 7) {
        // Index 6 is row 7, since the rows start at 1.
        QVERIFY2(printed[6].startsWith(QStringLiteral("100007 Gartenschlauch extra lang XXXX")),
                 qPrintable(printed[6]));
        QVERIFY2(printed[6].endsWith(QStringLiteral("X...")), qPrintable(printed[6]));
        QVERIFY(!printed[6].contains(QStringLiteral("ENDE")));
        printed[6].clear();
    }
    QCOMPARE(printed, expected);
}

void TestPdfTableWriter::longHeader_isSetSmallerAndKeepsItsDateAndTime()
{
    PrintTable print = table(3);
    // Too long for one line at the normal size, yet the whole text, date and time included, must
    // come out on the first page.
    print.header =
        QStringLiteral("KORVEX   Lieferantenfilter      LIEFERANTEN MIT RAHMENVERTRAG FÜR "
                       "GARTENMÖBEL UND GRILLZUBEHÖR                 Datum: 5 Mar 2026 2:07:09 PM");
    const QString pdf = m_dir.filePath(QStringLiteral("long.pdf"));
    QCOMPARE(PdfTableWriter::write(PrintPages(print), pdf).result, Result::Written);
    const QString text = pagesOf(pdf).value(0).simplified();
    QVERIFY2(text.startsWith(print.header.simplified() + QStringLiteral(" Code Bezeichnung")),
             qPrintable(text.left(400)));
}

void TestPdfTableWriter::notWritten_leavesNoFile_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("cancelAtPage");
    QTest::addColumn<Result>("result");
    // -1 never matches a page, so that case does not cancel and only the missing folder makes it
    // fail.
    QTest::newRow("unwritable folder") << QStringLiteral("no such folder/filter.pdf") << -1 << Result::Failed;
    QTest::newRow("cancelled on the first page") << QStringLiteral("filter.pdf") << 0 << Result::Cancelled;
    QTest::newRow("cancelled on the third page") << QStringLiteral("filter.pdf") << 2 << Result::Cancelled;
}

void TestPdfTableWriter::notWritten_leavesNoFile()
{
    QFETCH(QString, path);
    QFETCH(int, cancelAtPage);
    QFETCH(Result, result);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(path);
    // Enough rows that the job reaches a third page, which the cancel case at page 2 needs.
    const PrintTable print = table(1000);

    // The callback returns false at the page where the job is to stop, and the writer must then
    // report Cancelled.
    const PdfTableWriter::Outcome outcome = PdfTableWriter::write(
        PrintPages(print), pdf, [cancelAtPage](int page, int) { return page != cancelAtPage; });

    QCOMPARE(outcome.result, result);
    if (result == Result::Failed)
        QVERIFY2(
            outcome.error.startsWith(QStringLiteral("Die PDF-Datei \"%1\" konnte nicht geschrieben werden:\n")
                                         .arg(QDir::toNativeSeparators(pdf))),
            qPrintable(outcome.error));
    // Neither a partial PDF nor any other file may be left behind after a failure or a cancel.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
}

void TestPdfTableWriter::textOutsideWinAnsi_takesQtsEngineAndKeepsItsCharacters()
{
    PrintTable print = table(3);
    // Cyrillic has no place in WinAnsi, which makes PdfTableWriter refuse the table.
    const QString russian = QStringLiteral("Чайник 2 л");
    print.cell = [russian](int row, int column) {
        return column == 0 ? QString::number(100000 + row) : row == 2 ? russian : description(row);
    };
    const PrintPages pages(print);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("filter.pdf"));

    // The refusal comes before anything is written, so no file exists; PrintPdf::save, given the
    // same table and pages, must then write it.
    QCOMPARE(PdfTableWriter::write(pages, pdf).result, Result::OutsideWinAnsi);
    QVERIFY(!QFile::exists(pdf));
    QCOMPARE(PrintPdf::save(print, pages, pdf).result, Result::Written);

    // The Cyrillic text has to come back from pdftotext unchanged, between the two WinAnsi rows.
    const QStringList rows = rowsOf(pagesOf(pdf).value(0));
    QCOMPARE(rows,
             (QStringList{QStringLiteral("100001 ") + description(1), QStringLiteral("100002 ") + russian,
                          QStringLiteral("100003 ") + description(3)}));
    // Only the final PDF may remain in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("filter.pdf")});
}

QTEST_MAIN(TestPdfTableWriter)
#include "tst_pdftablewriter.moc"
