#pragma once

#include "FMFilter.h"
#include "FilterEntryReader.h"
#include "FilterRowSource.h"
#include "FilterService.h"
#include "FilterUndo.h"
#include "db/core/dbgrid.h"
#include "ui/Grid.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

#include <functional>
#include <optional>

namespace korvex {

class Button;
class cacheapi;
class Combo;
class DbObject;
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

// The filter whose history the history window shows, and the entry number it starts
// with ("" for every entry).
struct HistoryRequest {
    QString typ;
    QString filter;
    QString description;
    QString number;
};

// The windows the main window opens.
struct FMStartWindows {
    std::function<void()> showSignIn; // FMPass, owned by the main window, without modality
    std::function<void()> showAbout;  // frmAbout, without modality
    // The filter dialog (new, rename, copy), modal: the filter as the server now has it, or
    // nothing when the user cancelled.
    std::function<std::optional<FilterData>(const FilterDialogRequest&)> editFilter;
    // The history window of a filter, modal.
    std::function<void(const HistoryRequest&)> showHistory;
};

// The menu items whose state follows the window's: what can be taken back or made again,
// and what needs a shown filter.
struct FMStartMenus {
    Button& mRueckgaengig; // "&Rückgängig: <step>"
    Button& mWiederholen;  // "&Wiederholen: <step>"
    Button& mImportieren;
    Button& mUmbenennen;
    Button& mKopieren;
    Button& mFilterLoeschen;
    Button& mVerlauf;
};

// The dialogs of "Export", "Drucken" and "Importieren".
struct FMStartOutput {
    FileDialog& CommonDialog1; // the export's save dialog and the import's open dialog
    ProgressDialog& progress;
    PrintPreview& preview;
};

// The main window: sign-on at start-up, the filter type, the filter list, the shown
// filter's grid (FMStartGrid.cpp), taking changes back, pasting and importing
// (FMStartEdit.cpp), its save (FMStartSave.cpp), its export and print (FMStartOutput.cpp),
// and the filter menu (FMStartFilters.cpp). The Qt window only forwards its events to the
// handlers below.
class FMStart final {
public:
    FMStart(cacheapi& api, FMStartControls controls, FMStartWindows windows, SearchLaunchers& launchers,
            FMStartOutput output, FMStartMenus menus);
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
    // F5: the shown filter read afresh (asking first about unsaved changes).
    void mNeuLaden_Click();
    // Ctrl+S and Ctrl+P.
    void mSpeichern_Click();
    void mDrucken_Click();

    // Taking changes back and making them again, and the import of numbers from a file.
    void mRueckgaengig_Click();
    void mWiederholen_Click();
    void mImportieren_Click();
    // The filter menu: a new filter, a new description, a copy, the deletion, the history.
    void mNeu_Click();
    void mUmbenennen_Click();
    void mKopieren_Click();
    void mFilterLoeschen_Click();
    void mVerlauf_Click();
    // Ctrl+H on a grid row: the history of that row's entry.
    void TDBGrid1_History();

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
    // become new rows (one step to take back), one message lists the refused ones with
    // their reason.
    void pasteCodes(const QStringList& lines);
    // The same for the lines of a text or CSV file: the first column of each, or the
    // program's own export ("Code;Bezeichnung"); a first line that holds no number is a
    // header and skipped.
    void importLines(const QStringList& lines);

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
    // Asks "Änderungen speichern?" while the grid holds unsaved changes (a number still
    // open in "Code" counts). True when the caller may go on (saved, or the user gave the
    // changes up).
    bool mayLeaveFilter();
    bool hasUnsavedChanges() const;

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
    // A number as the filter keeps it: leading zeros dropped ("0815" is 815), digits only.
    static QString entryNumber(const QString& typed);
    // What the filter was at when it was shown (or last saved); none from an older server.
    const std::optional<FilterStand>& stand() const { return m_stand; }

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
    // What became of the hand-over of an article filter to the tills.
    enum class Tills { NotAsked, Published, NotPublished, Failed };
    Tills handOverToTills(DbObject& filter);
    // Runs call; while korvexd answers that an import writes, says "Warte auf Import …"
    // and asks again: the save waits for the import instead of failing.
    void waitingForImport(const std::function<void()>& call);
    // The save's calls one by one, for a server without the save in one step; false when
    // one failed (its error box has been shown).
    bool sendChanges(int& added, int& removed, Tills& tills);
    enum class SaveOutcome { Saved, Failed, Cancelled, ShowTheirs };
    // The save in one step against the change count, asking before a colleague's save is
    // overwritten; nullopt from a server without it.
    std::optional<SaveOutcome> saveAtOnce(int& added, int& removed, Tills& tills);
    QString savedStatus(int added, int removed, Tills tills) const;
    bool isListed(const QString& number) const;
    // After a save, a reload or an undo: the grid shows the table again, "Speichern" and
    // the menus follow.
    void tableChanged();
    void updateMenus();
    // Which of the numbers the filter holds on the server where the grid has not read that
    // far (none when it has read the whole filter), leaving out those the user removed.
    QSet<QString> heldOnServer(const QStringList& numbers);
    // Checks and adds numbers as new rows, one step of `kind`; the shared work of paste and
    // import.
    void addNumbers(const QStringList& codes, FilterUndo::Kind kind, const QString& operation);
    // The entries the server holds for the shown filter, reading the rest of it first;
    // nullopt when that failed or was cancelled.
    std::optional<int> serverEntryCount();
    // Shows filter `number` of type `typ` afresh: the type, the list, the combo and the grid.
    void showFilter(const QString& typ, const QString& number);
    // The grid's row numbers of the current row before a save, and after: back at it.
    void returnToRow(int bookmark, const QString& code);
    std::optional<FilterData> editFilter(FilterDialogMode mode);

    cacheapi& m_api;
    FMStartControls m_c;
    FMStartWindows m_windows;
    SearchLaunchers& m_launchers;
    FMStartOutput m_out;
    FMStartMenus m_menus;
    FilterService m_service;
    FilterUndo m_undo;
    std::optional<FilterStand> m_stand; // of the shown filter, when the server keeps counts
    bool m_serverKeepsCounts = true;    // false once an older server did not know "Stand"
    QString m_filterType;
    QString m_shownNumber; // the filter number the grid shows
    dbgrid m_table;
    FilterEntryReader m_entries; // the shown filter's entries from the server, in blocks
    bool m_readFailed = false; // the server failed while reading: no more reads until the next load
    bool m_saving = false;     // a save runs: the handlers that change something wait for it
    bool m_tillsLack = false;  // the shown filter's last save did not reach the tills: saving again hands it over
};

} // namespace korvex
