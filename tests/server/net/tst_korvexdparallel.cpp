// The real korvexd with its SQLite store under its workers: sessions saving into one
// filter at the same moment lose nothing and store nothing twice, a save checked against
// the filter's change count never passes over another, and a stop while requests run
// ends cleanly with a sound database.
#include "KorvexdProcess.h"
#include "RawClient.h"

#include <QtTest>

#include <atomic>
#include <mutex>
#include <thread>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::KorvexdProcess;

namespace {

constexpr qint64 kFirstArticle = 100001; // the demo company's article numbers count up from here
constexpr int kSavers = 6;
constexpr int kPerSaver = 60;
const QString kFilter = u"4712"_s;

QVariantList saveArgs(qint64 nr)
{
    return {u"1"_s, kFilter, u"A"_s, QString::number(nr)};
}

// Entry number -> how often the filter holds it, read through the server.
QHash<qint64, int> filterEntries(quint16 port)
{
    QHash<qint64, int> counts;
    RawClient reader(port);
    if (!reader.hello() || !reader.signOn())
        return counts;
    const qint64 filter = reader.newObject(u"Filter.Auswahl"_s);
    QString cursor;
    for (;;) {
        const QString entry = reader.call(filter, u"ArtPosLesen"_s, {u"1"_s, kFilter, cursor}).toString();
        const qsizetype bar = entry.indexOf(u'|');
        if (entry.isEmpty() || bar <= 0)
            return counts;
        cursor = entry.left(bar);
        ++counts[entry.mid(bar + 1).section(u'\n', 0, 0).toLongLong()];
    }
}

} // namespace

class TestKorvexdParallel final : public QObject {
    Q_OBJECT

private slots:
    void concurrentSaversOnOneFilter();
    void savesCheckedAgainstTheCountTakeTurns();
    void stopWithRequestsRunning();
};

// Each saver adds its own numbers and, at the same time as all the others, a few shared
// ones: every acknowledged number is in the filter exactly once.
void TestKorvexdParallel::concurrentSaversOnOneFilter()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    std::atomic<int> acknowledged = 0;
    std::atomic<int> failures = 0;
    std::vector<std::thread> savers;
    for (int s = 0; s < kSavers; ++s) {
        savers.emplace_back([&, s, port = server.port()] {
            RawClient client(port);
            if (!client.hello() || !client.signOn()) {
                ++failures;
                return;
            }
            const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
            for (int i = 0; i < kPerSaver; ++i) {
                const qint64 own = kFirstArticle + 100 + s * kPerSaver + i;
                const qint64 shared = kFirstArticle + i % 10;
                for (const qint64 nr : {own, shared}) {
                    const auto answer = client.request(Request::call(filter, u"speichern"_s, saveArgs(nr)));
                    if (answer && answer->ok())
                        ++acknowledged;
                    else
                        ++failures;
                }
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(acknowledged.load(), kSavers * kPerSaver * 2);

    const QHash<qint64, int> counts = filterEntries(server.port());
    QCOMPARE(counts.size(), kSavers * kPerSaver + 10);
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(u"entry %1 stored %2 times"_s.arg(it.key()).arg(it.value())));
    QVERIFY2(server.stop(), qPrintable(server.log()));
    QVERIFY2(!server.log().contains(u"error"_s), qPrintable(server.log()));
}

// Sessions that each read the filter's Stand and save one number of their own against
// it, over and over, all at once: every save either moved the count by one from what its
// session read, or answered 5022 and saved nothing, so the filter holds exactly the
// numbers of the saves acknowledged.
void TestKorvexdParallel::savesCheckedAgainstTheCountTakeTurns()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    std::mutex mutex;
    QSet<qint64> saved;
    QStringList unexpected;
    std::atomic<int> refused = 0;
    std::vector<std::thread> savers;
    for (int s = 0; s < kSavers; ++s) {
        savers.emplace_back([&, s, port = server.port()] {
            RawClient client(port);
            if (!client.hello() || !client.signOn()) {
                const std::lock_guard lock(mutex);
                unexpected.append(u"no session"_s);
                return;
            }
            const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
            for (int i = 0; i < 20; ++i) {
                const QString stand = client.call(filter, u"Stand"_s, {u"1"_s, kFilter, u"A"_s}).toString();
                const qint64 count = stand.section(u'|', 0, 0).toLongLong();
                const qint64 nr = kFirstArticle + 100 + s * kPerSaver + i;
                const auto answer = client.request(Request::call(filter, u"aendern"_s,
                    {u"1"_s, kFilter, u"A"_s, count, u""_s, QString::number(nr)}));
                const std::lock_guard lock(mutex);
                if (answer && answer->ok() && answer->value.toString().section(u'|', 0, 0).toLongLong() == count + 1)
                    saved.insert(nr);
                else if (answer && answer->errorNumber == 5022 && answer->description.contains(u"Weiß"_s))
                    ++refused;
                else
                    unexpected.append(answer ? answer->description + answer->value.toString() : u"no answer"_s);
            }
        });
    }
    for (std::thread& saver : savers)
        saver.join();
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(u'\n')));
    QCOMPARE(int(saved.size()) + refused.load(), kSavers * 20);
    qInfo("%d saves, %d refused", int(saved.size()), refused.load());
    const QHash<qint64, int> counts = filterEntries(server.port());
    QCOMPARE(QSet<qint64>(counts.keyBegin(), counts.keyEnd()), saved);
}

// SIGTERM while four sessions have hundreds of saves each sent and running: korvexd ends
// with code 0 after the running ones, and on the next start the filter holds each saved
// number once.
void TestKorvexdParallel::stopWithRequestsRunning()
{
    KorvexdProcess server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorText()));
    std::vector<std::unique_ptr<RawClient>> clients;
    for (int c = 0; c < 4; ++c) {
        clients.push_back(std::make_unique<RawClient>(server.port()));
        QVERIFY(clients.back()->hello());
        QVERIFY(clients.back()->signOn());
        const qint64 filter = clients.back()->newObject(u"Filter.Auswahl"_s);
        QByteArray saves;
        for (int i = 0; i < 300; ++i)
            saves += encodeFrame(*encodeRequest(Request::call(filter, u"speichern"_s, saveArgs(kFirstArticle + i))));
        clients.back()->sendBytes(saves);
    }
    for (const auto& client : clients) { // each is saving by now
        const auto answer = client->answer(Op::Call);
        QVERIFY(answer);
        QVERIFY2(answer->ok(), qPrintable(answer->description));
    }
    QVERIFY2(server.stop(), qPrintable(server.log()));
    QVERIFY(server.log().contains(u"stopped"_s));

    KorvexdProcess::Options options; // the same database (in the first server's folder)
    options.initDemo = false;
    options.databasePath = server.databasePath();
    KorvexdProcess again(options);
    QVERIFY2(again.isRunning(), qPrintable(again.errorText()));
    const QHash<qint64, int> counts = filterEntries(again.port());
    QVERIFY2(counts.size() >= 1 && counts.size() <= 300, qPrintable(QString::number(counts.size())));
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(u"entry %1 stored %2 times"_s.arg(it.key()).arg(it.value())));
}

QTEST_GUILESS_MAIN(TestKorvexdParallel)
#include "tst_korvexdparallel.moc"
