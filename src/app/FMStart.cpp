#include "FMStart.h"

#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Form.h"
#include "ui/Grid.h"
#include "ui/TextBox.h"
#include "ui/Timer.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString EntrySeparator = u"\n"_s;

QString filterQuery(const QString& typ)
{
    return FMStart::forType(typ, u"ArtBezeich"_s, u"KundBezeich"_s, u"LiefBezeich"_s);
}

} // namespace

FMStart::FMStart(cacheapi& api, FMStartControls controls, FMStartWindows windows, SearchLaunchers& launchers,
                 FMStartOutput output, FMStartMenus menus)
    : m_api(api)
    , m_c(controls)
    , m_windows(std::move(windows))
    , m_launchers(launchers)
    , m_out(output)
    , m_menus(menus)
    , m_service(api)
{
    m_table.reset(3);
}

QString FMStart::startCaption(const QString& firma, const QString& filiale, const QString& userDisplay)
{
    return u"KORVEX Listora"_s + QString(14, u' ') + u"Firma: "_s + firma + QString(5, u' ') + u"Filiale: "_s
        + filiale + QString(5, u' ') + u"Benutzer: "_s + FieldOf(userDisplay, u"|"_s, 2);
}

QString FMStart::typeCaption(const QString& typ)
{
    return forType(typ, u"Artikelfilter"_s, u"Kundenfilter"_s, u"Lieferantenfilter"_s);
}

QString FMStart::forType(const QString& typ, const QString& articles, const QString& customers,
                         const QString& suppliers)
{
    if (typ == u"K"_s)
        return customers;
    if (typ == u"L"_s)
        return suppliers;
    return articles;
}

bool FMStart::trapped(const QString& operation, const std::function<void()>& block)
{
    try {
        block();
        return true;
    } catch (const KorvexError& error) {
        m_api.ShowServerError(operation, error);
        return false;
    }
}

void FMStart::Form_Load()
{
    SessionState& session = m_api.session();
    for (;;) {
        session.SkipStoredPassword = false;
        bool signedOn = false;
        if (!trapped(u"FMStart.Form_Load Anmeldung"_s, [&] { signedOn = m_api.SignOn(); })) {
            // An error that got past the sign-on must not repeat without end: the next
            // attempt shows the sign-in dialog, whose "Abbruch" ends the program.
            session.SignOnFailed = true;
        }
        if (signedOn)
            break;
    }
    m_c.form.setCaption(startCaption(session.Firma, session.Filiale, session.identity.UserDisplay));
    vis(false);
    m_c.BuSpeich.setEnabled(false);
    updateMenus();
    m_c.Timer1.setEnabled(true);
}

void FMStart::Timer1_Timer()
{
    m_c.Timer1.setEnabled(false);
    if (m_filterType.isEmpty())
        m_filterType = u"A"_s;
    m_c.filttyp.setCaption(typeCaption(m_filterType));
    filter_typ(m_filterType);
}

void FMStart::filttyp_Click()
{
    if (m_saving || !mayLeaveFilter())
        return;
    m_c.lifilter.setText(QString());
    const QString current = m_c.filttyp.caption();
    QString typ;
    if (current == u"Artikelfilter"_s)
        typ = u"K"_s;
    else if (current == u"Kundenfilter"_s)
        typ = u"L"_s;
    else
        typ = u"A"_s;
    m_c.filttyp.setCaption(typeCaption(typ));
    m_filterType = typ;
    filter_typ(typ);
    filter_inh(QString());
}

void FMStart::vis(bool visible)
{
    m_c.BULoe.setEnabled(visible);
    m_c.BUExport.setEnabled(visible);
    m_c.BUDruck.setEnabled(visible);
    m_c.BUSuch.setEnabled(visible);
}

void FMStart::filter_typ(const QString& typ)
{
    trapped(u"FMStart.filter_typ Filterliste lesen"_s, [&] {
        m_api.Connect(false);
        m_c.lifilter.clear();
        const std::unique_ptr<DbResultSet> rows = m_api.factory().createResultSet(u"Filter.Auswahl"_s, filterQuery(typ));
        rows->execute({m_api.session().Firma});
        for (int counter = 0; rows->next(); ++counter) {
            const QString number = rows->column(2).toString();
            m_c.lifilter.addEntry(number + EntrySeparator + ConvertText(rows->column(3).toString(), u"KORVEX"_s));
            m_c.lifilter.setEntryData(counter, number);
        }
    });
}

void FMStart::filter_inh(const QString& NR)
{
    const bool connected = trapped(u"FMStart.filter_inh Filter anzeigen"_s, [&] { m_api.Connect(false); });
    vis(false);
    if (!connected) {
        // The combo already names the new filter: the old one must not stay on screen
        // under it. Nothing is shown until the user picks again.
        m_c.filtbez.setText(QString());
        // The old filter's rows and changes go with it (given up when the user was asked).
        m_table.reset(3);
        m_table.allFetched = true;
        m_shownNumber.clear();
        m_tillsLack = false;
        m_undo.clear();
        m_stand.reset();
        updateMenus();
        m_c.TDBGrid1.setEnabled(false);
        trapped(u"FMStart.filter_inh Filter lesen"_s, [&] {
            m_c.TDBGrid1.rebind();
            m_c.TDBGrid1.refresh();
        });
        m_c.BUSuch.setEnabled(true); // "Suchen" tries the same number again
        return;
    }
    m_c.TDBGrid1.setEnabled(!NR.isEmpty());
    m_c.filtbez.setText(QString());
    const QString number = m_c.lifilter.text();
    const int count = m_c.lifilter.entryCount();
    for (int i = 0; i < count; ++i) {
        const QString entry = m_c.lifilter.entryText(i);
        // Every entry is visited: with a number listed twice, the last one wins.
        if (FieldOf(entry, EntrySeparator, 1) == number)
            m_c.filtbez.setText(FieldOf(entry, EntrySeparator, 2));
    }
    m_table.reset(3);
    m_readFailed = false;
    const QString before = m_shownNumber;
    m_shownNumber = NR.isEmpty() ? QString() : number;
    if (m_shownNumber != before)
        m_tillsLack = false;
    m_undo.clear();
    // What the filter is at now: a save based on it finds out whether someone else has
    // saved since.
    m_stand.reset();
    if (!m_shownNumber.isEmpty() && m_serverKeepsCounts) {
        trapped(u"FMStart.filter_inh Stand lesen"_s, [&] {
            m_stand = m_service.stand(m_filterType, m_shownNumber);
            m_serverKeepsCounts = m_stand.has_value();
        });
    }
    trapped(u"FMStart.filter_inh Filter lesen"_s, [&] {
        m_c.TDBGrid1.rebind();
        m_c.TDBGrid1.refresh();
    });
    vis(true);
    updateMenus();
    (void)m_c.TDBGrid1.setFocus(); // the window may not be shown yet
}

void FMStart::lifilter_Click()
{
    if (m_saving || !mayLeaveFilter()) {
        m_c.lifilter.setText(m_shownNumber);
        return;
    }
    filter_inh(m_c.lifilter.text());
    m_c.BuSpeich.setEnabled(false);
}

void FMStart::BUSuch_Click()
{
    if (m_saving || !mayLeaveFilter()) {
        m_c.lifilter.setText(m_shownNumber);
        return;
    }
    filter_inh(m_c.lifilter.text());
}

void FMStart::mNeuLaden_Click()
{
    if (m_saving || m_shownNumber.isEmpty())
        return;
    // The shown filter, also when the combo holds a number typed and not loaded yet.
    const QString typed = m_c.lifilter.text();
    m_c.lifilter.setText(m_shownNumber);
    if (!mayLeaveFilter()) {
        m_c.lifilter.setText(typed);
        return;
    }
    filter_inh(m_shownNumber);
    m_c.BuSpeich.setEnabled(false);
}

void FMStart::showFilter(const QString& typ, const QString& number)
{
    if (typ != m_filterType) {
        m_filterType = typ;
        m_c.filttyp.setCaption(typeCaption(typ));
    }
    filter_typ(typ);
    m_c.lifilter.setText(number);
    filter_inh(number);
    m_c.BuSpeich.setEnabled(false);
}

void FMStart::updateMenus()
{
    m_menus.mRueckgaengig.setEnabled(m_undo.canUndo());
    m_menus.mRueckgaengig.setCaption(m_undo.canUndo() ? u"&Rückgängig: "_s + m_undo.undoName() : u"&Rückgängig"_s);
    m_menus.mWiederholen.setEnabled(m_undo.canRedo());
    m_menus.mWiederholen.setCaption(m_undo.canRedo() ? u"&Wiederholen: "_s + m_undo.redoName() : u"&Wiederholen"_s);
    const bool shown = !m_shownNumber.isEmpty();
    m_menus.mImportieren.setEnabled(shown);
    // Managing a filter and its history need a server that keeps them.
    for (Button* item : {&m_menus.mUmbenennen, &m_menus.mKopieren, &m_menus.mFilterLoeschen, &m_menus.mVerlauf})
        item->setEnabled(shown && m_serverKeepsCounts);
}

void FMStart::tableChanged()
{
    announceRowCount();
    m_c.TDBGrid1.refresh();
    m_c.BuSpeich.setEnabled(m_table.hasChanges() || m_tillsLack);
    updateMenus();
}

void FMStart::BUAusstieg_Click()
{
    m_c.form.unload();
}

void FMStart::Beenden_Click()
{
    m_c.form.unload();
}

void FMStart::Form_QueryUnload(bool& cancel)
{
    // Ending the program (from the sign-in dialog) unloads every window; nobody is asked then.
    cancel = !m_api.isEnding() && (m_saving || !mayLeaveFilter());
}

void FMStart::Form_Unload()
{
    // Ending the program unloads every window, this one included; when the end is
    // already under way (here or from the sign-in dialog), it finishes on its own.
    if (m_api.isEnding())
        return;
    m_api.Disconnect();
    m_api.EndProgram();
}

void FMStart::mLogin_Click()
{
    if (m_saving || !mayLeaveFilter())
        return;
    if (m_windows.showSignIn)
        m_windows.showSignIn();
}

void FMStart::HilfeUeber_Click()
{
    if (m_windows.showAbout)
        m_windows.showAbout();
}

} // namespace korvex
