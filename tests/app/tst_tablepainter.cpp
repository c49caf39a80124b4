/*
 * Prints tables with TablePainter to A4 PDF files in a temporary folder and reads them back with
 * the poppler command-line tools pdftotext and pdfinfo. The checks cover the page count, the
 * header and column captions on every page, and which rows land on which page. A page callback
 * that returns false cancels the print and leaves no file. The CellPainter test records one cell
 * into a QPicture and compares its bytes with a QPicture of Qt's own elided drawText, so both must
 * issue identical paint commands.
 */
#include "ui/qt/CellPainter.h"
#include "ui/qt/TablePainter.h"

#include <QApplication>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPicture>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace korvex;

namespace {

// The runs of blanks are part of the header; pdftotext may give them back with other widths.
const QString Header =
    QStringLiteral("KORVEX   Artikelfilter      GRILLSAISON                 Datum: 05.03.26 14:07:09");

PrintTable table(int rows)
{
    // Row r has code 100000 + r and a description ending in r, so each printed line tells which
    // row it is.
    return {Header, {QStringLiteral("Code"), QStringLiteral("Bezeichnung")}, rows, [](int row, int column) {
                return column == 0 ? QString::number(100000 + row) : QStringLiteral("Gießkanne grün Nr. %1").arg(row);
            }};
}

void preparePdf(QPrinter& printer, const QString& path)
{
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // With 15 mm margins on A4, rowsPerPage falls between 20 and 100, as checked below.
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

// The text of one page (counted from 1) as pdftotext reads it; layout kept.
QString pageText(const QString& pdf, int page)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    // A missing tool yields a text that fails the checks and names the package to install.
    if (tool.isEmpty())
        return QStringLiteral("<pdftotext missing: install poppler-utils>");
    QProcess process;
    // -f and -l both take `page`, so only that page is extracted; -layout keeps the columns side
    // by side; "-" writes to standard output.
    process.start(tool, {QStringLiteral("-layout"), QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                         QString::number(page), pdf, QStringLiteral("-")});
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The rows' font as the painter sets it.
QFont cellFont()
{
    QFont font(QStringLiteral("Sans Serif"), 10);
    // Must match the painter's cell font exactly, or the recorded pictures differ.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

int pageCount(const QString& pdf)
{
    QProcess process;
    // pdfinfo prints a "Pages:" line; -1 comes back when it is missing or the tool fails.
    process.start(QStringLiteral("pdfinfo"), {pdf});
    process.waitForFinished(60000);
    const QString info = QString::fromUtf8(process.readAllStandardOutput());
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

} // namespace

class TestTablePainter : public QObject {
    Q_OBJECT

private slots:
    void everyPageHasTheHeaderAndTheCaptions();
    void cancelStopsThePrint();
    void longHeader_keepsItsDateAndTime();
    void cellIsDrawnAsQtDrawsIt_data();
    void cellIsDrawnAsQtDrawsIt();
};

void TestTablePainter::everyPageHasTheHeaderAndTheCaptions()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("filter.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, pdf);
    const int perPage = TablePainter::rowsPerPage(printer);
    QVERIFY2(perPage > 20 && perPage < 100, qPrintable(QString::number(perPage)));
    // Two full pages plus 3 rows must give exactly 3 pages.
    const int rows = perPage * 2 + 3;

    QVERIFY(TablePainter::paint(printer, table(rows)));

    QCOMPARE(pageCount(pdf), 3);
    for (int page = 1; page <= 3; ++page) {
        const QString text = pageText(pdf, page);
        // pdftotext gives each run of blanks back as it sees fit: compare with single blanks.
        QVERIFY2(text.simplified().startsWith(Header.simplified()), qPrintable(text.left(400)));
        QVERIFY2(text.contains(QStringLiteral("Code")) && text.contains(QStringLiteral("Bezeichnung")),
                 qPrintable(text.left(400)));
        // Page p is expected to start at row (p-1)*perPage+1: with perPage 50, page 2 holds rows
        // 51 to 100, codes 100051 to 100100.
        const int first = (page - 1) * perPage + 1;
        // The first and the last row of the page, and not the next page's first row.
        QVERIFY2(text.simplified().contains(QStringLiteral("%1 Gießkanne grün Nr. %2").arg(100000 + first).arg(first)),
                 qPrintable(text.left(600)));
        const int last = qMin(rows, page * perPage);
        QVERIFY2(text.simplified().contains(QStringLiteral("%1 Gießkanne grün Nr. %2").arg(100000 + last).arg(last)),
                 qPrintable(text.right(400)));
        // The trailing blank keeps the check to the next row's code as a whole word.
        QVERIFY(!text.simplified().contains(QString::number(100000 + last + 1) + QLatin1Char(' ')));
    }
}

void TestTablePainter::cancelStopsThePrint()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("filter.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, pdf);
    int pagesSeen = 0;
    // The callback gets the page index from 0; it returns true for pages 0 and 1 and false for
    // page 2, so it is called 3 times and paint() returns false.
    QVERIFY(!TablePainter::paint(printer, table(1000), [&pagesSeen](int page, int) {
        pagesSeen = page + 1;
        return page < 2;
    }));
    QCOMPARE(pagesSeen, 3);
    // A cancelled print leaves no PDF file.
    QVERIFY(!QFile::exists(pdf));
}

void TestTablePainter::longHeader_keepsItsDateAndTime()
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath(QStringLiteral("filter.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    preparePdf(printer, pdf);
    const QString header = QStringLiteral("KORVEX   Lieferantenfilter      LIEFERANTEN MIT RAHMENVERTRAG FÜR "
                                          "GARTENMÖBEL UND GRILLZUBEHÖR                 Datum: 5 Mar 2026 2:07:09 PM");
    PrintTable long3 = table(3);
    long3.header = header;

    // The header is longer than a normal line, yet the date and time at its end must come out
    // whole, followed by the captions.
    QVERIFY(TablePainter::paint(printer, long3));

    const QString text = pageText(pdf, 1).simplified();
    QVERIFY2(text.startsWith(header.simplified() + QStringLiteral(" Code Bezeichnung")), qPrintable(text.left(400)));
}

// A cell drawn by CellPainter records the very painting of drawText(cell, left, centred,
// one line) with Qt's elided text, on either of its ways: plain text that fits, text that
// may not fit, text it leaves to Qt.
void TestTablePainter::cellIsDrawnAsQtDrawsIt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRectF>("cell");
    const QString description = QStringLiteral("Gießkanne grün AVATAR, 10 l");
    // Cells are 1.15 line spacings high, like table rows.
    const qreal height = QFontMetricsF(cellFont()).lineSpacing() * 1.15;
    // One unit wider than the text, so it just fits without eliding.
    const qreal fits = QFontMetricsF(cellFont()).horizontalAdvance(description) + 1;
    QTest::newRow("code") << QStringLiteral("100001") << QRectF(0, 100, 80, height);
    QTest::newRow("description") << description << QRectF(80, 100, 400, height);
    // Fractional coordinates and height check that neither path rounds differently from Qt.
    QTest::newRow("between pixels") << description << QRectF(81.3219, 517.4711, 400, height * 1.0173);
    QTest::newRow("empty") << QString() << QRectF(0, 100, 80, height);
    QTest::newRow("too wide") << description << QRectF(80, 100, 60, height);
    // A long code in a narrow cell must be elided the same way.
    QTest::newRow("code too wide") << QStringLiteral("12345678901234") << QRectF(0, 100.7, 40, height);
    QTest::newRow("all but fits") << description << QRectF(80.5, 100.3, fits, height);
    QTest::newRow("tab") << QStringLiteral("Gieß\tkanne") << QRectF(80, 100, 400, height);
    // The euro sign lies outside Latin-1.
    QTest::newRow("beyond Latin-1") << QStringLiteral("Kanne 5 €") << QRectF(80, 100, 400, height);
}

void TestTablePainter::cellIsDrawnAsQtDrawsIt()
{
    QFETCH(QString, text);
    QFETCH(QRectF, cell);
    const QFont font = cellFont();
    QPicture expected;
    {
        QPainter painter(&expected);
        painter.setFont(font);
        // The metrics use the picture as paint device so the eliding width is measured at the same
        // resolution as the drawing.
        const QFontMetricsF metrics(font, &expected);
        painter.drawText(cell, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         metrics.elidedText(text, Qt::ElideRight, cell.width()));
    }
    QPicture drawn;
    {
        QPainter painter(&drawn);
        painter.setFont(font);
        // CellPainter gets the same font and device as the expected drawing.
        CellPainter cells(font, &drawn);
        cells.draw(painter, cell, text);
    }
    // Byte-for-byte comparison of the recorded paint commands.
    QCOMPARE(QByteArray(drawn.data(), drawn.size()), QByteArray(expected.data(), expected.size()));
}

QTEST_MAIN(TestTablePainter)
#include "tst_tablepainter.moc"
