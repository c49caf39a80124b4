// The baseline of bench_startup: an empty Qt main window, shown.
#include "StartupClock.h"

#include <QApplication>
#include <QMainWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.resize(800, 600);
    window.show();
    startupclock::reportWhenReady(window, [] { return true; });
    return QApplication::exec();
}
