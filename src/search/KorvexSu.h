#pragma once

#include "ui/SearchLaunchers.h"

#include <QCoreApplication>
#include <QString>
#include <QtGlobal>

#include <vector>

namespace korvex {

class ModalShow;
class VirtualList;
class cacheapi;

// An article hit.
struct ArSuRec {
    QString Nr;
    QString Bez;
    QString AbtNr;
};

// A customer or supplier hit.
struct NrSuRec {
    QString Nr;
    QString KBez;
    QString Name;
    QString Plz;
    QString Strasse;
};

// The filter fields of the article dialog as the first-page command takes them.
struct ArticleSearchFields {
    QString SKBEZ;  // search text
    QString SHGRP;  // main group: the code before the first blank counts
    QString SUGRP;  // subgroup
    QString SLNR;   // supplier
    QString SABTNR; // department
    QString SAKTIV; // "", "J", "N", "Z"
    QString SGEL;   // "", "J", "N", "A", "B", "C"
};

// What the three search dialogs share: the launchers that show a dialog modally and
// hand its choice back, the searches that fill the dialogs' hit lists, and the hit
// tables those lists show. One instance lives as long as the program.
class KorvexSu final : public SearchLaunchers {
    Q_DECLARE_TR_FUNCTIONS(KorvexSu)

public:
    static constexpr int ArticleTableEnd = 10000; // article hits 1 to 10000
    static constexpr int PartnerTableEnd = 500;   // customer and supplier hits 1 to 500
    static constexpr int ArticlePage = 4;

    explicit KorvexSu(cacheapi& api);
    Q_DISABLE_COPY_MOVE(KorvexSu)

    // The dialogs the launchers show; a launcher whose dialog is missing returns "".
    void setDialogs(ModalShow* articles, ModalShow* customers, ModalShow* suppliers);

    // SearchLaunchers
    QString kx_ar_su() override;
    QString kx_knr_su() override;
    QString kx_lnr_su() override;

    // The first page of an article search when ar_su_anz is 0, else the next page.
    void getarsu(const ArticleSearchFields& fields, VirtualList& list);
    // All hits of a customer or supplier search, at most 500.
    void getknrsu(const QString& SKBEZ, const QString& SKGRP, VirtualList& list);
    void getlnrsu(const QString& SKBEZ, const QString& SSKTOK, VirtualList& list);

    // The first-page command; quotes inside the values are doubled.
    static QString firstPageCommand(const ArticleSearchFields& fields);

    // Hit n of the tables (n from 1); an index outside the table gives an empty hit.
    // Entries beyond the current search may still hold hits of an earlier one.
    ArSuRec articleHit(int n) const;
    NrSuRec customerHit(int n) const;
    NrSuRec supplierHit(int n) const;

    // The choices of the dialogs, "" when nothing was chosen.
    QString ar_su_nr;
    QString lnr_su_nr;
    QString knr_su_nr;
    // Article hits loaded for the current search; 0 before its first page.
    qint16 ar_su_anz = 0;
    // The current article search has handed out its last hit (or filled the table).
    bool articleSearchEnded() const { return m_articleEnded; }
    // It ended because the table is full: there may have been more hits.
    bool articleSearchCut() const { return m_articleEnded && ar_su_anz >= ArticleTableEnd; }
    // The last customer or supplier search found more hits than the table holds.
    bool customerSearchCut() const { return m_customersCut; }
    bool supplierSearchCut() const { return m_suppliersCut; }

    cacheapi& api() { return m_api; }

private:
    QString launch(const QString& procedure, QString& result, ModalShow* dialog);
    // The next page of the running search after the connection was made anew, which ended
    // the server's cursor: the search runs again and goes past the hits already held.
    QString resumedPage();
    void partnerSearch(const QString& procedure, const QString& type, const QString& searchText,
                       const QString& group, const QString& errorContext, std::vector<NrSuRec>& table,
                       bool& cut, VirtualList& list);
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}) const;

    cacheapi& m_api;
    ModalShow* m_articles = nullptr;
    ModalShow* m_customers = nullptr;
    ModalShow* m_suppliers = nullptr;
    std::vector<ArSuRec> m_ar_su_tab;
    std::vector<NrSuRec> m_knr_su_tab;
    std::vector<NrSuRec> m_lnr_su_tab;
    bool m_articleEnded = false;
    ArticleSearchFields m_searchFields; // of the running article search
    int m_searchConnection = 0;         // the connection its cursor lives in
    bool m_customersCut = false;
    bool m_suppliersCut = false;
};

} // namespace korvex
