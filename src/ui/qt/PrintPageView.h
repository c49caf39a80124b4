#pragma once

#include "PrintPages.h"

#include <QWidget>

namespace korvex {

// Draws one page of a print, scaled to the widget, from the same page model that the PDF
// writer writes: only the page shown is laid out, however long the filter.
class PrintPageView final : public QWidget {
public:
    PrintPageView(const PrintPages& pages, QWidget* parent);

    void showPage(int index);
    int page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const PrintPages& m_pages;
    int m_page = 0;
    QList<PrintPages::Text> m_texts;
};

} // namespace korvex
