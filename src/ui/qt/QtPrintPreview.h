#pragma once

#include "ui/PrintPreview.h"

#include <QPointer>

class QWidget;

namespace korvex {

// Qt's print preview over one A4 printer (one copy): the pages are laid out by
// TablePainter with a progress window ("Abbrechen" stops the layout); from the preview the
// user prints, or saves a PDF by choosing the PDF printer in the print dialog.
class QtPrintPreview final : public PrintPreview {
public:
    explicit QtPrintPreview(QWidget* owner = nullptr);
    void preview(const PrintTable& table) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace korvex
