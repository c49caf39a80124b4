#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

namespace korvex {

class Form;
class SystemPrograms;
class cacheapi;

// The about box: the program's title and makers, and a button that starts the system's
// information program. Shown without modality from the main window's help menu.
class frmAbout final {
    Q_DECLARE_TR_FUNCTIONS(frmAbout)

public:
    // Settings of the program as a whole (not of a login profile) live in their own
    // application of the settings store: "KORVEX Listora".
    static constexpr char16_t SettingsApplication[] = u"KORVEX Listora";
    // Where a system-information program can be named: section "Systeminfo", key "PATH".
    static constexpr char16_t SysInfoSection[] = u"Systeminfo";
    static constexpr char16_t SysInfoKey[] = u"PATH";

    // One known system-information program; `desktop` is the desktop it belongs to.
    struct SysInfoProgram {
        QString desktop;
        QString program;
        QStringList arguments;
    };
    static QList<SysInfoProgram> knownSysInfoPrograms();

    frmAbout(cacheapi& api, Form& form, SystemPrograms& programs, QString title);
    frmAbout(const frmAbout&) = delete;
    frmAbout& operator=(const frmAbout&) = delete;

    // Event handlers.
    void Form_Load();
    void cmdOK_Click();
    void cmdSysInfo_Click();

    // Starts the program named in the settings, else the first system-information program
    // found (the desktop's own first), else says that there is none.
    void StartSysInfo();
    // Reads one text value of the settings store (application, section, key). False, with
    // an empty KeyVal, when the value is missing or empty.
    bool GetKeyValue(const QString& KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal);

    // "Info zu " and the program's title.
    QString caption() const;
    const QString& title() const { return m_title; }

private:
    bool startFoundProgram();

    cacheapi& m_api;
    Form& m_form;
    SystemPrograms& m_programs;
    QString m_title;
};

} // namespace korvex
