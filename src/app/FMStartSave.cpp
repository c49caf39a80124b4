// The main window's "Position Löschen" and "Speichern", and the question before unsaved
// changes would be left behind.
#include "FMStart.h"

#include "db/core/KorvexError.h"
#include "protocol/ErrorNumber.h"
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
    // The rows selected go together: one step to take back.
    m_undo.beginRemoval(m_table);
    m_c.TDBGrid1.deleteSelectedRows();
    m_undo.endRemoval();
    updateMenus();
    m_c.BuSpeich.setEnabled(true);
    (void)m_c.TDBGrid1.setFocus(); // the window may be hidden; the deletion stands
}

void FMStart::waitingForImport(const std::function<void()>& call)
{
    for (;;) {
        try {
            call();
            return;
        } catch (const KorvexError& error) {
            if (error.number() != protocol::ImportRunning)
                throw;
        }
        m_c.status.setText(u"Warte auf Import …"_s);
        qint32 waited = 0;
        m_api.Wait(25, waited);
    }
}

// An article filter's entries, once saved, go to the tills. A failed hand-over is shown and
// leaves the save standing: the entries are stored, only the tills lack them.
FMStart::Tills FMStart::handOverToTills(DbObject& filter)
{
    if (m_filterType != u"A"_s)
        return Tills::NotAsked;
    try {
        // korvexd answers the number of entries it published, null when it publishes nowhere.
        QVariant published;
        waitingForImport([&] { published = filter.call(u"SortimentKassa"_s, {m_api.session().Firma, m_shownNumber}); });
        return published.isNull() ? Tills::NotPublished : Tills::Published;
    } catch (const KorvexError& error) {
        m_api.ShowServerError(u"FMStart.BuSpeich_Click SortimentKassa"_s, error);
        return Tills::Failed;
    }
}

// Deletions first, then additions, then the hand-over to the tills for article filters.
// Each call names itself in the error box; calls already made stay made, and a repeat is
// safe: the server's "speichern" and "loeschen" do nothing when already done.
bool FMStart::sendChanges(int& added, int& removed, Tills& tills)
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
            waitingForImport([&] { filter->call(u"loeschen"_s, {firma, m_shownNumber, m_filterType, position, number}); });
            ++removed;
            m_api.events().process();
        }
        const int unsaved = m_table.unsavedRows();
        for (int i = 1; i <= m_table.rowCount; ++i) {
            if (!m_table.InfoTabSw(i))
                continue;
            const QString number = m_table.DatenTab(i, 0);
            step = u"FMStart.BuSpeich_Click speichern %1 (%2 von %3)"_s.arg(number).arg(added + 1).arg(unsaved);
            waitingForImport([&] { filter->call(u"speichern"_s, {firma, m_shownNumber, m_filterType, number}); });
            ++added;
            m_api.events().process();
        }
        tills = handOverToTills(*filter);
        return true;
    } catch (const KorvexError& error) {
        m_api.ShowServerError(step, error);
        return false;
    }
}

std::optional<FMStart::SaveOutcome> FMStart::saveAtOnce(int& added, int& removed, Tills& tills)
{
    QStringList removals;
    for (int i = 1; i <= m_table.deletedCount; ++i)
        removals.append(FieldOf(m_table.DeleteTab(i).toString(), u"\n"_s, 2));
    QStringList additions;
    for (int i = 1; i <= m_table.rowCount; ++i) {
        if (m_table.InfoTabSw(i))
            additions.append(m_table.DatenTab(i, 0));
    }
    if (!m_stand) {
        // The Stand could not be read when the filter was shown: what the server holds now
        // is the best base there is.
        const QString operation = u"FMStart.BuSpeich_Click Stand lesen"_s;
        if (!trapped(operation, [&] { m_stand = m_service.stand(m_filterType, m_shownNumber); }))
            return SaveOutcome::Failed;
        if (!m_stand) {
            m_serverKeepsCounts = false;
            return std::nullopt;
        }
    }
    std::optional<qint64> expected = m_stand->count;
    FilterSaveResult result;
    for (;;) {
        try {
            waitingForImport([&] { result = m_service.save(m_filterType, m_shownNumber, expected, removals, additions); });
            break;
        } catch (const KorvexError& error) {
            if (error.number() == protocol::UnknownMethod) {
                m_serverKeepsCounts = false;
                return std::nullopt;
            }
            if (error.number() != protocol::FilterChanged || !expected) {
                m_api.ShowServerError(u"FMStart.BuSpeich_Click aendern"_s, error);
                return SaveOutcome::Failed;
            }
        }
        // Someone else saved the filter since it was shown: the user decides.
        std::optional<FilterStand> theirs;
        const QString operation = u"FMStart.BuSpeich_Click Stand lesen"_s;
        trapped(operation, [&] { theirs = m_service.stand(m_filterType, m_shownNumber); });
        const QString who = theirs ? theirs->who() : QString();
        const QString when = theirs ? theirs->when() : QString();
        m_api.pointer().set(Pointer::Arrow);
        const int choice = m_api.messages().choose(
            u"Der Filter wurde inzwischen von %1 geändert (%2)."_s.arg(who, when), u"KORVEX Listora"_s,
            {u"Trotzdem speichern"_s, u"Neu laden"_s, u"Abbrechen"_s}, MsgIcon::Question);
        m_api.pointer().set(Pointer::Hourglass);
        if (choice == 1)
            return SaveOutcome::ShowTheirs;
        if (choice != 0)
            return SaveOutcome::Cancelled;
        // My additions and removals, applied to what the server holds now.
        expected.reset();
    }
    added = int(additions.size() - result.held.size());
    removed = int(removals.size() - result.notHeld.size());
    m_stand = result.stand;
    if (m_filterType == u"A"_s) {
        // The changes are saved whatever happens here; a failed hand-over is said.
        tills = Tills::Failed;
        trapped(u"FMStart.BuSpeich_Click SortimentKassa"_s, [&] {
            ScopedDbAccess access(m_api, false, false);
            tills = handOverToTills(*m_api.factory().newObject(u"Filter.Auswahl"_s));
        });
    }
    return SaveOutcome::Saved;
}

QString FMStart::savedStatus(int added, int removed, Tills tills) const
{
    QString text = (added == 0 && removed == 0)
        ? u"Nichts zu speichern"_s
        : u"%1 hinzugefügt, %2 entfernt"_s.arg(added).arg(removed);
    if (tills == Tills::Published)
        text += u" – an die Kassen übergeben "_s + QTime::currentTime().toString(u"HH:mm"_s);
    else if (tills == Tills::Failed)
        text += u" – nicht an die Kassen übergeben"_s;
    return text;
}

bool FMStart::isListed(const QString& number) const
{
    for (int i = 0; i < m_c.lifilter.entryCount(); ++i) {
        if (FieldOf(m_c.lifilter.entryText(i), u"\n"_s, 1) == number)
            return true;
    }
    return false;
}

void FMStart::BuSpeich_Click()
{
    // One save at a time. While it runs the window takes no input but repaints: a row
    // deleted, a filter picked or the window closed in the middle would be lost or mixed
    // into what the save sends.
    if (m_saving)
        return;
    // A number still open in "Code" is part of what is saved; refused, nothing is.
    if (!m_c.TDBGrid1.acceptPendingCode())
        return;
    m_saving = true;
    m_c.form.setBusy(true);
    const auto done = qScopeGuard([this] {
        m_saving = false;
        m_c.form.setBusy(false);
    });
    // The row the user is at, to be back there once the filter is read afresh.
    const int bookmark = m_c.TDBGrid1.currentBookmark();
    const QString code = m_table.DatenTab(bookmark, 0);
    vis(false);
    m_c.BuSpeich.setEnabled(false);
    m_api.pointer().set(Pointer::Hourglass);
    m_api.events().process();

    int added = 0;
    int removed = 0;
    Tills tills = Tills::NotAsked;
    SaveOutcome outcome = SaveOutcome::Failed;
    if (!m_shownNumber.isEmpty()) {
        std::optional<SaveOutcome> atOnce;
        if (m_serverKeepsCounts)
            atOnce = saveAtOnce(added, removed, tills);
        if (!atOnce)
            atOnce = sendChanges(added, removed, tills) ? SaveOutcome::Saved : SaveOutcome::Failed;
        outcome = *atOnce;
    }

    m_api.pointer().set(Pointer::Arrow);
    vis(true);
    if (outcome == SaveOutcome::ShowTheirs) {
        filter_inh(m_shownNumber);
        m_c.status.setText(u"Neu gelesen – die eigenen Änderungen sind verworfen"_s);
        m_api.events().process();
        return;
    }
    if (outcome != SaveOutcome::Saved) {
        // Every change stays in the grid; saving again sends them all once more.
        if (outcome == SaveOutcome::Cancelled)
            m_c.status.setText(u"Nicht gespeichert – die Änderungen sind erhalten"_s);
        else if (!m_shownNumber.isEmpty())
            m_c.status.setText(u"Nicht gespeichert – die Änderungen sind erhalten, bitte erneut speichern"_s);
        m_c.BuSpeich.setEnabled(m_table.hasChanges() || m_tillsLack);
        m_api.events().process();
        return;
    }
    const QString status = savedStatus(added, removed, tills);
    // Saved, but the tills lack it: "Speichern" stays possible and hands it over again.
    m_tillsLack = tills == Tills::Failed;
    // Show what the server now holds: new rows get their keys, and the next save sends
    // only what changes after this one. When the user has already picked another filter
    // (asked on leaving this one), that one is loaded next instead.
    if (m_c.lifilter.text() == m_shownNumber) {
        const QString shown = m_shownNumber;
        // Saved under a number typed anew, the filter now exists: the list shows it.
        if (!isListed(shown)) {
            filter_typ(m_filterType);
            m_c.lifilter.setText(shown);
        }
        filter_inh(shown);
        returnToRow(bookmark, code);
        m_c.BuSpeich.setEnabled(m_tillsLack);
    } else {
        m_table.reset(3);
        m_undo.clear();
    }
    m_c.status.setText(status);
    m_api.events().process();
}

// The grid is back at the row the user was at before the save: the same entry where it can
// be found at or above its old place (removals above move it up), else the same place.
void FMStart::returnToRow(int bookmark, const QString& code)
{
    if (bookmark <= 0) {
        m_c.TDBGrid1.setCurrentBookmark(0);
        return;
    }
    if (bookmark > m_table.rowCount) {
        readUpTo(bookmark);
        announceRowCount();
    }
    int row = qMin(bookmark, int(m_table.rowCount));
    for (int candidate = row; candidate >= 1 && !code.isEmpty(); --candidate) {
        if (m_table.DatenTab(candidate, 0) == code) {
            row = candidate;
            break;
        }
    }
    m_c.TDBGrid1.setCurrentBookmark(row);
}

bool FMStart::hasUnsavedChanges() const
{
    return m_table.hasChanges() || !m_c.TDBGrid1.pendingCode().isEmpty();
}

void FMStart::mSpeichern_Click()
{
    if (m_saving || m_shownNumber.isEmpty() || !(hasUnsavedChanges() || m_tillsLack))
        return;
    BuSpeich_Click();
}

bool FMStart::mayLeaveFilter()
{
    if (!hasUnsavedChanges())
        return true;
    const MsgAnswer answer = m_api.messages().show(u"Änderungen speichern?"_s, u"KORVEX Listora"_s,
                                                   MsgButtons::YesNoCancel, MsgIcon::Question);
    if (answer == MsgAnswer::Cancel)
        return false;
    if (answer == MsgAnswer::Yes)
        BuSpeich_Click();
    return !hasUnsavedChanges() || answer == MsgAnswer::No;
}

} // namespace korvex
