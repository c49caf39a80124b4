#pragma once

#include "search/KorvexSu.h"
#include "ui/qt/QtModalShow.h"

#include <QPointer>
#include <QWidget>

namespace korvex {

class cacheapi;

// The search dialogs as the program uses them: KorvexSu with the three Qt dialogs
// behind its launchers. Each launch makes its dialog anew over the window that is
// modal at the time (the supplier dialog over the article dialog), else over `parent`.
//
//     SearchDialogs search(api, &mainWindow);   // lives as long as the program
//     SearchLaunchers& launchers = search.launchers();
//     QString number = launchers.kx_ar_su();      // "" when nothing was chosen
class SearchDialogs final {
public:
    SearchDialogs(cacheapi& api, QWidget* parent);
    Q_DISABLE_COPY_MOVE(SearchDialogs)

    SearchLaunchers& launchers() { return m_su; }
    // The window the dialogs open over when no modal window is up.
    void setOwner(QWidget* parent) { m_parent = parent; }
    KorvexSu& su() { return m_su; }

private:
    QWidget* owner() const;

    QPointer<QWidget> m_parent;
    KorvexSu m_su;
    QtModalShow m_articles;
    QtModalShow m_customers;
    QtModalShow m_suppliers;
};

} // namespace korvex
