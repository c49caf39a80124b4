// korvexd killed (SIGKILL) at random moments while a client writes: after each restart
// every write the server acknowledged is stored, none twice, and the database is sound.
#include "KorvexdProcess.h"
#include "RawClient.h"

#include <QRandomGenerator>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <thread>

#include <sys/types.h>

using namespace korvex::protocol;
using namespace Qt::Literals::StringLiterals;
using korvex::test::KorvexdProcess;

namespace {

constexpr int kKills = 4;
constexpr qint64 kFirstArticle = 100001; // the demo company's article numbers count up from here
constexpr int kArticles = 3000;
const QString kFilter = u"4711"_s;

// Entry number -> how often the filter holds it, read straight from the file, and
// SQLite's own verdict on the file.
struct Stored {
    QHash<qint64, int> counts;
    QString integrity;
};

Stored readStore(const QString& path)
{
    Stored stored;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"crashcheck"_s);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery integrity(db);
            if (integrity.exec(u"PRAGMA integrity_check"_s) && integrity.next())
                stored.integrity = integrity.value(0).toString();
            QSqlQuery entries(db);
            entries.prepare(u"SELECT e.nr FROM filter_eintrag e JOIN filter f ON f.id = e.filter_id "
                            "WHERE f.firma = '1' AND f.typ = 'A' AND f.nr = ?"_s);
            entries.addBindValue(kFilter);
            if (entries.exec()) {
                while (entries.next())
                    ++stored.counts[entries.value(0).toLongLong()];
            }
        }
    }
    QSqlDatabase::removeDatabase(u"crashcheck"_s);
    return stored;
}

} // namespace

class TestKorvexdCrash final : public QObject {
    Q_OBJECT

private slots:
    void acknowledgedWritesSurviveKills();
};

void TestKorvexdCrash::acknowledgedWritesSurviveKills()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(u"crash.sqlite"_s);
    QList<qint64> acknowledged;
    qint64 next = kFirstArticle;
    auto* random = QRandomGenerator::global();

    for (int round = 0; round <= kKills; ++round) {
        KorvexdProcess::Options options;
        options.databasePath = path;
        options.initDemo = round == 0;
        options.demoArticles = round == 0 ? kArticles : -1;
        KorvexdProcess server(options);
        QVERIFY2(server.isRunning(), qPrintable(server.errorText()));

        // Before writing on: everything acknowledged so far is there, once.
        const Stored stored = readStore(path);
        QCOMPARE(stored.integrity, u"ok"_s);
        for (const qint64 nr : acknowledged)
            QVERIFY2(stored.counts.value(nr) == 1, qPrintable(u"entry %1 stored %2 times"_s.arg(nr).arg(stored.counts.value(nr))));
        if (round == kKills)
            break;

        RawClient client(server.port());
        QVERIFY(client.hello());
        QVERIFY(client.signOn()); // only a signed-on session may write
        const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
        QVERIFY(filter > 0);
        const qint64 pid = server.processId();
        const int delayMs = 50 + int(random->bounded(400));
        std::atomic<bool> killed = false;
        std::thread killer([pid, delayMs, &killed] {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
            ::kill(pid_t(pid), SIGKILL);
            killed = true;
        });
        while (next < kFirstArticle + kArticles) {
            client.send(Request::call(filter, u"speichern"_s, {u"1"_s, kFilter, u"A"_s, QString::number(next)}));
            const auto answer = client.answer(Op::Call, 3000);
            if (!answer)
                break; // killed: this write may or may not be stored, but it was not acknowledged
            QVERIFY2(answer->ok(), qPrintable(answer->description));
            acknowledged.append(next++);
        }
        killer.join();
        QVERIFY(killed);
        server.stop(SIGKILL);
        ++next; // the unacknowledged one is not checked
    }
    QVERIFY2(acknowledged.size() > 20, "too few writes between the kills to prove anything");
}

QTEST_GUILESS_MAIN(TestKorvexdCrash)
#include "tst_korvexdcrash.moc"
