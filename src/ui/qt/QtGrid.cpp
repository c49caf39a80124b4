#include "QtGrid.h"


using namespace Qt::Literals::StringLiterals;

namespace korvex {

QtGrid::QtGrid(QTableView* view)
    : m_view(view)
{
}

void QtGrid::setRebindHandler(std::function<void()> handler)
{
    m_rebind = std::move(handler);
}

bool QtGrid::isEnabled() const
{
    return m_view && m_view->isEnabled();
}

void QtGrid::setEnabled(bool enabled)
{
    if (m_view)
        m_view->setEnabled(enabled);
}

void QtGrid::rebind()
{
    if (m_rebind)
        m_rebind();
    if (m_view)
        m_view->reset();
}

void QtGrid::refresh()
{
    if (m_view)
        m_view->viewport()->update();
}

bool QtGrid::setFocus()
{
    if (!m_view || !m_view->isVisible() || !m_view->isEnabled())
        return false;
    m_view->setFocus(Qt::OtherFocusReason);
    return true;
}

} // namespace korvex
