// The main window's "Export" and "Drucken": every row of the shown filter, read to the
// end first, goes to a file or to the print preview.
#include "FMStart.h"

#include "FilterExport.h"
#include "FilterPrint.h"
#include "ui/Button.h"
#include "ui/Grid.h"
#include "ui/TextBox.h"

namespace korvex {

namespace {

// Entries read between two progress steps: one block of the server's, a few milliseconds;
// "Abbrechen" and window events come this often, and each step costs one server object.
constexpr qint32 ReadStep = FilterEntryReader::BlockEntries;

} // namespace

bool FMStart::fetchAllRows(const FilterRowSource::Progress& progress)
{
    // A click asks for the whole filter: a read that failed before is tried once more
    // (scrolling does not retry, so that a lost server is reported only once).
    m_readFailed = false;
    const QString type = m_filterType;
    const QString number = m_shownNumber;
    bool read = true;
    while (!m_table.allFetched) {
        const qint32 before = m_table.rowCount;
        read = readUpTo(before + ReadStep);
        // No filter shown: nothing to read.
        if (!read || m_table.rowCount == before)
            break;
        const qint32 after = m_table.rowCount;
        if (progress && !progress(after)) {
            read = false;
            break;
        }
        // The window's events ran in that step: had the user shown another filter, or
        // this one afresh, the table would now hold rows of a filter the work did not
        // begin with. Then nothing is written or printed.
        if (m_filterType != type || m_shownNumber != number || m_table.rowCount < after) {
            read = false;
            break;
        }
    }
    announceRowCount();
    return read;
}

TableRowSource FMStart::allRows()
{
    return TableRowSource(m_table,
                          [this](const FilterRowSource::Progress& progress) { return fetchAllRows(progress); });
}

void FMStart::BUExport_Click()
{
    if (m_saving)
        return;
    TableRowSource rows = allRows();
    FilterExport(m_api, {m_out.CommonDialog1, m_out.progress, m_c.BUExport}).BUExport_Click(rows);
    m_c.TDBGrid1.refresh();
}

void FMStart::mDrucken_Click()
{
    // Ctrl+P prints when "Drucken" would.
    if (m_c.BUDruck.isEnabled())
        BUDruck_Click();
}

void FMStart::BUDruck_Click()
{
    if (m_saving)
        return;
    m_c.TDBGrid1.commitCurrentRow();
    TableRowSource rows = allRows();
    FilterPrint(m_api, {m_out.preview, m_out.progress, m_c.BUDruck})
        .BUDruck_Click(rows, m_c.filttyp.caption(), m_c.filtbez.text());
    m_c.TDBGrid1.refresh();
}

} // namespace korvex
