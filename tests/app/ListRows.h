#pragma once

#include "ui/Grid.h"
#include "ui/qt/QtGridModel.h"

#include <QList>
#include <QStringList>

#include <functional>

namespace korvex::test {

// A window's side of the grid over a list of numbers "on the server": reads on demand,
// announces 1.2 times the rows known until the end is reached, and takes new rows;
// a number ending in 9 is refused as the window refuses a duplicate.
class ListRows final : public GridRows {
public:
    explicit ListRows(int entries)
    {
        for (int i = 0; i < entries; ++i)
            server.append(QString::number(100000 + i));
    }

    void ReadRows(GridRowBuffer& buffer, const QVariant& start, qint32 offset, qint32& position) override
    {
        const qint64 first = (start.isNull() ? 0 : start.toLongLong()) + offset;
        while (!all && rows.size() < first + buffer.requested - 1) {
            ++serverReads;
            if (next == server.size()) {
                all = true;
                break;
            }
            rows.append({server.at(next++), QStringLiteral("Bez")});
            unsaved.append(false);
        }
        buffer.rowCount = 0;
        for (int i = 0; i < buffer.requested; ++i) {
            const qint64 target = first + i;
            if (target < 1 || target > rows.size())
                continue;
            buffer.bookmarks[buffer.rowCount] = int(target);
            buffer.values[buffer.rowCount] = rows.at(target - 1);
            buffer.unsaved[buffer.rowCount] = unsaved.at(target - 1);
            ++buffer.rowCount;
        }
        position = qint32(first);
        announce();
    }
    void AddRow(GridRowBuffer& buffer, QVariant& bookmark) override
    {
        rows.append(buffer.values[0]);
        unsaved.append(true);
        bookmark = int(rows.size());
        announce();
    }
    void DeleteRow(const QVariant& bookmark) override
    {
        rows.removeAt(bookmark.toInt() - 1);
        unsaved.removeAt(bookmark.toInt() - 1);
        deleted.append(bookmark.toInt());
        announce();
    }
    void WriteRow(GridRowBuffer& buffer, const QVariant& bookmark) override
    {
        rows[bookmark.toInt() - 1] = buffer.values[0];
    }
    void BeforeEdit(int column, bool& cancel) override { cancel = column > 0; }
    // Reads the current row as the window does: through the grid when one is set.
    void CheckCode(int, const QString&, bool& cancel) override
    {
        const QString code = grid ? grid->columnValue(0) : model->value(model->currentRow(), 0);
        checked.append(code);
        cancel = code.endsWith(u'9');
        if (cancel && whileRefusing)
            whileRefusing(); // where the window shows its message box
        if (cancel)
            return;
        if (grid)
            grid->setColumnValue(1, QStringLiteral("Geprüft"));
        else
            model->setValue(model->currentRow(), 1, QStringLiteral("Geprüft"));
    }
    void CodeButton(int) override {}

    // The window shows the filter anew: nothing read yet.
    void reload()
    {
        rows.clear();
        unsaved.clear();
        next = 0;
        all = false;
        serverReads = 0;
    }

    void announce() { model->setApproxCount(all ? double(rows.size()) : rows.size() * 1.2, qint32(rows.size())); }

    QtGridModel* model = nullptr;
    Grid* grid = nullptr; // the grid over the model, when the test has one
    QStringList checked;  // the numbers CheckCode saw, in order
    std::function<void()> whileRefusing;
    QStringList server;
    qsizetype next = 0;
    bool all = false;
    QList<QStringList> rows;
    QList<bool> unsaved;
    QList<int> deleted;
    int serverReads = 0;
};

} // namespace korvex::test
