#pragma once

#include "KorvexSu.h"

#include <QCoreApplication>
#include <QString>
#include <QVariantList>

namespace korvex {

class Combo;
class Form;
class Label;
class MaskedTextBox;
class VirtualList;
struct VirtualListRow;

// The controls of the customer and of the supplier search dialog.
struct NrSuControls {
    Form& form;
    MaskedTextBox& SKBEZ; // ">CCCCCCCCCCCCCCCCCC"
    Combo& group;         // SKGRP (customer groups) or SSKTOK (supplier account kinds)
    VirtualList& list;    // KNRSULI or LNRSULI
    Label& note;          // one quiet line under the list
};

// What the customer and the supplier dialog share: a search text, one code combo, all
// hits at once in a list of five columns, a double click hands the number back.
class NrSuDialog {
    Q_DECLARE_TR_FUNCTIONS(NrSuDialog)

public:
    virtual ~NrSuDialog() = default;
    Q_DISABLE_COPY_MOVE(NrSuDialog)

    // The message for a search without a search text, its title, and what the line under
    // the list says when the search stopped at the table's end.
    static QString emptySearchText();
    static QString emptySearchTitle();
    static QString cutNote();

    // Event handlers common to both dialogs; the list's under the dialog's own names
    // below as well.
    virtual void Form_Load() = 0;
    void Form_Paint();
    void BUSuch_Click();
    void SKBEZ_KeyUp(int keyCode, int shift);
    void SKBEZ_LostFocus();
    void List_GetData(int row, VirtualListRow& out);
    void List_DblClick();

protected:
    struct Texts {
        QString prefix;       // "FMKnrsu." / "FMLnrsu."
        QString numberHeader; // header of column 1
        QString cancelKind;   // trace kind of a search refused for an empty text
        bool keyUpTraced;
        bool lostFocusOneEntry; // one "Start/Ende" entry instead of "Start" and "Ende"
    };

    NrSuDialog(KorvexSu& su, NrSuControls controls, Texts texts);

    // The columns, then the combo: the empty entry and one entry a row of the query
    // (code, line feed, text; both converted from the server's form).
    void load(const QString& className, const QString& query, const QVariantList& params,
              const QString& errorContext);
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}) const;

    virtual void search() = 0;
    virtual NrSuRec hit(int row) const = 0;
    virtual QString& choice() = 0;
    virtual bool searchCut() const = 0;

    KorvexSu& m_su;
    NrSuControls m_c;

private:
    Texts m_texts;
};

// "Suche nach Kunden": customers by search text and customer group.
class FMKnrsu final : public NrSuDialog {
public:
    FMKnrsu(KorvexSu& su, NrSuControls controls);

    void Form_Load() override;
    void KNRSULI_GetData(int row, VirtualListRow& out) { List_GetData(row, out); }
    void KNRSULI_DblClick() { List_DblClick(); }

private:
    void search() override;
    NrSuRec hit(int row) const override { return m_su.customerHit(row); }
    QString& choice() override { return m_su.knr_su_nr; }
    bool searchCut() const override { return m_su.customerSearchCut(); }
};

// "Suche nach Lieferant": suppliers by search text and account kind.
class FMLnrsu final : public NrSuDialog {
public:
    FMLnrsu(KorvexSu& su, NrSuControls controls);

    void Form_Load() override;
    void LNRSULI_GetData(int row, VirtualListRow& out) { List_GetData(row, out); }
    void LNRSULI_DblClick() { List_DblClick(); }

private:
    void search() override;
    NrSuRec hit(int row) const override { return m_su.supplierHit(row); }
    QString& choice() override { return m_su.lnr_su_nr; }
    bool searchCut() const override { return m_su.supplierSearchCut(); }
};

} // namespace korvex
