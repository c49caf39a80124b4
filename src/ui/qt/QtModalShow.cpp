/*
 * Each show makes a fresh dialog and runs it modally; without a maker or a dialog, nothing shows.
 */
#include "QtModalShow.h"

namespace korvex {

QtModalShow::QtModalShow(Maker make)
    : m_make(std::move(make))
{
}

void QtModalShow::showModal()
{
    const std::unique_ptr<QDialog> dialog = m_make ? m_make() : nullptr;
    if (dialog)
        dialog->exec();
}

} // namespace korvex
