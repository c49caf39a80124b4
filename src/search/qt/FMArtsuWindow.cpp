#include "FMArtsuWindow.h"

#include "SearchWindowParts.h"
#include "db/session/EventGuard.h"
#include "ui/qt/QtCombo.h"
#include "ui/qt/QtDropDown.h"
#include "ui/qt/QtForm.h"
#include "ui/qt/QtMaskedTextBox.h"
#include "ui/qt/QtVirtualList.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString SearchTextMask = u">CCCCCCCCCCCCCCCCCC"_s;
const QStringList CodeColumns = {u"Code"_s, u"Bezeichnung"_s};

} // namespace

FMArtsuWindow::FMArtsuWindow(KorvexSu& su, QWidget* parent)
    : QDialog(parent)
    , m_su(su)
{
    setObjectName(u"FMArtsu"_s);
    setWindowTitle(u"Suche nach Artikel"_s);
    // The captions with the room their positions give them; the widest number of the
    // hit list must fit its column of 45 pixels.
    const TwipPlacer at(this, {{u"Kurzbezeichnung::"_s, 1440},
                               {u"Lieferant:"_s, 1440},
                               {u"Hauptgruppe:"_s, 1440},
                               {u"Untergruppe:"_s, 1440},
                               {u"Abteilung:"_s, 1440},
                               {u"Aktiv:"_s, 720},
                               {u"Gelistet:"_s, 720},
                               {u"999999"_s, 45 * 15}});
    m_placer = std::make_unique<TwipPlacer>(at);
    setFixedSize(at.pixels(7680), at.pixels(7635));

    // Created in the order the Tab key visits them.
    QLineEdit* skbez = addEdit(u"SKBEZ"_s);
    at.place(skbez, 1560, 240, 2295, 300);
    addLabel(u"Kurzbezeichnung::"_s, 120, 240, 1440);
    QComboBox* aktiv = addCombo(u"SAKTIV"_s);
    at.place(aktiv, 4920, 240, 615, 315);
    addLabel(u"Aktiv:"_s, 4200, 240, 720);
    QComboBox* gelistet = addCombo(u"SGEL"_s);
    at.place(gelistet, 6360, 240, 615, 315);
    addLabel(u"Gelistet:"_s, 5640, 240, 720);

    QLineEdit* slnr = addEdit(u"SLNR"_s);
    at.place(slnr, 1560, 840, 855, 300);
    addLabel(u"Lieferant:"_s, 120, 840, 1440);
    auto* suchen = new QPushButton(this);
    suchen->setObjectName(u"Suchen"_s);
    suchen->setAutoDefault(false);
    suchen->setToolTip(u"Lieferant suchen (Pos1)"_s);
    suchen->setIcon(QIcon::fromTheme(u"edit-find"_s, style()->standardIcon(QStyle::SP_FileDialogContentsView)));
    suchen->setIconSize(QSize(16, 16));
    at.place(suchen, 2400, 840, 360, 315);
    QLineEdit* lbez = addEdit(u"LBEZ"_s);
    lbez->setReadOnly(true); // shows the supplier's name; typing there would mean nothing
    lbez->setFocusPolicy(Qt::NoFocus);
    at.place(lbez, 2760, 840, 2295, 300);

    QComboBox* hgrp = addCombo(u"SHGRP"_s);
    at.place(hgrp, 1560, 1320, 3495, 300);
    addLabel(u"Hauptgruppe:"_s, 120, 1320, 1440);
    QComboBox* ugrp = addCombo(u"SUGRP"_s);
    at.place(ugrp, 1560, 1800, 3495, 300);
    addLabel(u"Untergruppe:"_s, 120, 1800, 1440);
    QComboBox* abtnr = addCombo(u"SABTNR"_s);
    at.place(abtnr, 1560, 2280, 3495, 300);
    addLabel(u"Abteilung:"_s, 120, 2280, 1440);

    auto* buSuch = new QPushButton(u"Suchen"_s, this);
    buSuch->setObjectName(u"BUSuch"_s);
    buSuch->setAutoDefault(false);
    at.place(buSuch, 6120, 2160, 1335, 375);

    auto* view = new QTableView(this);
    view->setObjectName(u"ARTSULI"_s);
    at.place(view, 120, 2760, 7455, 4815);

    m_form = std::make_unique<QtForm>(this);
    m_aktiv = std::make_unique<QtDropDown>(aktiv);
    m_gelistet = std::make_unique<QtDropDown>(gelistet);
    m_hgrp = std::make_unique<QtCombo>(hgrp, CodeColumns);
    m_ugrp = std::make_unique<QtCombo>(ugrp, CodeColumns);
    m_abtnr = std::make_unique<QtCombo>(abtnr, CodeColumns);
    m_SKBEZ = new QtMaskedTextBox(skbez, SearchTextMask);
    m_SLNR = new QtMaskedTextBox(slnr, u"999999"_s);
    m_LBEZ = new QtMaskedTextBox(lbez, SearchTextMask);
    m_list = new QtVirtualList(view);
    m_list->setScale(at.scale());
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
                                            });
    connectEvents();
    connect(suchen, &QPushButton::clicked, this, [this] { guarded(u"Suchen_Click"_s, [this] { m_logic->Suchen_Click(); }); });
    connect(buSuch, &QPushButton::clicked, this, [this] { guarded(u"BUSuch_Click"_s, [this] { m_logic->BUSuch_Click(); }); });
    connect(hgrp, &QComboBox::activated, this, [this] { guarded(u"SHGRP_Click"_s, [this] { m_logic->SHGRP_Click(); }); });
}

FMArtsuWindow::~FMArtsuWindow()
{
    // The list must not ask the logic for rows while the widgets go.
    m_list->setRowRequest({});
}

void FMArtsuWindow::connectEvents()
{
    FMArtsu* logic = m_logic.get();
    m_list->setRowRequest([this, logic](int row, VirtualListRow& out) {
        EventGuard(m_su.api()).runLater(u"FMArtsu.ARTSULI_GetData"_s, [&] { logic->ARTSULI_GetData(row, out); });
    });
    connect(m_list, &QtVirtualList::doubleClicked, this,
            [this, logic] { guarded(u"ARTSULI_DblClick"_s, [logic] { logic->ARTSULI_DblClick(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::lostFocus, this,
            [this, logic] { guarded(u"SKBEZ_LostFocus"_s, [logic] { logic->SKBEZ_LostFocus(); }); });
    connect(m_SKBEZ, &QtMaskedTextBox::keyUp, this, [this, logic](int key, int shift) {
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
    EventGuard(m_su.api()).run(u"FMArtsu."_s + handler, run);
}

QLineEdit* FMArtsuWindow::addEdit(const QString& name)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(name);
    return edit;
}

QComboBox* FMArtsuWindow::addCombo(const QString& name)
{
    auto* box = new QComboBox(this);
    box->setObjectName(name);
    return box;
}

void FMArtsuWindow::addLabel(const QString& text, int left, int top, int width)
{
    auto* label = new QLabel(text, this);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_placer->place(label, left, top, width, 300);
}

} // namespace korvex
