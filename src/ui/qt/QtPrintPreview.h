#pragma once

#include "ui/PrintPreview.h"

#include <QPointer>

class QWidget;

namespace korvex {

// The print preview (PrintPreviewDialog), modal to the window that prints.
class QtPrintPreview final : public PrintPreview {
public:
    explicit QtPrintPreview(QWidget* owner = nullptr);
    void preview(const PrintTable& table) override;

private:
    QPointer<QWidget> m_owner;
};

} // namespace korvex
