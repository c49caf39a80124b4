/*
 * One Qt window class serves both number searches. Layout supplies the names, captions, combo
 * position and height, and LogicMaker builds the matching NrSuDialog once the adapters exist.
 * FMKnrsuWindow and FMLnrsuWindow differ only in the Layout and the logic they pass in. Every
 * event runs through guarded as "<name>.<handler>", and Form_Paint runs once, on the first show.
 */
#include "NrSuWindow.h"

#include "SearchWindowParts.h"
#include "db/session/EventGuard.h"
#include "ui/qt/QtCombo.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtLabel.h"
#include "ui/qt/QtMaskedTextBox.h"
#include "ui/qt/QtVirtualList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

NrSuWindow::NrSuWindow(KorvexSu& su, const Layout& layout, const LogicMaker& makeLogic, QWidget* parent)
    : QDialog(parent)
    , m_su(su)
    , m_name(layout.name)
{
    setObjectName(layout.name);
    setWindowTitle(layout.caption);
    // The combo's caption width is comboLeft - 3840: 4680 - 3840 = 840 twips for customers and
    // 4560 - 3840 = 720 for suppliers.
    const TwipPlacer at(this, {{layout.textLabel, 1440}, {layout.comboLabel, layout.comboLeft - 3840}});
    setFixedSize(at.pixels(7650), at.pixels(layout.clientHeight));

    auto* skbez = at.add<QLineEdit>(u"SKBEZ"_s, 1560, 120, 2175, 300);
    at.addCaption(layout.textLabel, 120, 120, 1440, skbez);
    skbez->setAccessibleDescription(tr("Mindestens ein Zeichen; \"Suchen\" startet die Suche"));

    // The combo's objectName comes from the layout, SKGRP or SSKTOK.
    auto* group = at.add<QComboBox>(layout.comboName, layout.comboLeft, 120, 1695, 300);
    at.addCaption(layout.comboLabel, 3840, 120, layout.comboLeft - 3840, group);
    group->setAccessibleDescription(layout.comboDescription);

    auto* buSuch = at.add<QPushButton>(u"BUSuch"_s, 6480, 120, 1095, 375);
    buSuch->setText(tr("&Suchen"));
    buSuch->setAutoDefault(false);

    auto* view = at.add<QTableView>(layout.listName, 120, 600, 7455, 5055);
    view->setAccessibleName(tr("Treffer"));
    view->setAccessibleDescription(layout.listDescription);

    // One quiet line under the list, for a search cut at the table's end.
    auto* note = at.add<QLabel>(u"Hinweis"_s, 120, 5680, 7455, 270);

    m_form = std::make_unique<QtForm>(this);
    m_group = std::make_unique<QtCombo>(group, QStringList{tr("Code"), tr("Bezeichnung")});
    m_note = std::make_unique<QtLabel>(note);
    m_SKBEZ = new QtMaskedTextBox(skbez, u">CCCCCCCCCCCCCCCCCC"_s);
    m_list = new QtVirtualList(view);
    m_list->setScale(at.scale());
    // makeLogic runs only after all adapters exist, because NrSuControls holds references to them.
    m_logic = makeLogic(NrSuControls{
        .form = *m_form,
        .SKBEZ = *m_SKBEZ,
        .group = *m_group,
        .list = *m_list,
        .note = *m_note,
    });

    NrSuDialog* logic = m_logic.get();
    const QString listName = layout.listName;
    // listName is copied into the lambda, so the procedure reads e.g. "FMKnrsu.KNRSULI_GetData",
    // the same name List_GetData traces.
    m_list->setRowRequest([this, logic, listName](int row, VirtualListRow& out) {
        EventGuard(m_su.api()).runLater(m_name + u'.' + listName + u"_GetData"_s, [&] { logic->List_GetData(row, out); });
    });
    connect(m_list, &QtVirtualList::doubleClicked, this,
            [this, logic, listName] { guarded(listName + u"_DblClick"_s, [logic] { logic->List_DblClick(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::lostFocus, this,
            [this, logic] { guarded(u"SKBEZ_LostFocus"_s, [logic] { logic->SKBEZ_LostFocus(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::keyUp, this, [this, logic](int key, int shift) {
        guarded(u"SKBEZ_KeyUp"_s, [=] { logic->SKBEZ_KeyUp(key, shift); });
    });
    connect(buSuch, &QPushButton::clicked, this, [this, logic] { guarded(u"BUSuch_Click"_s, [logic] { logic->BUSuch_Click(); }); });
}

NrSuWindow::~NrSuWindow()
{
    // Cleared first, so the view cannot ask the logic for rows during teardown.
    m_list->setRowRequest({});
    // Widgets going away still send events (the box that holds the focus loses it): none
    // may reach the logic, which is gone before the widgets are.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void NrSuWindow::load()
{
    guarded(u"Form_Load"_s, [this] { m_logic->Form_Load(); });
}

void NrSuWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The search field takes the focus when the dialog first appears; later paints
    // leave the focus where the user put it (in the list after a search).
    if (!m_painted) {
        m_painted = true;
        // m_painted goes to true before the handler runs, so a failing Form_Paint is not retried
        // on a later show.
        guarded(u"Form_Paint"_s, [this] { m_logic->Form_Paint(); });
    }
}

void NrSuWindow::guarded(const QString& handler, const std::function<void()>& run)
{
    // For example, handler "SKBEZ_KeyUp" runs as "FMLnrsu.SKBEZ_KeyUp".
    EventGuard(m_su.api()).run(m_name + u'.' + handler, run);
}

// The customer layout puts the combo at 4680 twips and makes the window 6000 twips high; the
// supplier layout uses 4560 and 6045.
FMKnrsuWindow::FMKnrsuWindow(KorvexSu& su, QWidget* parent)
    : NrSuWindow(
        su,
        {u"FMKnrsu"_s, tr("Suche nach Kunden"), tr("&Kurzbezeichnung::"), u"SKGRP"_s, tr("K &Gruppe:"),
         tr("Kundengruppe"), 4680, u"KNRSULI"_s, tr("Enter oder Doppelklick übernimmt den gewählten Kunden"), 6000},
        [&su](NrSuControls controls) { return std::make_unique<FMKnrsu>(su, controls); }, parent)
{
}

FMLnrsuWindow::FMLnrsuWindow(KorvexSu& su, QWidget* parent)
    : NrSuWindow(
        su,
        {u"FMLnrsu"_s, tr("Suche nach Lieferant"), tr("&Kurzbezeichnung:"), u"SSKTOK"_s, tr("S&AKonto:"),
         tr("Sammelkontenart des Lieferanten"), 4560, u"LNRSULI"_s,
         tr("Enter oder Doppelklick übernimmt den gewählten Lieferanten"), 6045},
        [&su](NrSuControls controls) { return std::make_unique<FMLnrsu>(su, controls); }, parent)
{
}

} // namespace korvex
