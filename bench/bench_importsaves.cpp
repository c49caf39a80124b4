// A user's saves while korvexd --import writes 40,000 articles into the database the user's
// korvexd serves: the longest time a save took from its first try to its answer (the
// client asks again every quarter of a second while korvexd answers 5024, "Warte auf Import …"),
// against the saves of the same session without an import, in the same run.
//
//   bench_importsaves [articles] [sqlite|postgresql]     (defaults 40000 and sqlite)
//
// Starts the korvexd named by the environment variable KORVEXD (else the one built with
// this tree) on the demo company; with "postgresql" its database lives on a throw-away
// cluster (PgCluster, fsync off) started for the run. The session saves into the demo's
// article filter 5, one number added, then removed again, as fast as it is answered.
#include "KorvexdProcess.h"
#include "PgCluster.h"
#include "RawClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Request;
using korvex::test::KorvexdProcess;

namespace {

constexpr int kImportRunning = 5024;
constexpr int kClientPauseMs = 250; // the client's wait before it asks again

struct Save {
    qint64 startedNs = 0;
    double ms = 0;
};

// Saves until told to stop; each save timed from its first try to the answer that it was done.
class Saver final {
public:
    Saver(quint16 port, const QElapsedTimer& clock)
        : m_clock(clock)
        , m_thread([this, port] { run(port); })
    {
    }
    ~Saver() { stop(); }
    Q_DISABLE_COPY_MOVE(Saver)

    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QList<Save> saves() const
    {
        const std::lock_guard lock(m_mutex);
        return m_saves;
    }
    std::atomic<int> failures = 0;
    std::atomic<int> importAnswers = 0;

private:
    void run(quint16 port)
    {
        RawClient client(port);
        if (!client.hello() || !client.signOn()) {
            ++failures;
            return;
        }
        const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
        for (int i = 0; !m_stop; ++i) {
            const QString nr = QString::number(100001 + (i / 2) % 1000);
            const QVariantList args = i % 2 == 0
                                          ? QVariantList{u"1"_s, u"5"_s, u"A"_s, QString(), QString(), nr}
                                          : QVariantList{u"1"_s, u"5"_s, u"A"_s, QString(), nr, QString()};
            const qint64 started = m_clock.nsecsElapsed();
            for (;;) {
                const auto answer = client.request(Request::call(filter, u"aendern"_s, args));
                if (answer && answer->ok())
                    break;
                if (!answer || answer->errorNumber != kImportRunning) {
                    ++failures;
                    break;
                }
                ++importAnswers;
                QThread::msleep(kClientPauseMs);
            }
            const std::lock_guard lock(m_mutex);
            m_saves.append({started, double(m_clock.nsecsElapsed() - started) / 1e6});
        }
    }

    const QElapsedTimer& m_clock;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    QList<Save> m_saves;
    std::thread m_thread;
};

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

QString load()
{
    QFile file(u"/proc/loadavg"_s);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(u' ', 0, 2)
                                          : QString();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int articles = argc > 1 ? QByteArray(argv[1]).toInt() : 40000;
    const QString store = argc > 2 ? QString::fromLocal8Bit(argv[2]) : u"sqlite"_s;
    if (articles <= 0 || (store != u"sqlite"_s && store != u"postgresql"_s)) {
        std::fprintf(stderr, "usage: bench_importsaves [articles] [sqlite|postgresql]\n");
        return 2;
    }
    QTemporaryDir dir;
    std::unique_ptr<korvex::test::PgCluster> cluster;
    KorvexdProcess::Options options;
    options.databasePath = dir.filePath(u"korvex.sqlite"_s);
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
    const QString file = dir.filePath(u"artikel.csv"_s);
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write("Nr;Bezeichnung;Aktiv;Gelistet\n");
    for (int i = 0; i < articles; ++i)
        out.write(QByteArray::number(300000 + i) +
                  ";Gie\xC3\x9F"
                  "kanne Zink " +
                  QByteArray::number(i % 97) + " l;J;J\n");
    out.close();

    QElapsedTimer clock;
    clock.start();
    Saver saver(server.port(), clock);
    QThread::msleep(3000); // the saves alone
    const qint64 importStarted = clock.nsecsElapsed();
    QProcess import;
    import.start(KorvexdProcess::binaryPath(),
                 {u"--config"_s, u"/dev/null"_s, u"--db"_s, options.databasePath, u"--import"_s,
                  u"articles"_s, u"--company"_s, u"1"_s, file});
    const bool finished = import.waitForFinished(600000);
    const qint64 importEnded = clock.nsecsElapsed();
    QThread::msleep(1000);
    saver.stop();
    if (!finished || import.exitCode() != 0) {
        std::fprintf(stderr, "the import failed: %s\n", import.readAllStandardError().constData());
        return 1;
    }

    QList<double> alone;
    QList<double> during;
    for (const Save& save : saver.saves()) {
        const qint64 ended = save.startedNs + qint64(save.ms * 1e6);
        if (ended < importStarted)
            alone.append(save.ms);
        else if (save.startedNs <= importEnded)
            during.append(save.ms);
    }
    const double baseline = median(alone);
    const double longest = during.isEmpty() ? 0 : *std::max_element(during.cbegin(), during.cend());
    std::printf("bench_importsaves: korvexd on %s, import of %d articles, load %s\n", qPrintable(store),
                articles, qPrintable(load()));
    std::printf("  a save without an import (median of %lld):   %8.1f ms   the baseline\n",
                qlonglong(alone.size()), baseline);
    std::printf("  the import, korvexd --import articles:        %8.1f ms   ratio %.0f\n",
                double(importEnded - importStarted) / 1e6,
                double(importEnded - importStarted) / 1e6 / baseline);
    std::printf("  saves during the import:                      %8lld      %d answered 5024, %d failed\n",
                qlonglong(during.size()), saver.importAnswers.load(), saver.failures.load());
    std::printf("  the longest save during the import:           %8.1f ms   ratio %.0f\n", longest,
                baseline > 0 ? longest / baseline : 0);
    std::printf("  the median save during the import:            %8.1f ms   ratio %.1f\n", median(during),
                baseline > 0 ? median(during) / baseline : 0);
    return saver.failures.load() == 0 ? 0 : 1;
}
