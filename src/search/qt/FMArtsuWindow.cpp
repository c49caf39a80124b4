/*
 * Builds the article search window. TwipPlacer places every widget from twip coordinates, each
 * widget is wrapped in a ui adapter, and the adapters go to FMArtsu, which holds all the logic.
 * Each signal is routed through guarded, which runs the matching FMArtsu handler inside an
 * EventGuard under "FMArtsu.<handler>", while the list's row requests go through the guard's
 * runLater. A zero-interval, single-shot timer is handed to the logic as pageTimer. Because
 * m_logic is the last member, it is destroyed first, so the destructor cuts the row request and
 * every connection before the widgets go.
 */
#include "FMArtsuWindow.h"

#include "SearchWindowParts.h"
#include "db/session/EventGuard.h"
#include "ui/qt/QtCombo.h"
#include "ui/qt/QtDropDown.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtLabel.h"
#include "ui/qt/QtMaskedTextBox.h"
#include "ui/qt/QtTimer.h"
#include "ui/qt/QtVirtualList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTimer>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString SearchTextMask = u">CCCCCCCCCCCCCCCCCC"_s;

} // namespace

FMArtsuWindow::FMArtsuWindow(KorvexSu& su, QWidget* parent)
    : QDialog(parent)
    , m_su(su)
{
    setObjectName(u"FMArtsu"_s);
    setWindowTitle(tr("Suche nach Artikel"));
    // The "&" marks each caption's mnemonic; TwipPlacer measures the captions without it.
    const QString searchText = tr("&Kurzbezeichnung::");
    const QString active = tr("&Aktiv:");
    const QString listed = tr("&Gelistet:");
    const QString supplier = tr("&Lieferant:");
    const QString mainGroup = tr("&Hauptgruppe:");
    const QString subGroup = tr("&Untergruppe:");
    const QString department = tr("A&bteilung:");
    // The captions with the room their positions give them; the widest number of the
    // hit list must fit its column of 45 pixels.
    const TwipPlacer at(this, {{searchText, 1440},
                               {supplier, 1440},
                               {mainGroup, 1440},
                               {subGroup, 1440},
                               {department, 1440},
                               {active, 720},
                               {listed, 720},
                               {u"999999"_s, 45 * 15}});
    // The quiet line under the list takes 300 twips more than the list's own dialog.
    setFixedSize(at.pixels(7680), at.pixels(7935));

    // Created in the order the Tab key visits them.
    auto* skbez = at.add<QLineEdit>(u"SKBEZ"_s, 1560, 240, 2295, 300);
    // The caption becomes the field's buddy, so its mnemonic, e.g. Alt+K, moves the focus to
    // SKBEZ.
    at.addCaption(searchText, 120, 240, 1440, skbez);
    skbez->setAccessibleDescription(tr("Enter startet die Suche"));
    auto* aktiv = at.add<QComboBox>(u"SAKTIV"_s, 4920, 240, 615, 315);
    at.addCaption(active, 4200, 240, 720, aktiv);
    auto* gelistet = at.add<QComboBox>(u"SGEL"_s, 6360, 240, 615, 315);
    at.addCaption(listed, 5640, 240, 720, gelistet);

    auto* slnr = at.add<QLineEdit>(u"SLNR"_s, 1560, 840, 855, 300);
    at.addCaption(supplier, 120, 840, 1440, slnr);
    slnr->setAccessibleDescription(tr("Lieferantennummer; Pos1 öffnet die Lieferantensuche, Enter zeigt den Namen"));
    auto* suchen = at.add<QPushButton>(u"Suchen"_s, 2400, 840, 360, 315);
    // Without autoDefault, pressing Enter in a field does not click this button, so Enter reaches
    // the key-up handlers instead.
    suchen->setAutoDefault(false);
    suchen->setToolTip(tr("Lieferant suchen (Pos1)"));
    suchen->setAccessibleName(tr("Lieferant suchen"));
    suchen->setIcon(QIcon::fromTheme(u"edit-find"_s, style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    suchen->setIconSize(QSize(16, 16));
    auto* lbez = at.add<QLineEdit>(u"LBEZ"_s, 2760, 840, 2295, 300);
    lbez->setReadOnly(true); // shows the supplier's name; typing there would mean nothing
    // NoFocus also takes the box out of the Tab order.
    lbez->setFocusPolicy(Qt::NoFocus);
    lbez->setAccessibleName(tr("Name des Lieferanten"));

    auto* hgrp = at.add<QComboBox>(u"SHGRP"_s, 1560, 1320, 3495, 300);
    at.addCaption(mainGroup, 120, 1320, 1440, hgrp);
    auto* ugrp = at.add<QComboBox>(u"SUGRP"_s, 1560, 1800, 3495, 300);
    at.addCaption(subGroup, 120, 1800, 1440, ugrp);
    auto* abtnr = at.add<QComboBox>(u"SABTNR"_s, 1560, 2280, 3495, 300);
    at.addCaption(department, 120, 2280, 1440, abtnr);

    auto* buSuch = at.add<QPushButton>(u"BUSuch"_s, 6120, 2160, 1335, 375);
    buSuch->setText(tr("&Suchen"));
    buSuch->setAutoDefault(false);

    auto* view = at.add<QTableView>(u"ARTSULI"_s, 120, 2760, 7455, 4815);
    view->setAccessibleName(tr("Treffer"));
    view->setAccessibleDescription(tr("Enter oder Doppelklick übernimmt den gewählten Artikel"));
    // One quiet line under the list, for a search stopped at the table's end.
    auto* note = at.add<QLabel>(u"Hinweis"_s, 120, 7600, 7455, 270);
    // With interval 0 and single shot, each start fires once, after the pending events are
    // handled; the logic drives the timer through QtTimer, and its timeout is connected below.
    auto* pageTimer = new QTimer(this);
    pageTimer->setObjectName(u"pageTimer"_s);
    pageTimer->setInterval(0);
    pageTimer->setSingleShot(true);

    // The unique_ptr adapters belong to the window; the masked text boxes and the list are made
    // with new and belong to their widgets.
    m_form = std::make_unique<QtForm>(this);
    m_aktiv = std::make_unique<QtDropDown>(aktiv);
    m_gelistet = std::make_unique<QtDropDown>(gelistet);
    const QStringList codeColumns = {tr("Code"), tr("Bezeichnung")};
    m_hgrp = std::make_unique<QtCombo>(hgrp, codeColumns);
    m_ugrp = std::make_unique<QtCombo>(ugrp, codeColumns);
    m_abtnr = std::make_unique<QtCombo>(abtnr, codeColumns);
    m_pageTimer = std::make_unique<QtTimer>(pageTimer);
    m_note = std::make_unique<QtLabel>(note);
    m_SKBEZ = new QtMaskedTextBox(skbez, SearchTextMask);
    m_SLNR = new QtMaskedTextBox(slnr, u"999999"_s);
    m_LBEZ = new QtMaskedTextBox(lbez, SearchTextMask);
    m_list = new QtVirtualList(view);
    // The list takes the same scale as the captions, so its column widths grow with them.
    m_list->setScale(at.scale());
    // Designated initializers must follow the member order of FMArtsuControls.
    m_logic = std::make_unique<FMArtsu>(su, FMArtsuControls{
                                                .form = *m_form,
                                                .SKBEZ = *m_SKBEZ,
                                                .SAKTIV = *m_aktiv,
                                                .SGEL = *m_gelistet,
                                                .SLNR = *m_SLNR,
                                                .LBEZ = *m_LBEZ,
                                                .SHGRP = *m_hgrp,
                                                .SUGRP = *m_ugrp,
                                                .SABTNR = *m_abtnr,
                                                .ARTSULI = *m_list,
                                                .pageTimer = *m_pageTimer,
                                                .note = *m_note,
                                            });
    // This has to come after m_logic exists, because the handlers capture its raw pointer.
    connectEvents();
    connect(suchen, &QPushButton::clicked, this, [this] { guarded(u"Suchen_Click"_s, [this] { m_logic->Suchen_Click(); }); });
    connect(buSuch, &QPushButton::clicked, this, [this] { guarded(u"BUSuch_Click"_s, [this] { m_logic->BUSuch_Click(); }); });
    // activated fires only when the user picks an entry, not when code sets one.
    connect(hgrp, &QComboBox::activated, this, [this] { guarded(u"SHGRP_Click"_s, [this] { m_logic->SHGRP_Click(); }); });
    connect(pageTimer, &QTimer::timeout, this,
            [this] { guarded(u"pageTimer_Timer"_s, [this] { m_logic->pageTimer_Timer(); }); });
}

FMArtsuWindow::~FMArtsuWindow()
{
    // The list must not ask the logic for rows while the widgets go.
    m_list->setRowRequest({});
    // Widgets going away still send events (the box that holds the focus loses it): none
    // may reach the logic, which is gone before the widgets are.
    for (QObject* child : findChildren<QObject*>())
        QObject::disconnect(child, nullptr, this, nullptr);
}

void FMArtsuWindow::connectEvents()
{
    FMArtsu* logic = m_logic.get();
    m_list->setRowRequest([this, logic](int row, VirtualListRow& out) {
        // The full procedure name is spelled out because runLater does not pass through guarded,
        // which adds the "FMArtsu." prefix; [&] hands row and out to the handler by reference.
        EventGuard(m_su.api()).runLater(u"FMArtsu.ARTSULI_GetData"_s, [&] { logic->ARTSULI_GetData(row, out); });
    });
    connect(m_list, &QtVirtualList::doubleClicked, this,
            [this, logic] { guarded(u"ARTSULI_DblClick"_s, [logic] { logic->ARTSULI_DblClick(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::lostFocus, this,
            [this, logic] { guarded(u"SKBEZ_LostFocus"_s, [logic] { logic->SKBEZ_LostFocus(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::keyUp, this, [this, logic](int key, int shift) {
        // [=] copies key, shift and the logic pointer into the inner lambda.
        guarded(u"SKBEZ_KeyUp"_s, [=] { logic->SKBEZ_KeyUp(key, shift); });
    });
    connect(m_SLNR, &QtMaskedTextBox::keyUp, this, [this, logic](int key, int shift) {
        guarded(u"SLNR_KeyUp"_s, [=] { logic->SLNR_KeyUp(key, shift); });
    });
    connect(m_SLNR, &QtMaskedTextBox::lostFocus, this,
            [this, logic] { guarded(u"SLNR_LostFocus"_s, [logic] { logic->SLNR_LostFocus(); }); });
}

void FMArtsuWindow::load()
{
    guarded(u"Form_Load"_s, [this] { m_logic->Form_Load(); });
}

void FMArtsuWindow::guarded(const QString& handler, const std::function<void()>& run)
{
    // A fresh EventGuard wraps each call; for example, handler "BUSuch_Click" runs as
    // "FMArtsu.BUSuch_Click".
    EventGuard(m_su.api()).run(u"FMArtsu."_s + handler, run);
}

} // namespace korvex
