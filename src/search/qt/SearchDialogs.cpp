/*
 * Ties KorvexSu to three QtModalShow launchers. Each launcher makes its window anew over owner()
 * and runs its load before the window is shown.
 */
#include "SearchDialogs.h"

#include "FMArtsuWindow.h"
#include "NrSuWindow.h"

#include <QApplication>

namespace korvex {

namespace {

// Makes the window anew over the current owner and runs its load.
template <typename Window> QtModalShow::Maker maker(KorvexSu& su, std::function<QWidget*()> owner)
{
    // su is captured by reference, and it is the SearchDialogs member, which lives as long as the
    // launchers.
    return [&su, owner = std::move(owner)]() -> std::unique_ptr<QDialog> {
        auto window = std::make_unique<Window>(su, owner());
        window->load();
        return window;
    };
}

} // namespace

SearchDialogs::SearchDialogs(cacheapi& api, QWidget* parent)
    : m_parent(parent)
    , m_su(api)
    , m_articles(maker<FMArtsuWindow>(m_su, [this] { return owner(); }))
    , m_customers(maker<FMKnrsuWindow>(m_su, [this] { return owner(); }))
    , m_suppliers(maker<FMLnrsuWindow>(m_su, [this] { return owner(); }))
{
    // KorvexSu launches its dialogs through these three members from now on.
    m_su.setDialogs(&m_articles, &m_customers, &m_suppliers);
}

QWidget* SearchDialogs::owner() const
{
    // A search opened from a modal dialog, such as suppliers from the article search, gets that
    // dialog as its parent.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return m_parent;
}

} // namespace korvex
