#include "QtPrintPreview.h"

#include "QtProgressDialog.h"
#include "TablePainter.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPrintPreviewDialog>
#include <QPrinter>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

QtPrintPreview::QtPrintPreview(QWidget* owner)
    : m_owner(owner)
{
}

void QtPrintPreview::preview(const PrintTable& table)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(u"KORVEX Listora"_s);
    printer.setCopyCount(1);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);

    QPrintPreviewDialog dialog(&printer, m_owner ? m_owner.data() : QApplication::activeWindow());
    dialog.setObjectName(u"Druckvorschau"_s);
    dialog.setWindowTitle(u"Druckvorschau - KORVEX Listora"_s);
    dialog.resize(900, 700);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&table, &dialog](QPrinter* target) {
        QtProgressDialog progress(&dialog);
        progress.start(u"Die Seiten werden aufgebaut ..."_s, 0);
        TablePainter::paint(*target, table, [&progress](int page, int pages) {
            if (page == 0)
                progress.start(u"Die Seiten werden aufgebaut ..."_s, pages);
            return progress.step(page);
        });
        progress.finish();
    });
    dialog.exec();
}

} // namespace korvex
