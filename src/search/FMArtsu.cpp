/*
 * Drives the article search dialog. Form_Load fills the code combos from server commands, and
 * BUSuch_Click starts a search through KorvexSu::getarsu with the current filter fields. The
 * virtual list then asks ARTSULI_GetData for each row; a row beyond the loaded hits records how
 * far the list wants to go and arms the page timer, whose pass fetches one more page outside the
 * paint. A double click hands the chosen article number to ar_su_nr and unloads the form, and the
 * supplier field looks up a name or opens the supplier search on Home.
 */
#include "FMArtsu.h"

#include "SearchKeys.h"
#include "db/core/ConvertText.h"
#include "db/core/TextUtil.h"
#include "db/core/TraceLog.h"
#include "db/session/cacheapi.h"
#include "ui/Combo.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/MaskedTextBox.h"
#include "ui/Timer.h"
#include "ui/VirtualList.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString Start = u"Start"_s;
const QString Ende = u"Ende"_s;

} // namespace

QString FMArtsu::cutNote()
{
    return tr("Nur die ersten 10.000 Treffer – bitte den Suchbegriff eingrenzen");
}

FMArtsu::FMArtsu(KorvexSu& su, FMArtsuControls controls)
    : m_su(su)
    , m_c(controls)
{
}

void FMArtsu::trace(const QString& procedure, const QString& kind, const QString& extra) const
{
    m_su.api().trace().write(u"FMArtsu."_s + procedure, kind, extra, 0);
}

ArticleSearchFields FMArtsu::fields() const
{
    return {m_c.SKBEZ.text(), m_c.SHGRP.text(), m_c.SUGRP.text(), m_c.SLNR.text(),
            m_c.SABTNR.text(), m_c.SAKTIV.text(), m_c.SGEL.text()};
}

void FMArtsu::fillCodes(Combo& combo, const QString& command)
{
    QStringList entries;
    // The entries are read from index 1 up to the count the call returns, each split on the
    // backtick into code and description.
    const int count = m_su.api().ServerCallSplit(command, QString(QChar(0xFF)), entries);
    combo.clear();
    // The leading empty entry lets a filter stay unset.
    combo.addEntry(QString());
    for (int i = 1; i <= count; ++i)
        combo.addEntry(FieldOf(entries.at(i), u"`"_s, 1) + u'\n' + FieldOf(entries.at(i), u"`"_s, 2));
}

void FMArtsu::Form_Load()
{
    trace(u"Form_Load"_s, Start);
    fillCodes(m_c.SHGRP, u"d HGRP^KXCLSU"_s);
    fillCodes(m_c.SABTNR, u"d ABTNR^KXCLSU"_s);
    for (const QString& flag : {u""_s, u"J"_s, u"N"_s, u"Z"_s})
        m_c.SAKTIV.addEntry(flag);
    // SAKTIV starts on "J", its second entry, while SGEL below starts on the empty one.
    m_c.SAKTIV.setText(m_c.SAKTIV.entryText(1));
    for (const QString& flag : {u""_s, u"J"_s, u"N"_s, u"A"_s, u"B"_s, u"C"_s})
        m_c.SGEL.addEntry(flag);
    m_c.SGEL.setText(m_c.SGEL.entryText(0));
    m_c.ARTSULI.setColumn(1, tr("Art.-Nr."), 45);
    m_c.ARTSULI.setColumn(2, tr("Bezeichnung"), 350);
    m_c.ARTSULI.setColumn(3, tr("Abt.-Nr."), 45);
    m_su.ar_su_anz = 0;
    trace(u"Form_Load"_s, Ende);
}

void FMArtsu::BUSuch_Click()
{
    trace(u"BUSuch_Click"_s, Start);
    // With no hits counted, getarsu sends the first-page command. Clearing the wanted row and the
    // timer keeps a page request of the previous search from fetching anything for this one.
    m_su.ar_su_anz = 0;
    m_wanted = 0;
    m_c.pageTimer.setEnabled(false);
    m_su.getarsu(fields(), m_c.ARTSULI);
    showNote();
    // The user goes on from the first hit.
    if (m_su.ar_su_anz > 0) {
        m_c.ARTSULI.setSelectedRow(1);
        m_c.ARTSULI.setFocus();
    }
    trace(u"BUSuch_Click"_s, Ende);
}

void FMArtsu::ARTSULI_GetData(int row, VirtualListRow& out)
{
    const QString detail = QString::number(row);
    trace(u"ARTSULI_GetData"_s, Start, detail);
    // The next page comes once the list has painted (the page timer), one page per pass:
    // the list then asks again for the rows it shows. Once the search has ended no row
    // lies beyond it; a request that still does (the list shrinking) fetches nothing.
    if (row > m_su.ar_su_anz && !m_su.articleSearchEnded()) {
        // Keeps the furthest request. With 8 hits loaded, requests for rows 9 and then 12 leave
        // 12, and the timer still fetches one page.
        m_wanted = qMax(m_wanted, row);
        m_c.pageTimer.setEnabled(true);
    }
    // Rows past the hits get empty text but still take the row colour.
    const ArSuRec hit = row <= m_su.ar_su_anz ? m_su.articleHit(row) : ArSuRec{};
    for (int column = 1; column <= 4; ++column)
        out.setBackColor(column, hitRowColor(row));
    out.setText(1, hit.Nr);
    out.setText(2, hit.Bez);
    out.setText(3, hit.AbtNr);
    trace(u"ARTSULI_GetData"_s, Ende, detail);
}

void FMArtsu::pageTimer_Timer()
{
    m_c.pageTimer.setEnabled(false);
    // Checked again because a new search or the end of this one may have come since the row was
    // asked for.
    if (m_wanted > m_su.ar_su_anz && !m_su.articleSearchEnded())
        m_su.getarsu(fields(), m_c.ARTSULI);
    m_wanted = 0;
    showNote();
}

void FMArtsu::showNote()
{
    m_c.note.setCaption(m_su.articleSearchCut() ? cutNote() : QString());
}

void FMArtsu::ARTSULI_DblClick()
{
    trace(u"ARTSULI_DblClick"_s, Start);
    const int row = m_c.ARTSULI.selectedRow();
    // A selection outside the hits leaves an empty number, which reads as nothing chosen.
    m_su.ar_su_nr = row >= 1 && row <= m_su.ar_su_anz ? m_su.articleHit(row).Nr : QString();
    m_c.form.unload();
    trace(u"ARTSULI_DblClick"_s, Ende);
}

void FMArtsu::SHGRP_Click()
{
    trace(u"SHGRP_Click"_s, Start);
    // Only the code before the first blank counts, not the description shown after it.
    const QString code = FieldOf(m_c.SHGRP.text(), u" "_s, 1);
    if (code.isEmpty()) {
        m_c.SUGRP.clear();
        trace(u"SHGRP_Click"_s, u"Ende Abbruch HGRP leer"_s);
        return;
    }
    if (!IsDigits(code)) {
        // A typed code that is no group number has no subgroups to ask for.
        m_c.SUGRP.clear();
        m_c.SUGRP.addEntry(QString());
    } else {
        fillCodes(m_c.SUGRP, u"d UGRP^KXCLSU("_s + code + u')');
    }
    trace(u"SHGRP_Click"_s, Ende);
}

void FMArtsu::SKBEZ_LostFocus()
{
    trace(u"SKBEZ_LostFocus"_s, Start);
    // Replaces the typed text with its search key, so the search and the field show the same text.
    m_c.SKBEZ.setText(searchFieldKey(m_c.SKBEZ.text()));
    m_su.api().trace().write(u"FMArtsu.SKBEZ.LostFocus"_s, Ende, {}, 0);
}

void FMArtsu::SKBEZ_KeyUp(int keyCode, int /*shift*/)
{
    // Enter searches for what the field shows, made a search key first.
    if (keyCode != KeyEnter)
        return;
    SKBEZ_LostFocus();
    BUSuch_Click();
}

QString FMArtsu::supplierName(const QString& number)
{
    // The box takes digits only; anything else could name no supplier.
    if (!IsDigits(number))
        return QString();
    return m_su.api().ServerCall(u"S P0=$$ASCIANSI^%UML($P($G(^B(FIRMA,\"L\","_s + number
                                 + u",1)),%,2)) W:$F($ZV,\"MSM\") P0"_s);
}

void FMArtsu::SLNR_KeyUp(int keyCode, int shift)
{
    const QString detail = QString::number(keyCode);
    trace(u"SLNR_KeyUp"_s, Start, detail);
    if (keyCode == KeyEnter && !m_c.SLNR.text().isEmpty()) {
        m_c.LBEZ.setText(supplierName(m_c.SLNR.text()));
    } else if (keyCode == KeyHome) {
        // A supplier dialog closed without a choice leaves number and name as they were.
        const QString chosen = m_su.kx_lnr_su();
        if (!chosen.isEmpty()) {
            m_c.SLNR.setText(chosen);
            // Runs again as Enter, so the chosen number also gets its supplier name.
            SLNR_KeyUp(KeyEnter, shift);
        }
    }
    trace(u"SLNR_KeyUp"_s, Ende, detail);
}

void FMArtsu::SLNR_LostFocus()
{
    const QString number = m_c.SLNR.text();
    m_c.LBEZ.setText(number.isEmpty() ? QString() : supplierName(number));
}

void FMArtsu::Suchen_Click()
{
    trace(u"Suchen_Click"_s, u"Start/Ende"_s);
    // The search button acts like Home in the supplier field and opens the supplier search.
    SLNR_KeyUp(KeyHome, 0);
}

} // namespace korvex
