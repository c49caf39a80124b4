#pragma once

#include <QString>

namespace korvex {

// Opens a search dialog modally and hands back the chosen number ("" when nothing was chosen).
// The main window's grid calls the launcher of its filter's type; the article dialog's supplier
// field calls the supplier launcher.
class SearchLaunchers {
public:
    virtual ~SearchLaunchers() = default;
    virtual QString kx_ar_su() = 0;  // articles
    virtual QString kx_knr_su() = 0; // customers
    virtual QString kx_lnr_su() = 0; // suppliers
};

} // namespace korvex
