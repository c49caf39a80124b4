#pragma once

#include "FilterRowSource.h"
#include "db/core/dbgrid.h"
#include "ui/Grid.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace korvex {

class Button;
class cacheapi;
class Combo;
class FileDialog;
class Form;
class Grid;
class KorvexError;
class PrintPreview;
class ProgressDialog;
class SearchLaunchers;
class TextBox;
class Timer;

// The controls of the main window that its logic drives.
struct FMStartControls {
    Form& form;
    Button& filttyp;
    Combo& lifilter;
    TextBox& filtbez;
    Grid& TDBGrid1;
    Button& BUSuch;
    Button& BULoe;
    Button& BUExport;
    Button& BUDruck;
    Button& BuSpeich;
    Timer& Timer1;
    TextBox& status; // one line under the buttons: what the last save did
};

// The windows the main window opens without modality.
struct FMStartWindows {
    std::function<void()> showSignIn; // FMPass, owned by the main window
    std::function<void()> showAbout;  // frmAbout
};

// The dialogs of "Export" and "Drucken".
struct FMStartOutput {
    FileDialog& CommonDialog1; // the export's save dialog
    ProgressDialog& progress;
    PrintPreview& preview;
};

// The main window: sign-on at start-up, the filter type, the filter list, the shown
// filter's grid (FMStartGrid.cpp), its save (FMStartSave.cpp), and its export and print
// (FMStartOutput.cpp). The Qt window only forwards its events to the handlers below.
class FMStart final {
public:
    FMStart(cacheapi& api, FMStartControls controls, FMStartWindows windows, SearchLaunchers& launchers,
            FMStartOutput output);
    FMStart(const FMStart&) = delete;
    FMStart& operator=(const FMStart&) = delete;

    // Event handlers.
    void Form_Load();
    void Form_Unload();
    void Timer1_Timer();
    void filttyp_Click();
    void lifilter_Click();
    void BUSuch_Click();
    void BUAusstieg_Click();
    void Beenden_Click();
    void mLogin_Click();
    void HilfeUeber_Click();
    // The window's close box, "Ausstieg" and "Beenden": cancel keeps the window open.
    void Form_QueryUnload(bool& cancel);

    // The grid's requests (the grid holds no rows; the filter table does).
    void TDBGrid1_ReadRows(GridRowBuffer& buffer, const QVariant& startBookmark, qint32 offset,
                           qint32& approximatePosition);
    void TDBGrid1_AddRow(GridRowBuffer& buffer, QVariant& newBookmark);
    void TDBGrid1_DeleteRow(const QVariant& bookmark);
    void TDBGrid1_WriteRow(GridRowBuffer& buffer, const QVariant& bookmark);
    void TDBGrid1_BeforeEdit(int column, bool& cancel);
    void TDBGrid1_CheckCode(int column, const QString& oldValue, bool& cancel);
    void TDBGrid1_CodeButton(int column);
    // Numbers pasted into the grid: each is checked like a typed one; the accepted ones
    // become new rows, one message lists the refused ones with their reason.
    void pasteCodes(const QStringList& lines);

    // Saving and deleting.
    void BULoe_Click();
    void BuSpeich_Click();

    // Export and print of every row of the shown filter, in grid order.
    void BUExport_Click();
    void BUDruck_Click();

    // Reads the shown filter's remaining entries from the server (print, export) in steps,
    // calling `progress` after each. False when the server failed (the error box has been
    // shown), `progress` stopped the reading, or another filter was shown while its events
    // ran; the rows read so far stay.
    bool fetchAllRows(const FilterRowSource::Progress& progress = {});
    // Asks "Änderungen speichern?" while the grid holds unsaved changes. True when the
    // caller may go on (saved, or the user gave the changes up).
    bool mayLeaveFilter();

    // Procedures the handlers share.
    void vis(bool visible);
    void filter_typ(const QString& typ);
    void filter_inh(const QString& NR);

    // True while a save runs; the window then takes no input.
    bool isSaving() const { return m_saving; }
    // "A", "K", "L"; empty before the first timer tick.
    const QString& filterType() const { return m_filterType; }
    // The rows of the shown filter, read by the grid.
    dbgrid& table() { return m_table; }

    // "KORVEX Listora" with company, branch and the user's name (field 2 of the display text).
    static QString startCaption(const QString& firma, const QString& filiale, const QString& userDisplay);
    static QString typeCaption(const QString& typ);
    // The text for the filter type: articles ("A" and anything unknown), customers, suppliers.
    static QString forType(const QString& typ, const QString& articles, const QString& customers,
                           const QString& suppliers);

    // Duplicate and not-found messages of the current type.
    QString duplicateMessage() const;
    QString notFoundMessage() const;

private:
    // Runs one risky block; a server error goes to the error box under `operation`.
    bool trapped(const QString& operation, const std::function<void()>& block);
    void inform(const QString& text);
    // Reads server entries into the table until it holds `target` rows or all of them;
    // false when the server failed (then nothing more is read until the next load).
    bool readUpTo(qint32 target);
    // The shown filter's rows for print and export, read to the end on demand.
    TableRowSource allRows();
    void announceRowCount();
    // "" when the server does not know the number.
    QString describe(const QString& code);
    // The description of a number that may become an entry: one the filter does not hold
    // and the server knows. Otherwise the refusal has been shown and nothing is given.
    std::optional<QString> acceptedDescription(const QString& code, const QString& operation);
    QString launchSearch();
    // The save's calls; false when one failed (its error box has been shown).
    bool sendChanges(int& added, int& removed);
    QString savedStatus(int added, int removed) const;

    cacheapi& m_api;
    FMStartControls m_c;
    FMStartWindows m_windows;
    SearchLaunchers& m_launchers;
    FMStartOutput m_out;
    QString m_filterType;
    QString m_shownNumber; // the filter number the grid shows
    dbgrid m_table;
    bool m_readFailed = false; // the server failed while reading: no more reads until the next load
    bool m_saving = false;     // a save runs: the handlers that change something wait for it
};

} // namespace korvex
