#pragma once

// The article search dialog "Suche nach Artikel" as a Qt window. Made anew for every
// search (KorvexSu's article launcher); load() runs Form_Load, then the launcher shows
// it modally. Every control carries its name as objectName ("SKBEZ", "SAKTIV", "SGEL",
// "SLNR", "Suchen", "LBEZ", "SHGRP", "SUGRP", "SABTNR", "BUSuch", "ARTSULI", and the
// quiet line under the list, "Hinweis").

#include "search/FMArtsu.h"

#include <QDialog>

#include <functional>

#include <memory>

namespace korvex {

class QtCombo;
class QtDropDown;
class QtForm;
class QtLabel;
class QtMaskedTextBox;
class QtTimer;
class QtVirtualList;

class FMArtsuWindow final : public QDialog {
    Q_OBJECT
public:
    explicit FMArtsuWindow(KorvexSu& su, QWidget* parent = nullptr);
    ~FMArtsuWindow() override;

    void load();
    FMArtsu& logic() { return *m_logic; }

private:
    void connectEvents();
    void guarded(const QString& handler, const std::function<void()>& run);

    KorvexSu& m_su;
    std::unique_ptr<QtForm> m_form;
    std::unique_ptr<QtDropDown> m_aktiv;
    std::unique_ptr<QtDropDown> m_gelistet;
    std::unique_ptr<QtCombo> m_hgrp;
    std::unique_ptr<QtCombo> m_ugrp;
    std::unique_ptr<QtCombo> m_abtnr;
    std::unique_ptr<QtTimer> m_pageTimer;
    std::unique_ptr<QtLabel> m_note;
    QtMaskedTextBox* m_SKBEZ = nullptr; // owned by their line edits
    QtMaskedTextBox* m_SLNR = nullptr;
    QtMaskedTextBox* m_LBEZ = nullptr;
    QtVirtualList* m_list = nullptr; // owned by the view
    std::unique_ptr<FMArtsu> m_logic;
};

} // namespace korvex
