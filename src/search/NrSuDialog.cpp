/*
 * Shared logic of the customer and the supplier number search, working only through the adapters
 * in NrSuControls. Form_Load calls load, which sizes the list columns and fills the code combo
 * from a server query. BUSuch_Click checks the search text and runs the subclass's search() under
 * an hourglass, then shows or clears the cut note and moves to the first hit. The list pulls each
 * visible row through List_GetData and hit(), and a double click writes the chosen number into
 * choice() before unloading the form. The Texts each subclass passes set the trace prefix, the
 * number header and how a few handlers trace.
 */
#include "NrSuDialog.h"

#include "SearchKeys.h"
#include "db/client/DbClient.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TraceLog.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/Combo.h"
#include "ui/Form.h"
#include "ui/Label.h"
#include "ui/MaskedTextBox.h"
#include "ui/MessageBox.h"
#include "ui/MousePointer.h"
#include "ui/VirtualList.h"

#include <QScopeGuard>

#include <cmath>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

// Column widths are worked out in twips and turned into pixels at this rate. For a list 7455 twips
// wide, share 8 gives 7455 * 8 / 100 / 15 = 39.76, rounded to 40 pixels, and share 44 gives
// 218.68, rounded to 219.
constexpr int DesignTwipsPerPixel = 15;

} // namespace

QString NrSuDialog::emptySearchText()
{
    return tr("Der Suchbegriff muss mindestens 1 Zeichen Lang sein");
}

QString NrSuDialog::emptySearchTitle()
{
    return tr("Fehler: Suchbegriffseingabe");
}

// Shown under the list only while searchCut() reports that the last search stopped early.
QString NrSuDialog::cutNote()
{
    return tr("Nur die ersten 500 Treffer – bitte den Suchbegriff eingrenzen");
}

NrSuDialog::NrSuDialog(KorvexSu& su, NrSuControls controls, Texts texts)
    : m_su(su)
    , m_c(controls)
    , m_texts(std::move(texts))
{
}

void NrSuDialog::trace(const QString& procedure, const QString& kind, const QString& extra) const
{
    // The dialog prefix makes every entry unique per dialog, e.g. "FMKnrsu." + "Form_Load".
    m_su.api().trace().write(m_texts.prefix + procedure, kind, extra, 0);
}

void NrSuDialog::load(const QString& className, const QString& query, const QVariantList& params,
                      const QString& errorContext)
{
    trace(u"Form_Load"_s, u"Start"_s);
    // Shares of the list's width; they add up to 110 %, the last column reaches beyond
    // the visible width.
    const struct {
        QString header;
        int share;
    } columns[]
        = {{m_texts.numberHeader, 8}, {tr("K Bezeichnung"), 20}, {tr("Name"), 30}, {tr("PLZ"), 8}, {tr("Straße"), 44}};
    const double width = m_c.list.widthTwips();
    int column = 0;
    // Column numbers are 1-based, so the pre-increment gives 1 to 5 in the order of the table.
    for (const auto& [header, share] : columns)
        m_c.list.setColumn(++column, header, int(std::nearbyint(width * share / 100.0 / DesignTwipsPerPixel)));

    m_c.group.clear();
    // The empty entry goes in before the query runs, so it stays first and survives a failed
    // query.
    m_c.group.addEntry(QString());
    try {
        // The scopes close the query and end the server operation on an error as well;
        // the entries read so far stay.
        ScopedDbAccess access(m_su.api(), false, false);
        // The result set is looked up by class name and query name, and params bind in order.
        std::unique_ptr<DbResultSet> rows = m_su.api().factory().createResultSet(className, query);
        rows->execute(params);
        while (rows->next())
            m_c.group.addEntry(ConvertText(rows->column(1).toString(), u"KORVEX"_s, false) + u'\n'
                               + ConvertText(rows->column(2).toString(), u"KORVEX"_s, false));
        rows.reset(); // closed before the access ends
        access.release();
    } catch (const KorvexError& error) {
        // On an error the server message carries errorContext, and no "Ende" entry is written for
        // Form_Load.
        m_su.api().ShowServerError(errorContext, error);
        return;
    }
    trace(u"Form_Load"_s, u"Ende"_s);
}

void NrSuDialog::Form_Paint()
{
    trace(u"Form_Paint"_s, u"Start/Ende"_s);
    m_c.SKBEZ.setFocus(); // a window not shown yet cannot take it; that does no harm
}

void NrSuDialog::BUSuch_Click()
{
    trace(u"BUSuch_Click"_s, u"Start"_s);
    const QString text = m_c.SKBEZ.text();
    // Only a wholly empty text is refused; a single space counts as one character.
    if (text.isEmpty()) {
        m_su.api().messages().show(emptySearchText(), emptySearchTitle(), MsgButtons::Ok, MsgIcon::None);
        // The refused text goes into the trace as extra, under the dialog's own cancel kind.
        trace(u"BUSuch_Click"_s, m_texts.cancelKind, text);
        return;
    }
    {
        m_su.api().pointer().set(Pointer::Hourglass);
        // The guard restores the normal pointer when the block ends, even if search() throws, so
        // the hourglass lasts only as long as the search.
        const auto normalPointer = qScopeGuard([this] { m_su.api().pointer().set(Pointer::Default); });
        search();
    }
    // The empty caption clears a note left over from an earlier search that was cut.
    m_c.note.setCaption(searchCut() ? cutNote() : QString());
    // The user goes on from the first hit.
    if (m_c.list.rowCount() > 0) {
        // List rows are 1-based, so this selects the first hit.
        m_c.list.setSelectedRow(1);
        m_c.list.setFocus();
    }
    trace(u"BUSuch_Click"_s, u"Ende"_s);
}

void NrSuDialog::SKBEZ_KeyUp(int keyCode, int /*shift*/)
{
    if (m_texts.keyUpTraced)
        trace(u"SKBEZ_KeyUp"_s, u"Start/Ende"_s);
    // Enter does not start a search here; it only normalizes the text, the same way leaving the
    // field does.
    if (keyCode == KeyEnter)
        SKBEZ_LostFocus();
}

void NrSuDialog::SKBEZ_LostFocus()
{
    // With lostFocusOneEntry (the supplier dialog) one "Start/Ende" entry is written; otherwise
    // (the customer dialog) "Start" is written here and "Ende" after the update.
    trace(u"SKBEZ_LostFocus"_s, m_texts.lostFocusOneEntry ? u"Start/Ende"_s : u"Start"_s);
    // The field is rewritten in its search form and cut after the conversion, so letters that
    // expand, such as "ß" to "SS", can push the text past 18 characters and lose its end.
    m_c.SKBEZ.setText(searchFieldKey(m_c.SKBEZ.text()));
    if (!m_texts.lostFocusOneEntry)
        trace(u"SKBEZ_LostFocus"_s, u"Ende"_s);
}

void NrSuDialog::List_GetData(int row, VirtualListRow& out)
{
    // Any prefix other than "FMKnrsu." gets the supplier list's names.
    const QString procedure = m_texts.prefix == u"FMKnrsu."_s ? u"KNRSULI_GetData"_s : u"LNRSULI_GetData"_s;
    const QString detail = QString::number(row);
    trace(procedure, u"Start"_s, detail);
    const NrSuRec record = hit(row);
    for (int column = 1; column <= 6; ++column)
        out.setBackColor(column, hitRowColor(row));
    out.setText(1, record.Nr);
    out.setText(2, record.KBez);
    out.setText(3, record.Name);
    out.setText(4, record.Plz);
    out.setText(5, record.Strasse);
    trace(procedure, u"Ende"_s, detail);
}

void NrSuDialog::List_DblClick()
{
    const QString procedure = m_texts.prefix == u"FMKnrsu."_s ? u"KNRSULI_DblClick"_s : u"LNRSULI_DblClick"_s;
    trace(procedure, u"Start"_s);
    const int row = m_c.list.selectedRow();
    // A selection outside 1..rowCount, such as no selection at all, stores an empty number, which
    // callers read as nothing chosen.
    choice() = row >= 1 && row <= m_c.list.rowCount() ? hit(row).Nr : QString();
    m_c.form.unload();
    // The trace records the number handed back, which is empty when nothing was chosen.
    trace(procedure, u"Ende"_s, choice());
}

// The customer dialog traces its key-ups and splits the lost-focus trace into "Start" and "Ende".
FMKnrsu::FMKnrsu(KorvexSu& su, NrSuControls controls)
    : NrSuDialog(su, controls,
                 {u"FMKnrsu."_s, NrSuDialog::tr("KundenNr."), u"Ende Abbruch Suchbegriff zu Kurz"_s, true, false})
{
}

void FMKnrsu::Form_Load()
{
    // The parameters go in the order the "Gruppen" query expects, with the session's Firma first.
    load(u"KX.ParKundenGruppen"_s, u"Gruppen"_s, {m_su.api().session().Firma, QString(), u"J"_s},
         NrSuDialog::tr("FMKnrsu.Form_Load Kundengruppen für Kundensuche"));
}

void FMKnrsu::search()
{
    // The search takes the normalized text and the combo's current text; its hits stay in KorvexSu
    // and are read back through hit().
    m_su.getknrsu(m_c.SKBEZ.text(), m_c.group.text(), m_c.list);
}

// The supplier dialog leaves key-ups untraced and writes one lost-focus entry.
FMLnrsu::FMLnrsu(KorvexSu& su, NrSuControls controls)
    : NrSuDialog(su, controls,
                 {u"FMLnrsu."_s, NrSuDialog::tr("Lieferant.Nr."), u"Ende Abbruch Suchbegriff zu kurz"_s, false, true})
{
}

void FMLnrsu::Form_Load()
{
    load(u"KX.KontoSammelKontoKreis"_s, u"SaKontoBez"_s, {m_su.api().session().Firma, u"L"_s, QString(), QString()},
         NrSuDialog::tr("FMLnrsu.Form_Load Lieferantensuche: Lieferantenarten"));
}

void FMLnrsu::search()
{
    m_su.getlnrsu(m_c.SKBEZ.text(), m_c.group.text(), m_c.list);
}

} // namespace korvex
