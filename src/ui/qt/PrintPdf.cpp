/*
 * Saves a PDF through PdfTableWriter from the laid-out pages. Only when that writer reports a
 * character outside WinAnsi does it paint the table again, through QPrinter, into a temporary file
 * that is then renamed onto the path.
 */
#include "PrintPdf.h"

#include "PrintPages.h"
#include "TablePainter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPrinter>
#include <QTemporaryFile>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

using Outcome = PdfTableWriter::Outcome;
using Result = PdfTableWriter::Result;

// Qt's PDF engine writes straight into the file it is given: it writes a temporary file
// beside the target, which takes the target's place only once the print is whole.
Outcome saveThroughQt(const PrintTable& table, const QString& path, const PdfTableWriter::Progress& progress)
{
    // The template puts the temporary file in the target's directory. It is opened only to create
    // it, then closed so QPrinter can write to it by name.
    QTemporaryFile part(path + u".XXXXXX"_s);
    if (!part.open())
        return {Result::Failed, PdfTableWriter::writeError(path, part.errorString())};
    part.close();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(part.fileName());
    printer.setDocName(QFileInfo(path).completeBaseName());
    TablePainter::setUpPage(printer);
    bool cancelled = false;
    const bool printed = TablePainter::paint(printer, table, [&](int page, int pages) {
        // With no progress function nothing cancels. `cancelled` is checked before `printed`, so a
        // stop is reported as Cancelled, not Failed.
        cancelled = progress && !progress(page, pages);
        return !cancelled;
    });
    if (cancelled)
        return {Result::Cancelled, {}};
    if (!printed)
        return {Result::Failed,
                PdfTableWriter::writeError(
                    path, QCoreApplication::translate("PrintPdf", "Qt konnte die Seiten nicht ausgeben."))};
    // QFile::rename does not replace an existing file, so the old one is removed first.
    QFile::remove(path);
    if (!part.rename(path))
        return {Result::Failed, PdfTableWriter::writeError(path, part.errorString())};
    // Without this, the QTemporaryFile's destructor would delete the file that now has the
    // target's name.
    part.setAutoRemove(false);
    return {};
}

} // namespace

Outcome PrintPdf::save(const PrintTable& table, const PrintPages& pages, const QString& path,
                       const PdfTableWriter::Progress& progress)
{
    const Outcome outcome = PdfTableWriter::write(pages, path, progress);
    // Written, Cancelled and Failed are returned as they are.
    if (outcome.result != Result::OutsideWinAnsi)
        return outcome;
    return saveThroughQt(table, path, progress);
}

} // namespace korvex
