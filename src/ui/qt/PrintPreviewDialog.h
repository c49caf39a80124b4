#pragma once

#include "PrintPages.h"

#include <QDialog>

class QLabel;
class QPushButton;

namespace korvex {

class PrintPageView;

// The print preview: one page at a time (Bild auf/ab, Pos1 and Ende turn the pages), from
// which the user prints on a printer ("Drucken ...": the print dialog, then TablePainter
// on the chosen printer) or saves a PDF ("Als PDF speichern ...": a save dialog, then our
// PDF writer, both with a progress window whose "Abbrechen" stops them). Escape closes it.
class PrintPreviewDialog final : public QDialog {
    Q_OBJECT

public:
    PrintPreviewDialog(const PrintTable& table, QWidget* owner);

    int pageCount() const { return m_pages.pageCount(); }
    // The page shown, from 0.
    int currentPage() const;
    void showPage(int index);

private:
    void print();
    void savePdf();
    QPushButton* button(const QString& name, const QString& text);

    const PrintTable& m_table;
    PrintPages m_pages;
    PrintPageView* m_view = nullptr;
    QLabel* m_pageNumber = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

} // namespace korvex
