/*
 * Shows one laid-out page at a time and turns pages from buttons and keys through showPage.
 * showPage lets the view clamp the index, then reads back the page actually shown to set the
 * label, the accessible description and the buttons. The pages are laid out once in m_pages from
 * the same table that printing and saving use. Printing and saving each open their own dialog
 * first, then run a QtProgressDialog that the first page callback starts.
 */
#include "PrintPreviewDialog.h"

#include "PrintPageView.h"
#include "PrintPdf.h"
#include "QtFileDialog.h"
#include "QtProgressDialog.h"
#include "TablePainter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QShortcut>
#include <QStandardPaths>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString Title = u"KORVEX Listora"_s;

} // namespace

PrintPreviewDialog::PrintPreviewDialog(const PrintTable& table, QWidget* owner)
    : QDialog(owner)
    , m_table(table)
    , m_pages(table)
{
    setObjectName(u"Druckvorschau"_s);
    setWindowTitle(tr("Druckvorschau - KORVEX Listora"));
    resize(700, 900);

    // Created in the order the Tab key visits them: the page, turning it, the actions.
    m_view = new PrintPageView(m_pages, this);
    // The name stays fixed; showPage sets the description, which changes with the page.
    m_view->setAccessibleName(tr("Seite"));
    m_previous = button(u"VorherigeSeite"_s, tr("&Vorherige Seite"));
    m_pageNumber = new QLabel(this);
    m_pageNumber->setObjectName(u"Seite"_s);
    m_next = button(u"NaechsteSeite"_s, tr("&Nächste Seite"));
    QPushButton* printButton = button(u"Drucken"_s, tr("&Drucken ..."));
    QPushButton* saveButton = button(u"AlsPdfSpeichern"_s, tr("Als &PDF speichern ..."));
    QPushButton* closeButton = button(u"Schliessen"_s, tr("S&chließen"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_previous);
    buttons->addWidget(m_pageNumber);
    buttons->addWidget(m_next);
    buttons->addStretch();
    buttons->addWidget(printButton);
    buttons->addWidget(saveButton);
    buttons->addWidget(closeButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // On the first page this asks for -1, which the view's bound turns back into page 0.
    connect(m_previous, &QPushButton::clicked, this, [this] { showPage(currentPage() - 1); });
    connect(m_next, &QPushButton::clicked, this, [this] { showPage(currentPage() + 1); });
    connect(printButton, &QPushButton::clicked, this, &PrintPreviewDialog::print);
    connect(saveButton, &QPushButton::clicked, this, &PrintPreviewDialog::savePdf);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    // The pages turn whichever control has the focus.
    const auto turn = [this](QKeySequence key, auto page) {
        connect(new QShortcut(key, this), &QShortcut::activated, this,
                [this, page] { showPage(page(currentPage())); });
    };
    turn(QKeySequence(Qt::Key_PageUp), [](int page) { return page - 1; });
    turn(QKeySequence(Qt::Key_PageDown), [](int page) { return page + 1; });
    turn(QKeySequence(Qt::Key_Home), [](int) { return 0; });
    turn(QKeySequence(Qt::Key_End), [this](int) { return pageCount() - 1; });

    // The view already shows page 0 from its own constructor; this call fills the label and sets
    // which buttons are enabled.
    showPage(0);
    // The view frames the sheet in the highlight colour while it has the focus.
    m_view->setFocus();
}

QPushButton* PrintPreviewDialog::button(const QString& name, const QString& text)
{
    auto* created = new QPushButton(text, this);
    created->setObjectName(name);
    // Return on the page does not print or save by itself.
    created->setAutoDefault(false);
    return created;
}

int PrintPreviewDialog::currentPage() const
{
    return m_view->page();
}

void PrintPreviewDialog::showPage(int index)
{
    m_view->showPage(index);
    // The page is read back instead of using `index`: with 3 pages, showPage(5) shows page 2 and
    // the label reads 3 of 3.
    const int page = currentPage();
    m_pageNumber->setText(tr("Seite %L1 von %L2").arg(page + 1).arg(pageCount()));
    // Read with the page: a screen reader says where the user is whenever the page turns.
    m_view->setAccessibleDescription(
        tr("%1; Bild auf und Bild ab blättern, Pos1 und Ende springen").arg(m_pageNumber->text()));
    // With a single page both buttons are disabled.
    m_previous->setEnabled(page > 0);
    m_next->setEnabled(page + 1 < pageCount());
}

void PrintPreviewDialog::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(Title);
    TablePainter::setUpPage(printer);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QtProgressDialog progress(this);
    bool cancelled = false;
    // Page 0 starts the progress window with the page total. A false from step is kept in
    // `cancelled` and returned to stop the painting.
    const bool printed = TablePainter::paint(printer, m_table, [&](int page, int pages) {
        if (page == 0)
            progress.start(tr("Die Seiten werden gedruckt ..."), pages);
        cancelled = !progress.step(page);
        return !cancelled;
    });
    progress.finish();
    // A stop by the user is not reported as an error.
    if (!printed && !cancelled)
        QMessageBox::critical(this, Title, tr("Die Seiten konnten nicht gedruckt werden."));
}

void PrintPreviewDialog::savePdf()
{
    const QString path = QtFileDialog().saveFileName(
        {tr("Als PDF speichern"), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
         tr("Filterliste.pdf"), u"pdf"_s, tr("PDF-Dateien (*.pdf)")});
    if (path.isEmpty())
        return;
    QtProgressDialog progress(this);
    // The answer of step goes straight back; false makes PrintPdf::save return Cancelled.
    const auto outcome = PrintPdf::save(m_table, m_pages, path, [&progress](int page, int pages) {
        if (page == 0)
            progress.start(tr("Die PDF-Datei wird geschrieben ..."), pages);
        return progress.step(page);
    });
    progress.finish();
    // Only Failed brings a message; Cancelled and Written stay silent. OutsideWinAnsi never comes
    // back from PrintPdf::save, which hands that case to Qt.
    if (outcome.result == PdfTableWriter::Result::Failed)
        QMessageBox::critical(this, Title, outcome.error);
}

} // namespace korvex
