#pragma once

#include <QString>

class QDateTime;
class QLocale;

namespace korvex {

class Button;
class FilterRowSource;
class PrintPreview;
class ProgressDialog;
class cacheapi;

// The controls and dialogs printing uses.
struct FilterPrintPorts {
    PrintPreview& preview;
    ProgressDialog& progress;
    Button& BUDruck;
};

// "Drucken": every row of the shown filter ("Code", "Bezeichnung") under a page header
// that names the filter, shown in a print preview from which the user prints or saves a
// PDF. Rows the server has not sent yet are read first.
class FilterPrint final {
public:
    FilterPrint(cacheapi& api, FilterPrintPorts ports);
    FilterPrint(const FilterPrint&) = delete;
    FilterPrint& operator=(const FilterPrint&) = delete;

    // The "Drucken" click. typeCaption: "Artikelfilter", ...; description: the filter's.
    void BUDruck_Click(FilterRowSource& rows, const QString& typeCaption, const QString& description);

    // "KORVEX", 3 blanks, the type caption, 6 blanks, the description, 17 blanks,
    // "Datum: ", the date and the time in the locale's short date and long time formats
    // (without the time zone).
    static QString pageHeader(const QString& typeCaption, const QString& description, const QDateTime& now,
                              const QLocale& locale);

private:
    cacheapi& m_api;
    FilterPrintPorts m_ports;
};

} // namespace korvex
