/*
 * Shows a modal preview of the table, parented to the owner while it exists, else to the active
 * window.
 */
#include "QtPrintPreview.h"

#include "PrintPreviewDialog.h"

#include <QApplication>

namespace korvex {

QtPrintPreview::QtPrintPreview(QWidget* owner)
    : m_owner(owner)
{
}

void QtPrintPreview::preview(const PrintTable& table)
{
    PrintPreviewDialog dialog(table, m_owner ? m_owner.data() : QApplication::activeWindow());
    dialog.exec();
}

} // namespace korvex
