#pragma once

// The customer search dialog "Suche nach Kunden" and the supplier search dialog "Suche
// nach Lieferant" as Qt windows, made anew for every search like the article dialog.
// Controls by objectName: "SKBEZ", "SKGRP" or "SSKTOK", "BUSuch", "KNRSULI" or
// "LNRSULI", and "Hinweis", the quiet line under the list.

#include "search/NrSuDialog.h"

#include <QDialog>

#include <functional>

#include <memory>

namespace korvex {

class QtCombo;
class QtForm;
class QtLabel;
class QtMaskedTextBox;
class QtVirtualList;

class NrSuWindow : public QDialog {
    Q_OBJECT
public:
    ~NrSuWindow() override;

    void load();
    NrSuDialog& logic() { return *m_logic; }

protected:
    struct Layout {
        QString name;      // "FMKnrsu"
        QString caption;
        QString textLabel; // label of SKBEZ
        QString comboName;
        QString comboLabel;
        QString comboDescription; // what a screen reader adds to the label
        int comboLeft; // the label sits at 3840
        QString listName;
        QString listDescription; // what a screen reader says of the hit list
        int clientHeight;        // twips
    };
    using LogicMaker = std::function<std::unique_ptr<NrSuDialog>(NrSuControls)>;

    NrSuWindow(KorvexSu& su, const Layout& layout, const LogicMaker& makeLogic, QWidget* parent);

    void showEvent(QShowEvent* event) override;

private:
    void guarded(const QString& handler, const std::function<void()>& run);

    KorvexSu& m_su;
    QString m_name;
    bool m_painted = false;
    std::unique_ptr<QtForm> m_form;
    std::unique_ptr<QtCombo> m_group;
    std::unique_ptr<QtLabel> m_note;
    QtMaskedTextBox* m_SKBEZ = nullptr; // owned by its line edit
    QtVirtualList* m_list = nullptr;    // owned by the view
    std::unique_ptr<NrSuDialog> m_logic;
};

class FMKnrsuWindow final : public NrSuWindow {
    Q_OBJECT
public:
    explicit FMKnrsuWindow(KorvexSu& su, QWidget* parent = nullptr);
};

class FMLnrsuWindow final : public NrSuWindow {
    Q_OBJECT
public:
    explicit FMLnrsuWindow(KorvexSu& su, QWidget* parent = nullptr);
};

} // namespace korvex
