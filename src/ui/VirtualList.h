#pragma once

#include <QMap>
#include <QString>

namespace korvex {

// One row of a virtual list as its row request fills it. Columns count from 1;
// colours are 0x00BBGGRR.
struct VirtualListRow {
    QMap<int, QString> texts;
    QMap<int, quint32> backColors;

    void setText(int column, const QString& text) { texts.insert(column, text); }
    void setBackColor(int column, quint32 color) { backColors.insert(column, color); }
};

// A list that holds no rows of its own: it asks its window for each row it shows
// (the window's row request handler, rows from 1). Setting the row count makes it ask
// again for the rows it shows.
class VirtualList {
public:
    virtual ~VirtualList() = default;
    // Column from 1; width in pixels at 96 dpi (the list scales it to the screen).
    virtual void setColumn(int column, const QString& header, int width) = 0;
    // The list's width in twips at 96 dpi (15 twips a pixel).
    virtual int widthTwips() const = 0;
    virtual void setRowCount(int count) = 0;
    virtual int rowCount() const = 0;
    virtual void redraw() = 0;
    // 0 when no row is selected.
    virtual int selectedRow() const = 0;
    virtual void setSelectedRow(int row) = 0;
    // False when the list cannot take the focus (window not shown).
    virtual bool setFocus() = 0;
};

} // namespace korvex
