#pragma once

// The about box "Info zu KORVEX Listora" as a Qt window, shown without modality:
//
//     korvex::frmAboutWindow about(api, u"KORVEX Listora"_s, &mainWindow);
//     about.showModeless();   // from the main window's "Hilfe über ..."
//
// "OK" (also Enter and Escape) closes it; "&Systeminfo..." starts the system's information
// program (see frmAbout::StartSysInfo). Controls carry their names as objectName
// ("lblTitle", "cmdOK", "cmdSysInfo", "ctHyperLink1", ...). The links open in the
// desktop's mail program and web browser and can be reached with Tab. Every event
// reaches the logic through the window's EventGuard.

#include "about/frmAbout.h"
#include "db/session/EventGuard.h"

#include <QDialog>
#include <memory>

namespace korvex {

class QtForm;
class QtSystemPrograms;
class cacheapi;

class frmAboutWindow final : public QDialog {
    Q_OBJECT
public:
    // The maker's contact, mail address and web address shown in the two links.
    static constexpr char16_t ContactName[] = u"Listora-Team, Jana Keller";
    static constexpr char16_t ContactMail[] = u"listora-team@korvex.example";
    static constexpr char16_t WebAddress[] = u"https://listora.korvex.example/";

    frmAboutWindow(cacheapi& api, const QString& title, QWidget* parent = nullptr);
    ~frmAboutWindow() override;

    frmAbout& logic() { return *m_logic; }
    // Loads the box and shows it without modality, in front of the other windows.
    void showModeless();

private:
    void buildWidgets(const QString& title);

    EventGuard m_guard;
    std::unique_ptr<QtForm> m_form;
    std::unique_ptr<QtSystemPrograms> m_programs;
    std::unique_ptr<frmAbout> m_logic;
};

} // namespace korvex
