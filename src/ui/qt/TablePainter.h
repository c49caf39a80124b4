#pragma once

#include "ui/PrintPreview.h"

#include <functional>

class QPrinter;

namespace korvex {

// Lays a PrintTable out on the printer's pages: on every page the header line, the
// column captions and as many rows as fit; no footer. Text too wide for its column is
// cut with "...". `progress(page, pages)` runs before each page; false stops the print
// (the printer is aborted; a PDF begun is removed) and makes paint() return false.
class TablePainter final {
public:
    using Progress = std::function<bool(int page, int pages)>;

    // The page every print is laid out on: A4 with 15 mm margins, one copy.
    static void setUpPage(QPrinter& printer);
    static bool paint(QPrinter& printer, const PrintTable& table, const Progress& progress = {});
    // Rows on one page of this printer.
    static int rowsPerPage(QPrinter& printer);
};

} // namespace korvex
