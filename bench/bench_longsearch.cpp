// A long article search beside a short read: one session runs an article search that
// reads the whole catalogue of a million articles (its filters match no article, so the
// search reads every article before it knows), again and again, while another session
// reads filter entries one at a time (Filter.Auswahl ArtPosLesen, the main window grid's
// read). Prints the reader's latency during the searches against its idle latency
// measured in the same run, and the search's own duration.
//
//   bench_longsearch [--articles N] [--db FILE] [--seconds T]
//                    (defaults 1000000, <temp>/korvex-bench-<N>-articles.sqlite, 10)
//
// The database is built once (korvexd --init-demo --demo-articles N, into FILE.building,
// renamed when complete) and reused by later runs; a million articles take about a
// minute and 300 MB. korvexd is the one built with this tree (or the one KORVEXD names).
#include "KorvexdProcess.h"
#include "LoadClient.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::KorvexdProcess;
using Clock = std::chrono::steady_clock;

namespace {

// No article is listed "X": the first page reads every article of the company.
const QString kLongSearch = uR"(D GETARF^KXCLSU("","","","","","","X"))"_s;

// Builds the demo database with that many articles at path unless it is there.
bool ensureDatabase(const QString& path, int articles, QString* error)
{
    if (QFile::exists(path))
        return true;
    const QString building = path + u".building"_s;
    for (const QString& leftover : {building, building + u"-wal"_s, building + u"-shm"_s})
        QFile::remove(leftover);
    std::printf("building %s with %d articles (once)...\n", qPrintable(path), articles);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    {
        KorvexdProcess::Options options;
        options.tls = false;
        options.demoArticles = articles;
        options.databasePath = building;
        options.startTimeoutMs = 1800000;
        KorvexdProcess server(options);
        if (!server.isRunning()) {
            *error = server.errorText();
            return false;
        }
        if (!server.stop()) {
            *error = u"korvexd did not stop cleanly after building the database"_s;
            return false;
        }
    }
    if (QFile::exists(building + u"-wal"_s) || !QFile::rename(building, path)) {
        *error = u"the database built at %1 could not be completed"_s.arg(building);
        return false;
    }
    std::printf("built in %.1f s\n", double(timer.elapsed()) / 1000.0);
    return true;
}

struct Session {
    std::unique_ptr<LoadClient> client;
    qint64 handle = 0;
};

// A signed-on session with an object of the class (and for KX.Windows the session's
// company set, as the client does before a search).
Session openSession(quint16 port, const QString& className, QString* error)
{
    Session s{std::make_unique<LoadClient>(port), 0};
    if (!s.client->signOnDemo(error))
        return {};
    const auto created = s.client->request(Request::newObject(className));
    if (!created || !created->ok()) {
        *error = u"no %1 object"_s.arg(className);
        return {};
    }
    s.handle = created->handle;
    if (className == u"KX.Windows"_s) {
        const auto set = s.client->request(Request::call(s.handle, u"Xecute"_s, {uR"(S FIRMA=1,FIL=0,PERSONAL="DEM")"_s}));
        if (!set || !set->ok()) {
            *error = u"the session's company was not set"_s;
            return {};
        }
    }
    return s;
}

double microsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"A filter-entry read beside a long article search on korvexd"_s);
    parser.addHelpOption();
    const QCommandLineOption articlesOption(u"articles"_s, u"Articles of the demo company (default 1000000)."_s, u"n"_s,
                                            u"1000000"_s);
    const QCommandLineOption dbOption(u"db"_s, u"Database to use, built there first when missing."_s, u"file"_s);
    const QCommandLineOption secondsOption(u"seconds"_s, u"Seconds of reads beside the searches (default 10)."_s, u"t"_s,
                                           u"10"_s);
    parser.addOptions({articlesOption, dbOption, secondsOption});
    parser.process(app);
    const int articles = parser.value(articlesOption).toInt();
    const int seconds = parser.value(secondsOption).toInt();
    if (articles < 1 || seconds < 1) {
        std::fprintf(stderr, "bench_longsearch: --articles and --seconds must be positive\n");
        return 2;
    }
    const QString path = parser.isSet(dbOption)
        ? parser.value(dbOption)
        : QDir::temp().filePath(u"korvex-bench-%1-articles.sqlite"_s.arg(articles));
    QString error;
    if (!ensureDatabase(path, articles, &error)) {
        std::fprintf(stderr, "no database: %s\n", qPrintable(error));
        return 1;
    }

    KorvexdProcess::Options options;
    options.tls = false;
    options.initDemo = false;
    options.databasePath = path;
    KorvexdProcess server(options);
    if (!server.isRunning()) {
        std::fprintf(stderr, "korvexd did not start: %s\n", qPrintable(server.errorText()));
        return 1;
    }
    Session reader = openSession(server.port(), u"Filter.Auswahl"_s, &error);
    Session searcher = reader.client ? openSession(server.port(), u"KX.Windows"_s, &error) : Session{};
    if (!searcher.client) {
        std::fprintf(stderr, "session set-up failed: %s\n", qPrintable(error));
        return 1;
    }
    EntryReader entries(*reader.client, reader.handle);
    const auto search = [&](QString* e) {
        const auto answer = searcher.client->request(Request::call(searcher.handle, u"Xecute"_s, {kLongSearch}));
        if (!answer || !answer->ok()) {
            *e = answer ? answer->description : u"no answer to the search"_s;
            return false;
        }
        return true;
    };

    // Idle: the reader alone, then the search alone (its first run warms the cache).
    std::vector<float> idleMicros;
    for (int i = 0; i < 2200 && error.isEmpty(); ++i) {
        const Clock::time_point start = Clock::now();
        if (entries.read(&error) && i >= 200)
            idleMicros.push_back(float(microsSince(start)));
    }
    std::vector<float> searchMicros;
    for (int i = 0; i < 3 && error.isEmpty(); ++i) {
        const Clock::time_point start = Clock::now();
        if (search(&error))
            searchMicros.push_back(float(microsSince(start)));
    }
    if (!error.isEmpty()) {
        std::fprintf(stderr, "idle calls failed: %s\n", qPrintable(error));
        return 1;
    }
    const double searchAlone = *std::min_element(searchMicros.begin(), searchMicros.end());

    // Beside the searches: the searcher searches in a loop on its own thread.
    std::atomic<bool> stop{false};
    std::atomic<int> searches{0};
    QString searchError;
    std::thread searching([&] {
        while (!stop && searchError.isEmpty()) {
            if (search(&searchError))
                ++searches;
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50)); // the first search is under way
    std::vector<float> besideMicros;
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end && error.isEmpty()) {
        const Clock::time_point start = Clock::now();
        if (entries.read(&error))
            besideMicros.push_back(float(microsSince(start)));
    }
    stop = true;
    searching.join();
    if (!error.isEmpty() || !searchError.isEmpty()) {
        std::fprintf(stderr, "calls beside the search failed: %s\n", qPrintable(error.isEmpty() ? searchError : error));
        return 1;
    }

    const LatencySummary idle = summarize(idleMicros);
    const LatencySummary beside = summarize(besideMicros);
    std::printf("korvexd on %s (%d articles); search: %s\n", qPrintable(path), articles, qPrintable(kLongSearch));
    std::printf("the search alone:                     %10.1f ms (best of 3)\n", searchAlone / 1000.0);
    std::printf("entry read, idle:          p50 %10.1f us   p99 %10.1f us   (%lld reads)\n", idle.p50, idle.p99, idle.calls);
    std::printf("entry read, beside search: p50 %10.1f us   p99 %10.1f us   (%lld reads, %d searches in %d s)\n",
                beside.p50, beside.p99, beside.calls, int(searches), seconds);
    std::printf("beside the search against idle:  x%.1f p50, x%.1f p99\n", beside.p50 / idle.p50, beside.p99 / idle.p99);
    return 0;
}
