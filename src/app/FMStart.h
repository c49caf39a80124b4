#pragma once

#include "db/core/dbgrid.h"

#include <QString>

#include <functional>

namespace korvex {

class Button;
class cacheapi;
class Combo;
class Form;
class Grid;
class KorvexError;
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
};

// The windows the main window opens without modality.
struct FMStartWindows {
    std::function<void()> showSignIn; // FMPass, owned by the main window
    std::function<void()> showAbout;  // frmAbout
};

// The main window: sign-on at start-up, the filter type, the filter list and the
// shown filter. The Qt window only forwards its events to the handlers below.
class FMStart final {
public:
    FMStart(cacheapi& api, FMStartControls controls, FMStartWindows windows);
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

    // Procedures the handlers share.
    void vis(bool visible);
    void filter_typ(const QString& typ);
    void filter_inh(const QString& NR);

    // "A", "K", "L"; empty before the first timer tick.
    const QString& filterType() const { return m_filterType; }
    // The rows of the shown filter, read by the grid.
    dbgrid& table() { return m_table; }

    // "KORVEX Listora" with company, branch and the user's name (field 2 of the display text).
    static QString startCaption(const QString& firma, const QString& filiale, const QString& userDisplay);
    static QString typeCaption(const QString& typ);

private:
    // Runs one risky block; a server error goes to the error box under `operation`.
    bool trapped(const QString& operation, const std::function<void()>& block);

    cacheapi& m_api;
    FMStartControls m_c;
    FMStartWindows m_windows;
    QString m_filterType;
    dbgrid m_table;
};

} // namespace korvex
