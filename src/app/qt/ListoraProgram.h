#pragma once

#include "db/client/DbClient.h"

#include <QLocale>
#include <QString>

#include <memory>

namespace korvex {

class FMStartWindow;
class ProgramControl;
class SearchLaunchers;
class cacheapi;
struct SessionState;

// How the program is put together; the defaults are those of a normal start.
struct ListoraOptions {
    QString settingsFolder;     // empty: the user's configuration folder
    QString tracePath;          // empty: <temp>/KORVEX Listora.nlt
    QString commandLine;        // the arguments after the program name, blank-separated
    DbFactoryMaker makeFactory; // empty: the TCP client of korvexd
    // Null: close the windows and end the process. A test in the same process puts
    // its own here, since ending the process would end the test.
    ProgramControl* programControl = nullptr;
    // Null: the program's own search dialogs.
    SearchLaunchers* launchers = nullptr;
    // Chooses the language of the texts and the formats of dates and numbers
    // (ProgramLanguage): English for an English locale, German for any other.
    QLocale userLocale = QLocale::system();
};

// The composition root: session, settings, trace log, platform adapters, the database
// layer and the windows. Needs a QApplication.
class ListoraProgram final {
public:
    static constexpr char16_t Title[] = u"KORVEX Listora";

    explicit ListoraProgram(ListoraOptions options);
    ~ListoraProgram();
    ListoraProgram(const ListoraProgram&) = delete;
    ListoraProgram& operator=(const ListoraProgram&) = delete;

    // Signs on (showing the sign-in dialog as needed), then shows the main window.
    void start();

    FMStartWindow& mainWindow();
    cacheapi& api();
    SessionState& session();

private:
    struct Parts;
    std::unique_ptr<Parts> m_parts;
};

} // namespace korvex
