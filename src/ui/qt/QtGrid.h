#pragma once

#include "ui/Grid.h"

#include <QObject>
#include <QPointer>
#include <QTableView>

namespace korvex {

class QtGridModel;

// A QTableView over a QtGridModel as the grid of the logic. "Code" (column 0) is edited
// in a box that takes up to six digits and has a cell button ("…", or F4) that raises
// CodeButton. Enter accepts the row and opens "Code" of the new-row line, so a barcode
// scanner that types digits and Enter fills a filter; Delete and Ctrl+V are handed to
// the window (deleteRequested, pasteRequested) like its buttons. Ctrl+End reads the
// rest of the list (with the window's progress) and then goes to the new-row line.
class QtGrid final : public QObject, public Grid {
    Q_OBJECT

public:
    QtGrid(QTableView* view, QtGridModel* model);

    void setHandlers(GridRows* rows);

    bool isEnabled() const override;
    void setEnabled(bool enabled) override;
    void rebind() override;
    void refresh() override;
    bool setFocus() override;
    void setApproxCount(double rows, qint32 knownRows) override;
    QString columnValue(int column) const override;
    void setColumnValue(int column, const QString& value) override;
    void commitCurrentRow() override;
    bool deleteSelectedRows() override;
    QString pendingCode() const override;
    bool acceptPendingCode() override;
    int currentBookmark() const override;
    void setCurrentBookmark(int bookmark) override;

    // Raises CodeButton for the current cell's column (the cell button and F4).
    void pressCodeButton();

signals:
    void deleteRequested();
    void pasteRequested(const QStringList& lines);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int currentRow() const;
    // The open "Code" editor of the current cell, if any.
    QWidget* openEditor() const;
    void editNewRowLine();
    void goToEnd();
    void showNewRowLine();

    QPointer<QTableView> m_view;
    QtGridModel* m_model;
    GridRows* m_rows = nullptr;
    bool m_goingToEnd = false; // Ctrl+End waits for the reading to end
};

} // namespace korvex
