// Start-up of the program until its signed-on main window shows the list of 1,000 article
// filters, beside the start of an empty Qt main window on the same display, the two taken
// in turns so that the machine's load weighs on both alike:
//
//   QT_QPA_PLATFORM=offscreen KORVEXD=build/server/korvexd bench_startup [rounds] [filters]
//   (defaults 20 and 1000; or under xvfb-run for a real X display)
//
// korvexd runs with the cheapest password hashes (--password-cost minimum), so the start
// holds no password check worth the name; the check at the interactive cost (the default
// of a real database) is measured on its own beside it. Each start is a fresh process
// (bench_startup_program: main.cpp's program with its settings and trace log in a
// temporary folder; bench_startup_empty: a QMainWindow), timed from just before the
// process is made until the window, shown and painted, holds what it should. Figures:
// median and best of each, and their ratios (the aim: at most 1.2).
#include "KorvexdProcess.h"

#include "db/net/TcpDbFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

using korvex::test::KorvexdProcess;
using namespace Qt::Literals::StringLiterals;

namespace {

long long nowNs()
{
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds until the program reported itself ready; -1 when it did not.
double startOnce(const QString& program, const QStringList& arguments, const QString& folder)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"KORVEX_BENCH_FOLDER"_s, folder);
    environment.insert(u"KORVEX_BENCH_STARTED_NS"_s, QString::number(nowNs()));
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return -1;
    }
    const QByteArray out = process.readAllStandardOutput().trimmed();
    bool ok = false;
    const double ns = out.toDouble(&ok);
    if (!ok) {
        std::fprintf(stderr, "%s gave no time: %s %s\n", qPrintable(program), out.constData(),
                     process.readAllStandardError().constData());
        return -1;
    }
    return ns / 1e6;
}

struct Figures {
    double median = 0;
    double best = 0;
};

Figures figuresOf(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.front()};
}

// Milliseconds of one sign-on on a korvexd whose hashes have the interactive cost.
double interactiveSignOn()
{
    KorvexdProcess::Options options;
    options.passwordCost = u"interactive"_s;
    options.tls = false;
    KorvexdProcess server(options);
    korvex::TcpDbFactory factory;
    if (!server.isRunning() || !factory.connect(server.connectionString()))
        return -1;
    double best = 1e18;
    for (int i = 0; i < 3; ++i) {
        QElapsedTimer timer;
        timer.start();
        factory.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 20;
    const int filters = argc > 2 ? std::atoi(argv[2]) : 1000;
    if (rounds <= 0 || filters <= 0) {
        std::fprintf(stderr, "usage: bench_startup [rounds] [filters]\n");
        return 2;
    }
    const QDir here(QCoreApplication::applicationDirPath());
    const QString program = here.filePath(u"bench_startup_program"_s);
    const QString empty = here.filePath(u"bench_startup_empty"_s);

    KorvexdProcess::Options options;
    options.tls = false;
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.errorText()));
        return 1;
    }
    {
        // The demo's article filters, then new ones up to `filters`, each with one entry.
        korvex::TcpDbFactory factory;
        factory.connect(server.connectionString());
        factory.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
        auto rows = factory.createResultSet(u"Filter.Auswahl"_s, u"ArtBezeich"_s);
        rows->execute({u"1"_s});
        int listed = 0;
        while (rows->next())
            ++listed;
        rows->close();
        auto filter = factory.newObject(u"Filter.Auswahl"_s);
        for (int number = 1001; listed < filters; ++number, ++listed)
            filter->call(u"speichern"_s, {u"1"_s, QString::number(number), u"A"_s, u"100001"_s});
        filter->close();
    }
    const QStringList signOn{u"1"_s, u"0"_s, u"DEM"_s, u"demo"_s, server.host(), QString::number(server.port()),
                             u"KORVEX"_s};

    std::vector<double> programMs;
    std::vector<double> emptyMs;
    for (int round = 0; round < rounds + 1; ++round) {
        QTemporaryDir folder;
        const double e = startOnce(empty, {}, folder.path());
        const double p = startOnce(program, signOn, folder.path());
        if (e < 0 || p < 0)
            return 1;
        if (round == 0)
            continue; // warm-up: the first start fills the file cache
        emptyMs.push_back(e);
        programMs.push_back(p);
    }
    const Figures e = figuresOf(emptyMs);
    const Figures p = figuresOf(programMs);
    std::printf("start-up in turns, %d rounds (QT_QPA_PLATFORM=%s):\n", rounds,
                qgetenv("QT_QPA_PLATFORM").isEmpty() ? "default" : qgetenv("QT_QPA_PLATFORM").constData());
    std::printf("  empty Qt main window             median %7.1f ms  best %7.1f ms\n", e.median, e.best);
    std::printf("  signed on, %4d filters listed   median %7.1f ms  best %7.1f ms  = x%.2f median, x%.2f best "
                "(aim: at most 1.2)\n",
                filters, p.median, p.best, p.median / e.median, p.best / e.best);
    const double check = interactiveSignOn();
    std::printf("  beside it: one sign-on with the password check at the interactive cost %.1f ms = x%.2f of the "
                "empty window's median\n",
                check, check / e.median);
    return 0;
}
