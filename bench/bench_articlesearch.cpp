// One page of the article search dialog over a large catalogue, beside one filter-entry
// read of the main window's grid measured in the same run on the same korvexd.
//
//   bench_articlesearch [articles] [iterations] [database]     (defaults 1000000 and 200)
//
// Starts the korvexd named by the environment variable KORVEXD (else the one built with
// this tree) with a generated demo company of that many articles; generating a million
// takes about half a minute and a file of about 300 MB in the temporary folder. A
// database given (one korvexd --init-demo --demo-articles N made before) is used as it is.
#include "KorvexdProcess.h"

#include "db/net/TcpDbFactory.h"
#include "search/KorvexSu.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>
#include <functional>

using korvex::ArticleSearchFields;
using korvex::KorvexSu;
using korvex::test::KorvexdProcess;

namespace {

double microsecondsPerCall(int iterations, const std::function<void(int)>& call)
{
    for (int i = 0; i < qMax(1, iterations / 10); ++i) // warm-up
        call(i);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < iterations; ++i)
        call(i);
    return double(timer.nsecsElapsed()) / 1000.0 / iterations;
}

void report(const char* what, double micros, double baseline)
{
    std::printf("%-58s %10.1f us/call   x%.2f\n", what, micros, micros / baseline);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int articles = argc > 1 ? QByteArray(argv[1]).toInt() : 1000000;
    const int iterations = argc > 2 ? QByteArray(argv[2]).toInt() : 200;
    if (articles <= 0 || iterations <= 0) {
        std::fprintf(stderr, "usage: bench_articlesearch [articles] [iterations]\n");
        return 2;
    }

    KorvexdProcess::Options options;
    if (argc > 3) {
        options.databasePath = QString::fromLocal8Bit(argv[3]);
        options.initDemo = false;
    } else {
        options.demoArticles = articles;
    }
    options.startTimeoutMs = 600000;
    QElapsedTimer started;
    started.start();
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    std::printf("korvexd with %d articles ready after %.1f s; %d calls each\n", articles,
                double(started.elapsed()) / 1000.0, iterations);

    korvex::TcpDbFactory factory;
    if (!factory.connect(server.connectionString())) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(factory.lastError()));
        return 1;
    }
    factory.signOn(QStringLiteral("1"), QStringLiteral("DEM"), QStringLiteral("demo"));
    auto windows = factory.newObject(QStringLiteral("KX.Windows"));
    auto filter = factory.newObject(QStringLiteral("Filter.Auswahl"));
    const auto xecute = [&](const QString& command) { return windows->call(QStringLiteral("Xecute"), {command}).toString(); };
    xecute(QStringLiteral("S FIRMA=1,FIL=0,PERSONAL=\"DEM\""));

    // Baseline: the grid reads the long article filter one entry a call, cursor by cursor.
    QString cursor;
    const double entryMicros = microsecondsPerCall(iterations, [&](int) {
        const QString answer = filter->call(QStringLiteral("ArtPosLesen"), {QStringLiteral("1"), QStringLiteral("1"), cursor}).toString();
        cursor = answer.section(QLatin1Char('|'), 0, 0); // "" after the last entry starts again
    });
    report("filter entry read ArtPosLesen (baseline)", entryMicros, entryMicros);

    const auto firstPage = [&](const char* what, const ArticleSearchFields& fields, int calls) {
        const QString command = KorvexSu::firstPageCommand(fields);
        report(what, microsecondsPerCall(calls, [&](int) { xecute(command); }), entryMicros);
    };
    firstPage("first page, search text \"G\", aktiv J", {QStringLiteral("G"), {}, {}, {}, {}, QStringLiteral("J"), {}}, iterations);
    firstPage("first page, no text, no filter (all articles)", {}, iterations);
    firstPage("first page, main group 10, listed A", {{}, QStringLiteral("10"), {}, {}, {}, {}, QStringLiteral("A")}, iterations);
    firstPage("first page, supplier 70001, aktiv J", {{}, {}, {}, QStringLiteral("70001"), {}, QStringLiteral("J"), {}}, iterations);

    // Next pages deep into a search: the keyset continues where the last page ended.
    xecute(KorvexSu::firstPageCommand({QStringLiteral("G"), {}, {}, {}, {}, QStringLiteral("J"), {}}));
    report("next page of \"G\" (page 2 onwards)",
           microsecondsPerCall(iterations, [&](int) { xecute(QStringLiteral("D GETARN^KXCLSU")); }), entryMicros);

    // A filter combination that matches nothing reads its whole range before it knows.
    firstPage("first page, supplier without articles (no hit, whole range)",
              {{}, {}, {}, QStringLiteral("999999"), {}, {}, {}}, qMax(1, iterations / 20));

    windows->close();
    filter->close();
    factory.disconnect();
    return 0;
}
