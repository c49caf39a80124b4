// Saving many entries at once: one `aendern` that adds (and one that removes) N article
// numbers, as an import saves them, beside the same N numbers saved one `speichern` a
// call, and beside one `aendern` of a single number (the cost of a save's round trip and
// transaction), all on the same korvexd in the same run.
//
//   bench_filtersave [entries] [sqlite|postgresql]     (defaults 5000 and sqlite)
//
// Starts the korvexd named by the environment variable KORVEXD (else the one built with
// this tree) on a demo company with that many articles; with "postgresql" its database
// lives on a throw-away cluster (PgCluster, fsync off) started for the run.
#include "KorvexdProcess.h"
#include "PgCluster.h"

#include "db/net/TcpDbFactory.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

using namespace Qt::Literals::StringLiterals;
using korvex::test::KorvexdProcess;

namespace {

constexpr qint64 kFirstArticle = 100001; // the demo company's first article number

double millisecondsOf(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, double micros, double baseline)
{
    std::printf("%-60s %10.1f us/entry   x%.2f\n", what, micros, micros / baseline);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int entries = argc > 1 ? QByteArray(argv[1]).toInt() : 5000;
    const QString store = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"sqlite"_s;
    if (entries <= 0 || (store != u"sqlite"_s && store != u"postgresql"_s)) {
        std::fprintf(stderr, "usage: bench_filtersave [entries] [sqlite|postgresql]\n");
        return 2;
    }

    std::unique_ptr<korvex::test::PgCluster> cluster;
    KorvexdProcess::Options options;
    options.demoArticles = entries;
    if (store == u"postgresql"_s) {
        cluster = std::make_unique<korvex::test::PgCluster>();
        options.databasePath = cluster->isRunning() ? cluster->createDatabase(u"korvex"_s) : QString();
        if (options.databasePath.isEmpty()) {
            std::fprintf(stderr, "no PostgreSQL cluster: %s\n", qPrintable(cluster->errorText()));
            return 1;
        }
    }
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    korvex::TcpDbFactory factory;
    if (!factory.connect(server.connectionString())) {
        std::fprintf(stderr, "no connection: %s\n", qPrintable(factory.lastError()));
        return 1;
    }
    factory.signOn(u"1"_s, u"DEM"_s, u"demo"_s);
    auto filter = factory.newObject(u"Filter.Auswahl"_s);
    const auto call = [&](const QString& method, const QVariantList& args) { return filter->call(method, args); };

    QStringList numbers;
    for (int i = 0; i < entries; ++i)
        numbers.append(QString::number(kFirstArticle + i));
    const QString all = numbers.join(QChar(0xff));
    std::printf("korvexd on %s, %d article numbers\n", qPrintable(store), entries);

    // Baseline: a save of one number, added and removed again, a call each.
    constexpr int kSingleSaves = 200;
    const double single = millisecondsOf([&] {
        for (int i = 0; i < kSingleSaves; ++i) {
            call(u"aendern"_s, {u"1"_s, u"900"_s, u"A"_s, u""_s, u""_s, numbers.at(i % entries)});
            call(u"aendern"_s, {u"1"_s, u"900"_s, u"A"_s, u""_s, numbers.at(i % entries), u""_s});
        }
    }) * 1000.0 / (2 * kSingleSaves);

    const double added = millisecondsOf([&] { call(u"aendern"_s, {u"1"_s, u"901"_s, u"A"_s, u""_s, u""_s, all}); })
        * 1000.0 / entries;
    const double held = millisecondsOf([&] { call(u"Vorhanden"_s, {u"1"_s, u"901"_s, u"A"_s, all}); })
        * 1000.0 / entries;
    const double removed = millisecondsOf([&] { call(u"aendern"_s, {u"1"_s, u"901"_s, u"A"_s, u""_s, all, u""_s}); })
        * 1000.0 / entries;
    const double oneByOne = millisecondsOf([&] {
        for (const QString& nr : std::as_const(numbers))
            call(u"speichern"_s, {u"1"_s, u"902"_s, u"A"_s, nr});
    }) * 1000.0 / entries;

    report("aendern of one number a call (baseline)", single, single);
    report("speichern, one number a call", oneByOne, single);
    report("aendern adding all numbers in one call", added, single);
    report("aendern removing all numbers in one call", removed, single);
    report("Vorhanden asking for all numbers in one call", held, single);
    return 0;
}
