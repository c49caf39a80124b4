/*
 * Logic of the about box, kept apart from the widgets: it reaches the window through Form, starts
 * programs through SystemPrograms, and gets the settings store, trace log and message box from
 * cacheapi. Form_Load sets the caption and cmdOK_Click unloads the form. cmdSysInfo_Click runs
 * StartSysInfo, which starts a program path named in the settings store if there is one, and
 * otherwise searches the known system-information programs. Form_Load, cmdOK_Click and
 * StartSysInfo each write to the trace log.
 */
#include "frmAbout.h"

#include "db/core/SettingsStore.h"
#include "db/core/TraceLog.h"
#include "db/session/cacheapi.h"
#include "ui/Form.h"
#include "ui/MessageBox.h"
#include "ui/SystemPrograms.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

// The list order is also the search order among programs of other desktops. Entries with an empty
// desktop never count as a desktop's own, so hardinfo2 is always tried before hardinfo.
QList<frmAbout::SysInfoProgram> frmAbout::knownSysInfoPrograms()
{
    return {
        {u"KDE"_s, u"kinfocenter"_s, {}},  {u"GNOME"_s, u"gnome-control-center"_s, {u"info-overview"_s}},
        {u"XFCE"_s, u"xfce4-about"_s, {}}, {QString(), u"hardinfo2"_s, {}},
        {QString(), u"hardinfo"_s, {}},
    };
}

frmAbout::frmAbout(cacheapi& api, Form& form, SystemPrograms& programs, QString title)
    : m_api(api)
    , m_form(form)
    , m_programs(programs)
    , m_title(std::move(title))
{
}

QString frmAbout::caption() const
{
    // With the title "KORVEX Listora" the caption is "Info zu KORVEX Listora".
    return tr("Info zu %1").arg(m_title);
}

void frmAbout::Form_Load()
{
    m_api.trace().write(u"frmAbout.Form_Load"_s, u"Start/Ende"_s);
    m_form.setCaption(caption());
}

void frmAbout::cmdOK_Click()
{
    m_api.trace().write(u"frmAbout.cmdOK_Click"_s, u"Start/Ende"_s);
    m_form.unload();
}

void frmAbout::cmdSysInfo_Click()
{
    StartSysInfo();
}

bool frmAbout::GetKeyValue(const QString& KeyRoot, const QString& KeyName, const QString& SubKeyRef, QString& KeyVal)
{
    // Trimming makes a value of blanks count as missing, so the search for known programs runs
    // instead.
    KeyVal = m_api.settings().value(KeyRoot, KeyName, SubKeyRef).trimmed();
    return !KeyVal.isEmpty();
}

bool frmAbout::startFoundProgram()
{
    // The desktop's own program first, then any other one that is installed.
    const QStringList desktops = m_programs.desktop().split(u':', Qt::SkipEmptyParts);
    // With the desktop "ubuntu:GNOME" the GNOME entry goes to ordered and the rest keep their list
    // order, so the search runs gnome-control-center, kinfocenter, xfce4-about, hardinfo2,
    // hardinfo.
    QList<SysInfoProgram> ordered;
    QList<SysInfoProgram> others;
    for (const SysInfoProgram& candidate : knownSysInfoPrograms()) {
        const bool own = !candidate.desktop.isEmpty() && desktops.contains(candidate.desktop, Qt::CaseInsensitive);
        (own ? ordered : others).append(candidate);
    }
    ordered.append(others);
    for (const SysInfoProgram& candidate : std::as_const(ordered)) {
        // The first program found is started and its result returned, so when that start fails no
        // later candidate is tried.
        const QString path = m_programs.findExecutable(candidate.program);
        if (!path.isEmpty())
            return m_programs.start(path, candidate.arguments);
    }
    return false;
}

void frmAbout::StartSysInfo()
{
    const QString procedure = u"frmAbout.StartSysInfo"_s;
    m_api.trace().write(procedure, u"Start"_s);
    QString path;
    bool started = false;
    if (GetKeyValue(QString::fromUtf16(SettingsApplication), QString::fromUtf16(SysInfoSection),
                    QString::fromUtf16(SysInfoKey), path)) {
        // A named program is started as it is named; whether it exists shows in the start.
        started = m_programs.start(path, {});
    } else {
        started = startFoundProgram();
    }
    // Reached when the named program did not start, or when no known program was found or the
    // found one did not start.
    if (!started)
        m_api.messages().show(tr("Systeminformationen sind momentan nicht verfügbar"), m_title, MsgButtons::Ok,
                              MsgIcon::None);
    m_api.trace().write(procedure, u"Ende"_s);
}

} // namespace korvex
