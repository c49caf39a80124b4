// The program as main.cpp starts it, with its settings and trace log in the folder named
// by KORVEX_BENCH_FOLDER: ready once the signed-on main window shows its filter list.
#include "StartupClock.h"

#include "app/qt/FMStartWindow.h"
#include "app/qt/ListoraApplication.h"
#include "app/qt/ListoraProgram.h"

#include <QComboBox>
#include <QDir>
#include <QTimer>

int main(int argc, char** argv)
{
    korvex::ListoraApplication app(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QDir folder(qEnvironmentVariable("KORVEX_BENCH_FOLDER"));
    korvex::ListoraOptions options;
    options.commandLine = arguments.join(u' ');
    options.settingsFolder = folder.path();
    options.tracePath = folder.filePath(QStringLiteral("trace.nlt"));
    korvex::ListoraProgram program(std::move(options));
    program.start();
    QWidget& window = program.mainWindow();
    auto* list = window.findChild<QComboBox*>(QStringLiteral("lifilter"));
    startupclock::reportWhenReady(window, [list] { return list && list->count() > 0; });
    return QApplication::exec();
}
