#pragma once

#include "ui/VirtualList.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include <QTableView>

namespace korvex {

class VirtualListModel;

// VirtualList over a QTableView. The view's model asks the row request handler for
// each row it paints (rows from 1) and keeps the row until the row count changes or
// the list is redrawn; then the view asks again for the rows it shows. A row count set
// while a row request runs (the handler fetching the next page) takes effect once the
// view has finished painting, so the model never changes under the painting view.
// A double click anywhere in the list, and Enter on the list, report doubleClicked.
class QtVirtualList final : public QObject, public VirtualList {
    Q_OBJECT
public:
    using RowRequest = std::function<void(int row, VirtualListRow& out)>;

    explicit QtVirtualList(QTableView* view);
    ~QtVirtualList() override;

    void setRowRequest(RowRequest request);

    void setColumn(int column, const QString& header, int width) override;
    int widthTwips() const override;
    void setRowCount(int count) override;
    int rowCount() const override;
    void redraw() override;
    int selectedRow() const override;
    void setSelectedRow(int row) override;
    bool setFocus() override;

    QTableView* view() const { return m_view; }
    // Screen pixels for pixels at 96 dpi: the screen's logical DPI over 96, unless the
    // window set its own (a window that grows with its font).
    double scale() const;
    void setScale(double scale);

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class VirtualListModel;
    const VirtualListRow& row(int row) const;
    void applyPending();
    void queueApply();

    QPointer<QTableView> m_view;
    VirtualListModel* m_model;
    RowRequest m_request;
    QStringList m_headers;
    double m_scale = 0; // 0: from the screen
    int m_count = 0;                // the count as the logic set it
    int m_pendingSelection = -1;    // set while a request ran; -1 none
    bool m_pendingRedraw = false;
    bool m_applyQueued = false;
    mutable bool m_inRequest = false;
    mutable QHash<int, VirtualListRow> m_rows;
};

} // namespace korvex
