#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace korvex {

// A table to print: a header line on every page, the column captions below it on every
// page, then the rows (counted from 1). No footer.
struct PrintTable {
    QString header;
    QStringList columns;
    int rowCount = 0;
    std::function<QString(int row, int column)> cell;
};

// The print preview: shows the pages, from which the user prints on a printer or saves
// them as a PDF file. Returns when the preview is closed.
class PrintPreview {
public:
    virtual ~PrintPreview() = default;
    virtual void preview(const PrintTable& table) = 0;
};

} // namespace korvex
