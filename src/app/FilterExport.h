#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

class Button;
class FileDialog;
class FilterRowSource;
class ProgressDialog;
class cacheapi;
struct SaveFileRequest;

// The controls and dialogs the export uses.
struct FilterExportPorts {
    FileDialog& dialog;
    ProgressDialog& progress;
    Button& BUExport;
    // What the error box names when reading the rows failed.
    QString readOperation = QStringLiteral("FMStart.BUExport_Click Filter lesen");
};

// "Export": writes the rows of the shown filter to a file chosen in a save dialog, one
// line "Code;Bezeichnung" per row in grid order, without quoting. Rows the server has not
// sent yet are read first. A cell that a spreadsheet program would run as a formula (one
// that begins with "=", "+", "-", "@", a tab or a CR) is written with an apostrophe
// before it, as the common guidance against CSV injection says: the program then shows
// the text instead of running it.
//
// The file is UTF-8 with a byte order mark and CR LF line ends: spreadsheet programs
// (LibreOffice Calc, Excel) then open it with umlauts intact and ";" as the separator.
// It is written through a temporary file that replaces the chosen one only when complete,
// so a failed or cancelled export never leaves a partial file and keeps an old file as it
// was; a failure is reported with the file's name and the reason. An existing target
// that is no plain file (a device, a FIFO) is refused before anything is read.
class FilterExport final {
public:
    // The settings store's place for the folder of the last export: the program's own
    // application (not a login profile), section "Export", key "Ordner".
    static constexpr char16_t SettingsApplication[] = u"KORVEX Listora";
    static constexpr char16_t FolderSection[] = u"Export";
    static constexpr char16_t FolderKey[] = u"Ordner";

    FilterExport(cacheapi& api, FilterExportPorts ports);
    FilterExport(const FilterExport&) = delete;
    FilterExport& operator=(const FilterExport&) = delete;

    // The "Export" click.
    void BUExport_Click(FilterRowSource& rows);

    // The save dialog's settings, starting in `directory`.
    static SaveFileRequest dialogRequest(const QString& directory);
    // Appends one row's line to `lines`: its values separated by ";", then CR LF (the file
    // holds them in UTF-8), each made safe for spreadsheet programs.
    static void appendLine(QString& lines, const QStringList& fields);
    // The cell as written: an apostrophe before one that would start a formula.
    static QString forSpreadsheets(const QString& cell);
    // The bytes at the start of the file: the UTF-8 byte order mark.
    static QByteArray fileStart();

private:
    QString startFolder() const;
    // Reads the missing rows and writes the file. The reason of a failed write; empty
    // when the file was written or the user cancelled.
    QString exportTo(const QString& fileName, FilterRowSource& rows);

    cacheapi& m_api;
    FilterExportPorts m_ports;
};

} // namespace korvex
