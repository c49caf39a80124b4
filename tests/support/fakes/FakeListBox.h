#pragma once

#include "ui/ListBox.h"

#include <QSet>
#include <QStringList>

namespace korvex::test {

// A list with its rows and selected row numbers in public fields.
class FakeListBox final : public ListBox {
public:
    void clear() override
    {
        rows.clear();
        selected.clear();
        ++clearCount;
    }
    void addRow(const QString& text) override { rows.append(text); }
    int rowCount() const override { return int(rows.size()); }
    bool isRowSelected(int row) const override { return selected.contains(row); }
    QString rowText(int row) const override { return rows.value(row); }

    QStringList rows;
    QSet<int> selected;
    int clearCount = 0;
};

} // namespace korvex::test
