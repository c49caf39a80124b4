#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace korvex {

// Rows handed between the grid and its window: the grid asks for `requested` rows of
// `columnCount` columns; the window fills `rowCount` of them, each with its bookmark
// (the row's number in the window's table) and its column values. `unsaved` marks rows
// the server does not hold yet (added since the last load); only those may be edited.
struct GridRowBuffer {
    int requested = 0;
    int columnCount = 0;
    int rowCount = 0;
    QVector<QVariant> bookmarks;
    QVector<QStringList> values;
    QVector<bool> unsaved;

    static GridRowBuffer ofSize(int requested, int columnCount)
    {
        GridRowBuffer buffer;
        buffer.requested = requested;
        buffer.columnCount = columnCount;
        buffer.bookmarks.resize(requested);
        buffer.values.fill(QStringList(columnCount), requested);
        buffer.unsaved.fill(false, requested);
        return buffer;
    }
    // One row with the given values, as the grid hands over a new or edited row.
    static GridRowBuffer ofRow(const QStringList& row)
    {
        GridRowBuffer buffer = ofSize(1, int(row.size()));
        buffer.rowCount = 1;
        buffer.values[0] = row;
        return buffer;
    }
};

// The window's side of an unbound grid: the grid holds no rows of its own and raises
// these requests. Bookmarks are row numbers in the window's table (1 for the first).
class GridRows {
public:
    virtual ~GridRows() = default;
    // Rows from start bookmark + offset on (start null: from offset); sets the buffer's
    // rowCount to the rows it filled and the approximate position of the first one.
    virtual void ReadRows(GridRowBuffer& buffer, const QVariant& startBookmark, qint32 offset,
                          qint32& approximatePosition) = 0;
    virtual void AddRow(GridRowBuffer& buffer, QVariant& newBookmark) = 0;
    virtual void DeleteRow(const QVariant& bookmark) = 0;
    virtual void WriteRow(GridRowBuffer& buffer, const QVariant& bookmark) = 0;
    virtual void BeforeEdit(int column, bool& cancel) = 0;
    // A cell edit of the current row is about to be accepted; cancel refuses it.
    virtual void CheckCode(int column, const QString& oldValue, bool& cancel) = 0;
    virtual void CodeButton(int column) = 0;
};

// The data grid as the main window's logic drives it. The grid holds no rows of its
// own: it asks its window for them (rebind discards what it has read).
class Grid {
public:
    virtual ~Grid() = default;
    virtual bool isEnabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
    // Discards the rows read so far and reads them again from the window.
    virtual void rebind() = 0;
    virtual void refresh() = 0;
    // False when the grid cannot take the focus (window not shown, grid disabled).
    [[nodiscard]] virtual bool setFocus() = 0;

    // The rows the grid shows: an estimate while the end of the list is unknown, else
    // the known rows. knownRows are those the window serves without asking the server.
    virtual void setApproxCount(double rows, qint32 knownRows) = 0;
    // The current row (the new-row line when the cursor is there).
    virtual QString columnValue(int column) const = 0;
    virtual void setColumnValue(int column, const QString& value) = 0;
    // Hands the current row to the window (AddRow for the new-row line, else WriteRow).
    virtual void commitCurrentRow() = 0;
    // Deletes the selected rows (at least the current one) through DeleteRow; false
    // when there was no row to delete.
    virtual bool deleteSelectedRows() = 0;
    // A number typed into an open "Code" cell and not accepted yet; "" when there is none.
    virtual QString pendingCode() const = 0;
    // Accepts that number as Enter does (CheckCode, then the row); false when it was refused.
    // True when nothing was pending.
    virtual bool acceptPendingCode() = 0;
    // The current row's bookmark; 0 on the new-row line.
    virtual int currentBookmark() const = 0;
    // Puts the cursor on the row with this bookmark (0: the new-row line) and shows it.
    virtual void setCurrentBookmark(int bookmark) = 0;
};

} // namespace korvex
