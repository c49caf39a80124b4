// The main window's "Position Löschen" and "Speichern", and the question before unsaved
// changes would be left behind.
#include "FMStart.h"

#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Form.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/MousePointer.h"
#include "ui/PendingEvents.h"
#include "ui/TextBox.h"

#include <QScopeGuard>
#include <QTime>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

void FMStart::BULoe_Click()
{
    if (m_saving)
        return;
    m_c.TDBGrid1.deleteSelectedRows();
    m_c.BuSpeich.setEnabled(true);
    (void)m_c.TDBGrid1.setFocus(); // the window may be hidden; the deletion stands
}

// Deletions first, then additions, then the hand-over to the tills for article filters.
// Each call names itself in the error box; calls already made stay made, and a repeat is
// safe: the server's "speichern" and "loeschen" do nothing when already done.
bool FMStart::sendChanges(int& added, int& removed)
{
    QString step = u"FMStart.BuSpeich_Click Verbindung"_s;
    try {
        // One access for the whole work: the idle release must not end it halfway.
        ScopedDbAccess access(m_api, false, false);
        const std::unique_ptr<DbObject> filter = m_api.factory().newObject(u"Filter.Auswahl"_s);
        const QString& firma = m_api.session().Firma;
        for (int i = 1; i <= m_table.deletedCount; ++i) {
            const QString key = m_table.DeleteTab(i).toString();
            const QString position = FieldOf(key, u"\n"_s, 1);
            const QString number = FieldOf(key, u"\n"_s, 2);
            step = u"FMStart.BuSpeich_Click loeschen %1 (%2 von %3)"_s.arg(number).arg(i).arg(m_table.deletedCount);
            filter->call(u"loeschen"_s, {firma, m_shownNumber, m_filterType, position, number});
            ++removed;
            m_api.events().process();
        }
        const int unsaved = m_table.unsavedRows();
        for (int i = 1; i <= m_table.rowCount; ++i) {
            if (!m_table.InfoTabSw(i))
                continue;
            const QString number = m_table.DatenTab(i, 0);
            step = u"FMStart.BuSpeich_Click speichern %1 (%2 von %3)"_s.arg(number).arg(added + 1).arg(unsaved);
            filter->call(u"speichern"_s, {firma, m_shownNumber, m_filterType, number});
            ++added;
            m_api.events().process();
        }
        if (m_filterType == u"A"_s) {
            step = u"FMStart.BuSpeich_Click SortimentKassa"_s;
            filter->call(u"SortimentKassa"_s, {firma, m_shownNumber});
        }
        return true;
    } catch (const KorvexError& error) {
        m_api.ShowServerError(step, error);
        return false;
    }
}

QString FMStart::savedStatus(int added, int removed) const
{
    QString text = (added == 0 && removed == 0)
        ? u"Nichts zu speichern"_s
        : u"%1 hinzugefügt, %2 entfernt"_s.arg(added).arg(removed);
    if (m_filterType == u"A"_s)
        text += u" – an die Kassen übergeben "_s + QTime::currentTime().toString(u"HH:mm"_s);
    return text;
}

void FMStart::BuSpeich_Click()
{
    // One save at a time. While it runs the window takes no input but repaints: a row
    // deleted, a filter picked or the window closed in the middle would be lost or mixed
    // into what the save sends.
    if (m_saving)
        return;
    m_saving = true;
    m_c.form.setBusy(true);
    const auto done = qScopeGuard([this] {
        m_saving = false;
        m_c.form.setBusy(false);
    });
    vis(false);
    m_c.BuSpeich.setEnabled(false);
    m_api.pointer().set(Pointer::Hourglass);
    m_api.events().process();

    int added = 0;
    int removed = 0;
    const bool saved = !m_shownNumber.isEmpty() && sendChanges(added, removed);

    m_api.pointer().set(Pointer::Arrow);
    vis(true);
    if (!saved) {
        // Every change stays in the grid; saving again sends them all once more.
        if (!m_shownNumber.isEmpty())
            m_c.status.setText(u"Nicht gespeichert – die Änderungen sind erhalten, bitte erneut speichern"_s);
        m_c.BuSpeich.setEnabled(m_table.hasChanges());
        m_api.events().process();
        return;
    }
    const QString status = savedStatus(added, removed);
    // Show what the server now holds: new rows get their keys, and the next save sends
    // only what changes after this one. When the user has already picked another filter
    // (asked on leaving this one), that one is loaded next instead.
    if (m_c.lifilter.text() == m_shownNumber)
        filter_inh(m_shownNumber);
    else
        m_table.reset(3);
    m_c.status.setText(status);
    m_api.events().process();
}

bool FMStart::mayLeaveFilter()
{
    if (!m_table.hasChanges())
        return true;
    const MsgAnswer answer = m_api.messages().show(u"Änderungen speichern?"_s, u"KORVEX Listora"_s,
                                                   MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MsgAnswer::Cancel)
        return false;
    if (answer == MsgAnswer::Yes)
        BuSpeich_Click();
    return !m_table.hasChanges() || answer == MsgAnswer::No;
}

} // namespace korvex
