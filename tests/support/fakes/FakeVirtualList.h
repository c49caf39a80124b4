#pragma once

#include "ui/VirtualList.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace korvex::test {

// A virtual list that keeps what the logic set: the columns, every row count set in
// order, redraws, and the selection (which tests set as a user's click would).
// Rows are asked for by calling the window's row request handler directly.
class FakeVirtualList final : public VirtualList {
public:
    struct Column {
        QString header;
        int width = 0;
    };

    void setColumn(int column, const QString& header, int width) override
    {
        if (column > columns.size())
            columns.resize(column);
        columns[column - 1] = {header, width};
    }
    int widthTwips() const override { return twips; }
    void setRowCount(int count) override
    {
        rows = count;
        rowCounts.append(count);
        if (onRowCount)
            onRowCount(count);
    }
    int rowCount() const override { return rows; }
    void redraw() override { ++redrawCount; }
    int selectedRow() const override { return selected; }
    void setSelectedRow(int row) override
    {
        selected = row;
        selections.append(row);
    }
    bool setFocus() override
    {
        ++focusCount;
        return focusable;
    }

    QStringList headers() const
    {
        QStringList result;
        for (const Column& column : columns)
            result.append(column.header);
        return result;
    }
    QList<int> widths() const
    {
        QList<int> result;
        for (const Column& column : columns)
            result.append(column.width);
        return result;
    }

    QList<Column> columns;
    int twips = 7455;
    int rows = 0;
    QList<int> rowCounts;
    int redrawCount = 0;
    int selected = 0;
    QList<int> selections;
    int focusCount = 0;
    bool focusable = true;
    std::function<void(int)> onRowCount;
};

} // namespace korvex::test
