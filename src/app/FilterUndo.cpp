#include "FilterUndo.h"

#include "db/core/dbgrid.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

void FilterUndo::clear()
{
    m_done.clear();
    m_undone.clear();
    m_removing = false;
}

void FilterUndo::push(Step step)
{
    m_done.append(std::move(step));
    m_undone.clear(); // a new change ends what could be made again
}

void FilterUndo::added(Kind kind, QVector<Row> rows)
{
    if (rows.isEmpty())
        return;
    push({kind, std::move(rows), 0});
}

void FilterUndo::beginRemoval(const dbgrid& table)
{
    push({Kind::Removed, {}, table.deletedCount});
    m_removing = true;
}

void FilterUndo::removing(const dbgrid& table, int row)
{
    if (row < 1 || row > table.rowCount)
        return;
    const bool alone = !m_removing; // a removal of its own, outside begin and end
    if (alone)
        beginRemoval(table);
    m_done.last().rows.append({row, table.DatenTabRow(row), table.InfoTabSw(row), table.InfoTabUid(row)});
    if (alone)
        m_removing = false;
}

void FilterUndo::endRemoval()
{
    m_removing = false;
    if (!m_done.isEmpty() && m_done.last().kind == Kind::Removed && m_done.last().rows.isEmpty())
        m_done.removeLast(); // nothing was removed after all
}

QString FilterUndo::nameOf(const Step& step)
{
    const qsizetype count = step.rows.size();
    const QString entries = count == 1 ? u"1 Eintrag"_s : u"%1 Einträge"_s.arg(count);
    switch (step.kind) {
    case Kind::Added:
        return entries + u" hinzufügen"_s;
    case Kind::Pasted:
        return entries + u" einfügen"_s;
    case Kind::Imported:
        return entries + u" importieren"_s;
    case Kind::Removed:
        break;
    }
    return entries + u" entfernen"_s;
}

QString FilterUndo::undoName() const
{
    return m_done.isEmpty() ? QString() : nameOf(m_done.last());
}

QString FilterUndo::redoName() const
{
    return m_undone.isEmpty() ? QString() : nameOf(m_undone.last());
}

// The step's rows out of the table: an addition's rows (from the last one added), or a
// removal's rows again (in the order they went).
void FilterUndo::takeOut(dbgrid& table, const Step& step)
{
    if (step.kind == Kind::Removed) {
        for (const Row& row : step.rows)
            table.DeleteTabAdd(row.row);
        return;
    }
    for (auto it = step.rows.crbegin(); it != step.rows.crend(); ++it)
        table.DeleteTabAdd(it->row); // a new row: no key is kept for the save
}

// The step's rows into the table: an addition's rows (in their order), or a removal's rows
// back where they were (from the last one removed), their keys no longer to be deleted.
void FilterUndo::putBack(dbgrid& table, const Step& step)
{
    if (step.kind == Kind::Removed) {
        for (auto it = step.rows.crbegin(); it != step.rows.crend(); ++it)
            table.DatenTabInsert(it->row, it->text, it->isNew, it->key);
        table.deletedCount = step.deletedBefore;
        return;
    }
    for (const Row& row : step.rows)
        table.DatenTabInsert(row.row, row.text, row.isNew, row.key);
}

bool FilterUndo::undo(dbgrid& table)
{
    if (m_done.isEmpty())
        return false;
    Step step = m_done.takeLast();
    if (step.kind == Kind::Removed)
        putBack(table, step);
    else
        takeOut(table, step);
    m_undone.append(std::move(step));
    return true;
}

bool FilterUndo::redo(dbgrid& table)
{
    if (m_undone.isEmpty())
        return false;
    Step step = m_undone.takeLast();
    if (step.kind == Kind::Removed)
        takeOut(table, step);
    else
        putBack(table, step);
    m_done.append(std::move(step));
    return true;
}

} // namespace korvex
