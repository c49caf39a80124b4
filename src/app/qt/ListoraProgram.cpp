#include "ListoraProgram.h"

#include "FMStartWindow.h"
#include "ProgramLanguage.h"
#include "about/qt/frmAboutWindow.h"
#include "db/core/QtSettingsStore.h"
#include "db/core/TraceLog.h"
#include "db/net/TcpDbFactory.h"
#include "db/session/cacheapi.h"
#include "search/qt/SearchDialogs.h"
#include "signin/qt/FMPassWindow.h"
#include "signin/qt/FMServerWindow.h"
#include "ui/qt/QtClock.h"
#include "ui/qt/QtMessageBox.h"
#include "ui/qt/QtMousePointer.h"
#include "ui/qt/QtPendingEvents.h"
#include "ui/qt/QtProgramControl.h"
#include "ui/qt/QtProgressDialog.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

QString programTitle()
{
    return QString::fromUtf16(ListoraProgram::Title);
}

// TLS comes from the login profile's settings: "TLS" ("1" or "J") turns it on,
// "TLSZertifikat" names a PEM certificate the server must present (and turns it on too).
DbFactoryMaker tcpFactory(const SettingsStore& settings, const SessionState& session)
{
    return [&settings, &session] {
        const QString app = u"Cache Login"_s;
        TcpTls tls;
        tls.pinnedCertificatePath = settings.value(app, session.LoginProfile, u"TLSZertifikat"_s, QString());
        const QString on = settings.value(app, session.LoginProfile, u"TLS"_s, QString()).trimmed().toUpper();
        tls.enabled = on == u"1"_s || on == u"J"_s || !tls.pinnedCertificatePath.isEmpty();
        return std::make_unique<TcpDbFactory>(TcpTimeouts{}, tls);
    };
}

} // namespace

// Declared in the order of construction; destroyed in reverse, the windows first.
struct ListoraProgram::Parts {
    explicit Parts(ListoraOptions& options)
        : language(options.userLocale)
        , settings(options.settingsFolder)
        , trace(options.tracePath.isEmpty() ? TraceLog::defaultPath(programTitle()) : options.tracePath)
        , commandLine(options.commandLine)
        , api(session, {options.makeFactory ? std::move(options.makeFactory) : tcpFactory(settings, session), settings,
                        trace, messages, pointer, events, clock,
                        options.programControl ? *options.programControl : program, [this] { return commandLine; }})
    {
    }

    ProgramLanguage language; // before the first window, whose texts it translates
    SessionState session;
    QtSettingsStore settings;
    TraceLog trace;
    QtMessageBox messages;
    QtMousePointer pointer;
    QtPendingEvents events;
    QtClock clock;
    QtProgramControl program;
    QtProgressDialog connectProgress; // over whatever window is active when it shows
    QString commandLine;
    cacheapi api;
    std::unique_ptr<SearchDialogs> search;
    std::unique_ptr<FMStartWindow> mainWindow;
    std::unique_ptr<FMPassWindow> passWindow; // owns the server window
    std::unique_ptr<frmAboutWindow> aboutWindow; // made when first shown
};

ListoraProgram::ListoraProgram(ListoraOptions options)
    : m_parts(std::make_unique<Parts>(options))
{
    QCoreApplication::setApplicationName(programTitle());

    Parts& p = *m_parts;
    FMStartWindows windows{
        [&p] { p.passWindow->logic().showModeless(); },
        [&p] {
            // Made on first use: most sessions never open it.
            if (!p.aboutWindow)
                p.aboutWindow = std::make_unique<frmAboutWindow>(p.api, programTitle(), p.mainWindow.get());
            p.aboutWindow->showModeless();
        },
        {}, // the filter dialog and the history window: the main window's own
        {},
    };
    p.search = std::make_unique<SearchDialogs>(p.api, nullptr);
    p.mainWindow = std::make_unique<FMStartWindow>(p.api, std::move(windows),
                                                    options.launchers ? *options.launchers : p.search->launchers());
    p.search->setOwner(p.mainWindow.get());
    p.passWindow = std::make_unique<FMPassWindow>(p.api, p.mainWindow.get());
    FMServerWindow& serverWindow = p.passWindow->serverWindow();
    p.api.setDialogs(&p.passWindow->logic(), &serverWindow.logic());
    p.api.setConnectProgress(&p.connectProgress);
    p.passWindow->logic().setMainWindow(&p.mainWindow->mainWindowPort());
    // Ending the program closes them from the last to the first.
    p.program.addWindow(p.mainWindow.get());
    p.program.addWindow(p.passWindow.get());
    p.program.addWindow(&serverWindow);
}

ListoraProgram::~ListoraProgram() = default;

void ListoraProgram::start()
{
    m_parts->mainWindow->load();
    m_parts->mainWindow->show();
}

FMStartWindow& ListoraProgram::mainWindow()
{
    return *m_parts->mainWindow;
}

cacheapi& ListoraProgram::api()
{
    return m_parts->api;
}

SessionState& ListoraProgram::session()
{
    return m_parts->session;
}

} // namespace korvex
