/*
 * Starts the filter maintenance program. --help, -h and --version are answered on standard output
 * before any Qt object exists. Otherwise main builds the application, sets its version, desktop
 * entry name and window icon, and gives ListoraProgram the remaining arguments, joined by blanks,
 * as its session command line. Errors that the application reports are shown through the program's
 * server-error box. The program then starts, and the Qt event loop runs until it ends.
 */
#include "app/qt/ListoraApplication.h"
#include "app/qt/ListoraProgram.h"
#include "db/core/KorvexError.h"
#include "db/session/cacheapi.h"

#include <QIcon>
#include <QStringList>

#include <cstdio>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr char Usage[] =
    "Usage: korvex-listora [login=<Section> | company branch user password [server [port [namespace [WJ [extra]]]]]]\n"
    "\n"
    "KORVEX Listora: maintains the article, customer and supplier filters of a KORVEX company.\n"
    "\n"
    "  login=<Section>   use the connection data stored under <Section> (default: Login)\n"
    "  company branch user password server port namespace WJ extra\n"
    "                    up to nine blank-separated fields; signs on without the sign-in\n"
    "                    dialog when the user code has at most 3 characters and is not a number\n"
    "                    (defaults: server 127.0.0.1, port 1973, namespace KORVEX)\n"
    "  --help            show this text and exit\n"
    "  --version         show the version and exit\n"
    "\n"
    "Language: English when the user's locale is English, German for any other (the first\n"
    "of LANGUAGE, LC_ALL, LC_MESSAGES, LANG that is set); dates and numbers follow it.\n"
    "  LANG=en_US.UTF-8 korvex-listora   starts it in English\n"
    "\n"
    "Example, against korvexd with the demo data on this machine:\n"
    "  korvex-listora 1 0 DEM demo 127.0.0.1 1973 KORVEX\n";

// --help and --version need no display, so they are answered before Qt starts.
bool answeredWithoutGui(int argc, char** argv, int& exitCode)
{
    // Every argument is checked, so a help or version request counts wherever it stands; the first
    // one in argument order decides, e.g. 'x --version -h' prints the version.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(Usage, stdout);
            exitCode = 0;
            return true;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("korvex-listora %s\n", KORVEX_VERSION);
            exitCode = 0;
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    int exitCode = 0;
    if (answeredWithoutGui(argc, argv, exitCode))
        return exitCode;

    korvex::ListoraApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QString::fromLatin1(KORVEX_VERSION));
    // The installed desktop entry and icon (packaging/): the desktop shows the windows
    // under the entry's name and icon.
    QGuiApplication::setDesktopFileName(u"de.korvex.listora"_s);
    QApplication::setWindowIcon(QIcon::fromTheme(u"de.korvex.listora"_s));

    // QApplication has taken its own options out; the rest is the session's command line.
    QStringList arguments = QCoreApplication::arguments();
    // Drops the program path, so a start as 'korvex-listora 1 0 DEM demo' gives the command line
    // '1 0 DEM demo'.
    arguments.removeFirst();

    korvex::ListoraOptions options;
    options.commandLine = arguments.join(u' ');
    korvex::ListoraProgram program(std::move(options));
    // The handler holds program by reference; program lives until main returns, which is after the
    // event loop, so each error reported while the loop runs finds it.
    app.setErrorHandler(
        [&program](const korvex::KorvexError& error) { program.api().ShowServerError(u"KORVEX Listora"_s, error); });
    program.start();
    return QApplication::exec();
}
