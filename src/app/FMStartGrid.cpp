// The main window's grid: reading the shown filter's entries from the server on demand,
// and checking, adding, changing and removing rows in the filter table.
#include "FMStart.h"

#include "db/core/KorvexError.h"
#include "db/core/TextUtil.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"
#include "ui/Button.h"
#include "ui/Grid.h"
#include "ui/MessageBox.h"
#include "ui/PendingEvents.h"
#include "ui/SearchLaunchers.h"
#include "ui/TextBox.h"

#include <QSet>

#include <limits>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QString LineFeed = u"\n"_s;
const QString Title = u"KORVEX Listora"_s;
constexpr int CodeColumn = 0;
constexpr int DescriptionColumn = 1;

} // namespace

QString FMStart::entryNumber(const QString& typed)
{
    const QString number = typed.trimmed();
    if (!IsDigits(number))
        return number;
    qsizetype first = 0;
    while (first < number.size() - 1 && number.at(first) == u'0')
        ++first;
    return number.mid(first);
}

QString FMStart::duplicateMessage() const
{
    return forType(m_filterType, u"Artikel bereits vorhanden"_s, u"Kunde bereits vorhanden"_s,
                   u"Lieferant bereits vorhanden"_s);
}

QString FMStart::notFoundMessage() const
{
    return forType(m_filterType, u"Artikel nicht gespeichert"_s, u"Kunde nicht gespeichert"_s,
                   u"Lieferant nicht gespeichert"_s);
}

void FMStart::inform(const QString& text)
{
    m_api.messages().show(text, Title, MsgButtons::Ok, MsgIcon::Information);
}

bool FMStart::readUpTo(qint32 target)
{
    if (m_table.rowCount >= target || m_table.allFetched || m_readFailed || m_shownNumber.isEmpty())
        return !m_readFailed;
    const bool read = trapped(u"FMStart.TDBGrid1_ReadRows Filtereinträge lesen"_s, [&] {
        // One access for the whole work: the idle release must not end it halfway.
        ScopedDbAccess access(m_api, false, false);
        const std::unique_ptr<DbObject> filter = m_api.factory().newObject(u"Filter.Auswahl"_s);
        while (m_table.rowCount < target && !m_table.allFetched) {
            // As many entries as the target still needs, a block at a time; each entry's
            // answer is taken as a read of that one entry would be. A failed block adds nothing.
            const int wanted = int(qMin<qint64>(qint64(target) - m_table.rowCount, FilterEntryReader::BlockEntries));
            const FilterEntryReader::Block block = m_entries.read(
                *filter, m_api.session().Firma, m_shownNumber, m_filterType, m_table.readCursor.toString(), wanted);
            // The rows go into the table straight from the block's text; only the last
            // cursor is kept (the end's answer, when it came, is the last one).
            for (const FilterEntryReader::AnswerView& answer : block.answers) {
                if (answer.cursor.isEmpty()) {
                    m_table.allFetched = true;
                    break;
                }
                m_table.addReadRow(answer.row);
            }
            if (!block.answers.isEmpty())
                m_table.readCursor = block.answers.constLast().cursor.toString();
            if (m_table.rowCount < target && !m_table.allFetched) {
                m_c.status.setText(u"%1 Einträge gelesen …"_s.arg(m_table.rowCount));
                m_api.events().process();
            }
        }
    });
    if (!read) {
        // Nothing more is read until the filter is shown again ("Suchen"): a server that
        // has gone would otherwise answer every scroll step with another error box.
        m_readFailed = true;
    }
    return read;
}

void FMStart::announceRowCount()
{
    const bool known = m_table.allFetched || m_readFailed || m_shownNumber.isEmpty();
    m_c.TDBGrid1.setApproxCount(known ? double(m_table.rowCount) : m_table.rowCount * 1.2, m_table.rowCount);
}

void FMStart::TDBGrid1_ReadRows(GridRowBuffer& buffer, const QVariant& startBookmark, qint32 offset,
                                qint32& approximatePosition)
{
    buffer.rowCount = 0;
    if (m_shownNumber.isEmpty())
        return;
    const qint64 base = startBookmark.isNull() ? 0 : startBookmark.toLongLong();
    const qint64 first = base + offset;
    const qint64 last = first + buffer.requested - 1;
    // The server is asked once for the whole request, and only past the rows known.
    if (last > m_table.rowCount)
        readUpTo(qint32(qMin<qint64>(last, std::numeric_limits<qint32>::max())));
    int filled = 0;
    for (int i = 0; i < buffer.requested; ++i) {
        const qint64 target = first + i;
        if (target < 1 || target > m_table.rowCount)
            continue;
        const int row = int(target);
        buffer.bookmarks[filled] = row;
        QStringList& values = buffer.values[filled];
        for (int j = 0; j < buffer.columnCount; ++j)
            values[j] = m_table.DatenTab(row, j);
        buffer.unsaved[filled] = m_table.InfoTabSw(row);
        ++filled;
    }
    buffer.rowCount = filled;
    approximatePosition = qint32(first);
    announceRowCount();
}

void FMStart::TDBGrid1_AddRow(GridRowBuffer& buffer, QVariant& newBookmark)
{
    QString row;
    for (int j = 0; j < buffer.columnCount; ++j)
        row += buffer.values[0].value(j) + LineFeed;
    m_table.DatenTabAdd(row, true, QVariant());
    newBookmark = m_table.rowCount;
    m_undo.added(FilterUndo::Kind::Added, {{m_table.rowCount, row, true, QVariant()}});
    m_c.BuSpeich.setEnabled(true);
    announceRowCount();
    updateMenus();
}

void FMStart::TDBGrid1_DeleteRow(const QVariant& bookmark)
{
    m_undo.removing(m_table, bookmark.toInt());
    m_table.DeleteTabAdd(bookmark.toInt());
    announceRowCount();
    updateMenus();
}

void FMStart::TDBGrid1_WriteRow(GridRowBuffer& buffer, const QVariant& bookmark)
{
    const int row = bookmark.toInt();
    // Rows read from the server keep what the server holds; only new rows take edits.
    if (!m_table.InfoTabUid(row).toString().isEmpty())
        return;
    for (int j = 0; j < buffer.columnCount; ++j) {
        const QString value = buffer.values[0].value(j);
        if (!value.isNull())
            m_table.setDatenTab(row, j, value);
    }
}

QSet<QString> FMStart::heldOnServer(const QStringList& numbers)
{
    // Only rows the grid has not read yet need the server, which knows the whole filter.
    if (numbers.isEmpty() || m_table.allFetched || m_shownNumber.isEmpty() || !m_serverKeepsCounts)
        return {};
    QSet<QString> held;
    for (const QString& number : m_service.held(m_filterType, m_shownNumber, numbers))
        held.insert(number);
    // A number the user removed and has not saved yet may come again.
    for (int i = 1; i <= m_table.deletedCount && !held.isEmpty(); ++i)
        held.remove(FieldOf(m_table.DeleteTab(i).toString(), LineFeed, 2));
    return held;
}

void FMStart::TDBGrid1_BeforeEdit(int column, bool& cancel)
{
    cancel = column > CodeColumn;
}

QString FMStart::describe(const QString& code)
{
    ScopedDbAccess access(m_api, false, false);
    const std::unique_ptr<DbObject> filter = m_api.factory().newObject(u"Filter.Auswahl"_s);
    return filter->call(u"GetBezeich"_s, {m_api.session().Firma, m_filterType, code}).toString();
}

std::optional<QString> FMStart::acceptedDescription(const QString& code, const QString& operation)
{
    bool held = m_table.holdsCode(code);
    QString description;
    // Without the server's answers the number is not known to be new and to exist: it
    // stays out.
    if (!held && !trapped(operation, [&] {
            held = heldOnServer({code}).contains(code);
            if (!held)
                description = describe(code);
        }))
        return std::nullopt;
    if (held) {
        inform(duplicateMessage());
        return std::nullopt;
    }
    if (description.isEmpty()) {
        inform(notFoundMessage());
        return std::nullopt;
    }
    return description;
}

void FMStart::TDBGrid1_CheckCode(int column, const QString& oldValue, bool& cancel)
{
    Q_UNUSED(oldValue)
    if (column != CodeColumn)
        return;
    if (m_saving) {
        cancel = true;
        return;
    }
    const QString typed = m_c.TDBGrid1.columnValue(CodeColumn);
    if (typed.isEmpty())
        return;
    // "0815" is entry 815, as the server keeps it.
    const QString code = entryNumber(typed);
    if (code != typed)
        m_c.TDBGrid1.setColumnValue(CodeColumn, code);
    const std::optional<QString> description =
        acceptedDescription(code, u"FMStart.TDBGrid1_CheckCode Bezeichnung lesen"_s);
    if (!description) {
        cancel = true;
        return;
    }
    m_c.TDBGrid1.setColumnValue(DescriptionColumn, *description);
}

QString FMStart::launchSearch()
{
    if (m_filterType == u"K"_s)
        return m_launchers.kx_knr_su();
    if (m_filterType == u"L"_s)
        return m_launchers.kx_lnr_su();
    return m_launchers.kx_ar_su(); // the article search, also for a type not yet chosen
}

void FMStart::TDBGrid1_CodeButton(int column)
{
    if (column != CodeColumn || m_saving)
        return;
    QString chosen;
    if (!trapped(u"FMStart.TDBGrid1_CodeButton Suche"_s, [&] { chosen = launchSearch(); }))
        return;
    if (chosen.isEmpty())
        return;
    chosen = entryNumber(chosen);
    // Checked before the row is touched: a number that is refused leaves the row as it was
    // (a later commit, as "Drucken" makes one, must not find it there).
    const std::optional<QString> description =
        acceptedDescription(chosen, u"FMStart.TDBGrid1_CodeButton Bezeichnung lesen"_s);
    if (!description)
        return;
    m_c.TDBGrid1.setColumnValue(CodeColumn, chosen);
    m_c.TDBGrid1.setColumnValue(DescriptionColumn, *description);
    m_c.TDBGrid1.commitCurrentRow();
}

} // namespace korvex
