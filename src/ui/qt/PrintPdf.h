#pragma once

#include "PdfTableWriter.h"
#include "ui/PrintPreview.h"

namespace korvex {

class PrintPages;

// Saves a print as a PDF file. Our writer does it, unless a text holds a character that
// the standard fonts cannot show (Cyrillic, Chinese, an emoji): then Qt's PDF engine lays
// the pages out (TablePainter) with fonts of the system that have it, which is slower but
// loses nothing. Either way a cancelled or failed save leaves no file behind.
class PrintPdf final {
public:
    static PdfTableWriter::Outcome save(const PrintTable& table, const PrintPages& pages, const QString& path,
                                        const PdfTableWriter::Progress& progress = {});
};

} // namespace korvex
