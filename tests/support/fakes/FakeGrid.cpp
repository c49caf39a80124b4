/*
 * Records, in order in `calls`, what the logic asks of the grid, and holds one current row as a
 * list of column texts. Commit, delete and accepting the pending code pass control to test hooks
 * when these are set, and fall back to fixed answers otherwise.
 */
#include "FakeGrid.h"

#include "db/core/KorvexError.h"

namespace korvex::test {

bool FakeGrid::isEnabled() const
{
    return enabled;
}

void FakeGrid::setEnabled(bool value)
{
    enabled = value;
}

void FakeGrid::rebind()
{
    calls.append(QStringLiteral("rebind"));
}

void FakeGrid::refresh()
{
    calls.append(QStringLiteral("refresh"));
}

bool FakeGrid::setFocus()
{
    calls.append(QStringLiteral("setFocus"));
    // The call is recorded even when focusFails makes it answer false.
    return !focusFails;
}

void FakeGrid::setApproxCount(double rows, qint32 known)
{
    approxCount = rows;
    knownRows = known;
}

QString FakeGrid::columnValue(int column) const
{
    // A column past the row's end reads as an empty string.
    return current.value(column);
}

void FakeGrid::setColumnValue(int column, const QString& value)
{
    // Pads the row with empty texts up to the column. With the default two columns, setting column
    // 4 appends three empties.
    while (current.size() <= column)
        current.append(QString());
    current[column] = value;
}

void FakeGrid::commitCurrentRow()
{
    calls.append(QStringLiteral("commit"));
    if (onCommit)
        onCommit();
}

bool FakeGrid::deleteSelectedRows()
{
    calls.append(QStringLiteral("delete"));
    // Without onDelete, nothing counts as deleted.
    return onDelete ? onDelete() : false;
}

QString FakeGrid::pendingCode() const
{
    return pending;
}

bool FakeGrid::acceptPendingCode()
{
    // An empty pending code is accepted without calling the hook.
    if (pending.isEmpty())
        return true;
    const QString typed = pending;
    // Cleared before the hook runs, so the hook sees no pending code and may set a new one.
    pending.clear();
    return onAcceptPending ? onAcceptPending(typed) : true;
}

int FakeGrid::currentBookmark() const
{
    return bookmark;
}

void FakeGrid::setCurrentBookmark(int value)
{
    bookmark = value;
}

} // namespace korvex::test
