#pragma once

#include "ui/ListBox.h"

#include <QObject>
#include <QPoint>

class QTreeWidget;

namespace korvex {

// ListBox over a two-column QTreeWidget: a row text "a;b" shows a in the first column
// and b in the second. Mouse presses are reported with the button number (1 left,
// 2 right, 4 middle); only the left button selects and clicks, so a right click never
// changes the row the user picked. Moving to another row with the keys clicks as well;
// the context-menu key and Shift+F10 report menuKey with the place of the current row.
class QtListBox final : public QObject, public ListBox {
    Q_OBJECT
public:
    explicit QtListBox(QTreeWidget* list);

    void clear() override;
    void addRow(const QString& text) override;
    int rowCount() const override;
    bool isRowSelected(int row) const override;
    QString rowText(int row) const override;

signals:
    void mouseDown(int button);
    void clicked();
    // The context menu asked for from the keyboard; `at` in global coordinates.
    void menuKey(QPoint at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void emitMenuKey();

    QTreeWidget* m_list; // owns this adapter
    QObject* m_viewport;
};

} // namespace korvex
