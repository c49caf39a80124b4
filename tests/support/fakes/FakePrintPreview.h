#pragma once

#include "ui/PrintPreview.h"

#include <QList>

namespace korvex::test {

// Keeps what each preview was asked to show: the header, the captions and every cell.
class FakePrintPreview final : public PrintPreview {
public:
    struct Shown {
        QString header;
        QStringList columns;
        QList<QStringList> rows;
    };

    void preview(const PrintTable& table) override
    {
        Shown shown{table.header, table.columns, {}};
        for (int row = 1; row <= table.rowCount; ++row)
            shown.rows.append({table.cell(row, 0), table.cell(row, 1)});
        previews.append(shown);
    }

    QList<Shown> previews;
};

} // namespace korvex::test
