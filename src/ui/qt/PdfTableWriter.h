#pragma once

#include <QString>
#include <functional>

namespace korvex {

class PrintPages;

// Writes the pages of a print as a PDF 1.4 file of our own making: the standard fonts
// Helvetica and Helvetica-Bold in WinAnsiEncoding (nothing embedded), one text run per
// cell. A filter of a hundred thousand rows is written in about the time it takes to read
// it, where Qt's PDF engine positions every glyph and subsets its fonts.
// The file is written through QSaveFile: until the last byte is written it is not there,
// and a cancelled or failed write leaves any earlier file of that name as it was.
class PdfTableWriter final {
public:
    // Runs before each page; false stops the writing.
    using Progress = std::function<bool(int page, int pages)>;

    enum class Result {
        Written,
        Cancelled,
        Failed,         // `error` says why, in words for the user
        OutsideWinAnsi, // a text holds a character the standard fonts cannot show
    };
    struct Outcome {
        Result result = Result::Written;
        QString error;
    };

    static Outcome write(const PrintPages& pages, const QString& path, const Progress& progress = {});
    // The error text for a PDF file that could not be written.
    static QString writeError(const QString& path, const QString& reason);
};

} // namespace korvex
