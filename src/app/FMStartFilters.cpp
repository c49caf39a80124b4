// The main window's "Filter" menu: a new filter, a new description, a copy, the deletion
// of the shown filter, and the history of its changes.
#include "FMStart.h"

#include "db/core/KorvexError.h"
#include "protocol/ErrorNumber.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/ProgressDialog.h"
#include "ui/TextBox.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString Title = u"KORVEX Listora"_s;

} // namespace

std::optional<FilterData> FMStart::editFilter(FilterDialogMode mode)
{
    if (!m_windows.editFilter)
        return std::nullopt;
    return m_windows.editFilter({mode, {m_filterType, m_shownNumber, m_c.filtbez.text(), {}}});
}

void FMStart::mNeu_Click()
{
    // The new filter is shown next: the shown one's changes are asked for first.
    if (m_saving || !mayLeaveFilter())
        return;
    const std::optional<FilterData> made = editFilter(FilterDialogMode::New);
    if (made)
        showFilter(made->typ, made->number);
}

void FMStart::mUmbenennen_Click()
{
    if (m_saving || m_shownNumber.isEmpty())
        return;
    const std::optional<FilterData> renamed = editFilter(FilterDialogMode::Rename);
    if (!renamed)
        return;
    // The rows and their changes stay; the list and the description show the new name.
    // The rename counts as a change of the filter: made by this user on what was shown,
    // it is the base of the next save, unless someone else changed the filter in between.
    if (m_stand && renamed->stand.count == m_stand->count + 1)
        m_stand = renamed->stand;
    const QString shown = m_shownNumber;
    filter_typ(m_filterType);
    m_c.lifilter.setText(shown);
    m_c.filtbez.setText(renamed->description);
    m_c.status.setText(u"Filter %1 umbenannt"_s.arg(shown));
}

void FMStart::mKopieren_Click()
{
    if (m_saving || m_shownNumber.isEmpty())
        return;
    // The server copies what it holds: changes not saved yet would not go along.
    if (!mayLeaveFilter())
        return;
    const QString from = m_shownNumber;
    const std::optional<FilterData> copy = editFilter(FilterDialogMode::Copy);
    if (!copy)
        return;
    showFilter(copy->typ, copy->number);
    m_c.status.setText(u"Filter %1 nach %2 kopiert"_s.arg(from, copy->number));
}

std::optional<int> FMStart::serverEntryCount()
{
    ProgressDialog& progress = m_out.progress;
    progress.start(u"Die Einträge des Filters werden gezählt ..."_s, 0);
    const bool read = fetchAllRows([&progress](int rowsKnown) { return progress.step(rowsKnown); });
    progress.finish();
    if (!read)
        return std::nullopt;
    // The rows read from the server, those of them removed since, not the new ones.
    return m_table.rowCount - m_table.unsavedRows() + m_table.deletedCount;
}

void FMStart::mFilterLoeschen_Click()
{
    if (m_saving || m_shownNumber.isEmpty())
        return;
    const QString number = m_shownNumber;
    const std::optional<int> entries = serverEntryCount();
    if (!entries || number != m_shownNumber)
        return;
    const QString description = m_c.filtbez.text();
    QString question = u"%1 %2 „%3“ mit %4 löschen?"_s.arg(
        typeCaption(m_filterType), number, description,
        *entries == 1 ? u"1 Eintrag"_s : u"%1 Einträgen"_s.arg(*entries));
    if (hasUnsavedChanges())
        question += u"\nDie nicht gespeicherten Änderungen gehen dabei verloren."_s;
    if (m_api.messages().show(question, Title, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    try {
        m_service.remove(m_filterType, number);
    } catch (const KorvexError& error) {
        if (error.number() == protocol::UnknownFilter)
            inform(u"Den Filter %1 gibt es nicht (mehr)."_s.arg(number));
        else
            m_api.ShowServerError(u"FMStart.mFilterLoeschen_Click entfernen"_s, error);
        return;
    }
    // The filter and its changes are gone: nothing is left to ask about.
    m_table.reset(3);
    m_c.lifilter.setText(QString());
    filter_typ(m_filterType);
    filter_inh(QString());
    m_c.BuSpeich.setEnabled(false);
    m_c.status.setText(u"Filter %1 gelöscht"_s.arg(number));
}

void FMStart::mVerlauf_Click()
{
    if (m_saving || m_shownNumber.isEmpty() || !m_windows.showHistory)
        return;
    m_windows.showHistory({m_filterType, m_shownNumber, m_c.filtbez.text(), QString()});
}

void FMStart::TDBGrid1_History()
{
    if (m_saving || m_shownNumber.isEmpty() || !m_windows.showHistory)
        return;
    // The entry of the current row; on the new-row line, the whole filter.
    const QString number = entryNumber(m_c.TDBGrid1.columnValue(0));
    m_windows.showHistory({m_filterType, m_shownNumber, m_c.filtbez.text(), number});
}

} // namespace korvex
