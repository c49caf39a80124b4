#include "TablePainter.h"

#include "CellPainter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace korvex {

namespace {

struct Layout {
    QFont font;
    QFont bold;
    qreal lineHeight = 0;
    qreal width = 0;
    qreal height = 0;
    qreal codeWidth = 0;
    qreal rowsTop = 0;
    int rowsPerPage = 1;
};

Layout layoutFor(QPrinter& printer)
{
    Layout layout;
    layout.font = QFont(QStringLiteral("Sans Serif"), 10);
    // No ligatures: text copied out of a saved PDF reads as typed ("Artikelfilter", not
    // with an "fi" glyph), and plain layout is quicker for long filters.
    layout.font.setStyleStrategy(QFont::PreferNoShaping);
    layout.bold = layout.font;
    layout.bold.setBold(true);
    const QFontMetricsF metrics(layout.font, &printer);
    layout.lineHeight = metrics.lineSpacing() * 1.15;
    layout.width = printer.width();
    layout.height = printer.height();
    // "Code" holds up to six digits; the column is a little wider for air.
    layout.codeWidth = QFontMetricsF(layout.bold, &printer).horizontalAdvance(QStringLiteral("0000000000"));
    // Header line, a blank line, the captions with a rule under them.
    layout.rowsTop = layout.lineHeight * 3.3;
    layout.rowsPerPage = qMax(1, static_cast<int>((layout.height - layout.rowsTop) / layout.lineHeight));
    return layout;
}

// Draws a line of the table in the painter's font, which `cells` is made for.
void drawLine(QPainter& painter, CellPainter& cells, const Layout& layout, qreal y, const QString& first,
              const QString& second)
{
    const qreal gap = layout.lineHeight * 0.5;
    cells.draw(painter, QRectF(0, y, layout.codeWidth - gap, layout.lineHeight), first);
    cells.draw(painter, QRectF(layout.codeWidth, y, layout.width - layout.codeWidth, layout.lineHeight), second);
}

// The header ends with the date and time: rather than cut them off, a long header (a long
// description, a wordy date format) is set smaller until it fits; only below 6 points is
// its end cut.
QFont headerFont(const QFont& bold, const QString& header, qreal width, QPaintDevice* device)
{
    QFont font = bold;
    while (font.pointSizeF() > 6 && QFontMetricsF(font, device).horizontalAdvance(header) > width)
        font.setPointSizeF(font.pointSizeF() - 0.5);
    return font;
}

} // namespace

void TablePainter::setUpPage(QPrinter& printer)
{
    printer.setCopyCount(1);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
}

int TablePainter::rowsPerPage(QPrinter& printer)
{
    return layoutFor(printer).rowsPerPage;
}

bool TablePainter::paint(QPrinter& printer, const PrintTable& table, const Progress& progress)
{
    const Layout layout = layoutFor(printer);
    const int pages = qMax(1, (table.rowCount + layout.rowsPerPage - 1) / layout.rowsPerPage);
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    const QString first = table.columns.value(0);
    const QString second = table.columns.value(1);
    const QFont header = headerFont(layout.bold, table.header, layout.width, &printer);
    const QFontMetricsF headerMetrics(header, &printer);
    CellPainter captions(layout.bold, &printer);
    CellPainter rows(layout.font, &printer);
    for (int page = 0; page < pages; ++page) {
        if (progress && !progress(page, pages)) {
            // A PDF cannot be aborted: the pages so far would stay behind as a file.
            if (!printer.abort() && printer.outputFormat() == QPrinter::PdfFormat) {
                painter.end();
                QFile::remove(printer.outputFileName());
            }
            return false;
        }
        if (page > 0)
            printer.newPage();
        painter.setFont(header);
        painter.drawText(QRectF(0, 0, layout.width, layout.lineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         headerMetrics.elidedText(table.header, Qt::ElideRight, layout.width));
        painter.setFont(layout.bold);
        const qreal captionsTop = layout.lineHeight * 2;
        drawLine(painter, captions, layout, captionsTop, first, second);
        const qreal ruleY = captionsTop + layout.lineHeight * 1.15;
        painter.drawLine(QPointF(0, ruleY), QPointF(layout.width, ruleY));

        painter.setFont(layout.font);
        const int firstRow = page * layout.rowsPerPage + 1;
        const int lastRow = qMin(table.rowCount, firstRow + layout.rowsPerPage - 1);
        for (int row = firstRow; row <= lastRow; ++row) {
            const qreal y = layout.rowsTop + (row - firstRow) * layout.lineHeight;
            drawLine(painter, rows, layout, y, table.cell(row, 0), table.cell(row, 1));
        }
    }
    painter.end();
    return true;
}

} // namespace korvex
