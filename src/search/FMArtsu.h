#pragma once

#include "KorvexSu.h"

#include <QCoreApplication>
#include <QString>

namespace korvex {

class Combo;
class Form;
class Label;
class MaskedTextBox;
class Timer;
class VirtualList;
struct VirtualListRow;

// The controls of the article search dialog that its logic drives.
struct FMArtsuControls {
    Form& form;
    MaskedTextBox& SKBEZ; // ">CCCCCCCCCCCCCCCCCC"
    Combo& SAKTIV;        // drop-down: "", "J", "N", "Z"
    Combo& SGEL;          // drop-down: "", "J", "N", "A", "B", "C"
    MaskedTextBox& SLNR;  // "999999"
    MaskedTextBox& LBEZ;  // the supplier's name
    Combo& SHGRP;         // two columns "Code", "Bezeichnung"
    Combo& SUGRP;
    Combo& SABTNR;
    VirtualList& ARTSULI;
    Timer& pageTimer; // fetches the next page once the list has painted
    Label& note;      // one quiet line under the list
};

// "Suche nach Artikel": a search text and six filters, the hits paged into a virtual
// list four at a time; a double click hands the article number to kx_ar_su. A row the
// list asks for beyond the hits fetches the next page once the list has painted, so that
// an error box or a reconnect never opens inside a paint. The Qt window forwards its
// events to the handlers below.
class FMArtsu final {
    Q_DECLARE_TR_FUNCTIONS(FMArtsu)

public:
    FMArtsu(KorvexSu& su, FMArtsuControls controls);
    Q_DISABLE_COPY_MOVE(FMArtsu)

    // Event handlers.
    void Form_Load();
    void BUSuch_Click();
    void ARTSULI_GetData(int row, VirtualListRow& out);
    void pageTimer_Timer();
    void ARTSULI_DblClick();
    void SHGRP_Click();
    void SKBEZ_LostFocus();
    void SKBEZ_KeyUp(int keyCode, int shift);
    void SLNR_KeyUp(int keyCode, int shift);
    void SLNR_LostFocus();
    void Suchen_Click();

    ArticleSearchFields fields() const;

    // Said under the list when the search stopped at the table's end.
    static QString cutNote();

private:
    // A code list command ("d HGRP^KXCLSU" ...) into a combo: the empty entry, then
    // code, line feed, description per entry.
    void fillCodes(Combo& combo, const QString& command);
    QString supplierName(const QString& number);
    // The quiet line: said when the search stopped at the table's end.
    void showNote();
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}) const;

    KorvexSu& m_su;
    FMArtsuControls m_c;
    int m_wanted = 0; // the furthest row the list asked for beyond the hits
};

} // namespace korvex
