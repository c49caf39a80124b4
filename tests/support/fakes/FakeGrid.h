#pragma once

#include "ui/Grid.h"

#include <QStringList>

#include <functional>

namespace korvex::test {

// A grid that records what the logic asked of it, in order, and holds one current row.
// commitCurrentRow and deleteSelectedRows run onCommit / onDelete when set (a test lets
// them raise the window's AddRow or DeleteRow as the real grid does); an open cell's
// number (`pending`) is accepted through onAcceptPending.
class FakeGrid final : public Grid {
public:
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

    bool enabled = false;
    bool focusFails = false; // setFocus answers false, as when the window is not shown
    QStringList calls;       // "rebind", "refresh", "setFocus", "commit", "delete"
    QStringList current{QString(), QString()}; // the current row's columns
    double approxCount = -1;
    qint32 knownRows = -1;
    std::function<void()> onCommit;
    std::function<bool()> onDelete;
    QString pending;  // a number typed into the open "Code" cell
    std::function<bool(const QString&)> onAcceptPending; // accepts it as the grid would
    int bookmark = 0; // the current row; 0 is the new-row line
};

} // namespace korvex::test
