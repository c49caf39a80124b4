#include "KorvexdProcess.h"
#include "PgCluster.h"
#include "RawClient.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QUrl>
#include <QtTest>

#include <memory>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Op;
using korvex::protocol::Request;
using korvex::test::KorvexdProcess;
using korvex::test::PgCluster;

namespace {

constexpr qint64 kFirstArticle = 100001; // the demo company's article numbers count up from here
constexpr int kArticles = 400;
const QString kFilter = u"4712"_s; // no such filter in the demo: the first save makes it

// How often each number stands in the filter, read behind the servers' backs.
QMap<qint64, int> entryCounts(const QString& url)
{
    QMap<qint64, int> counts;
    {
        const QUrl parsed(url);
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"check"_s);
        db.setHostName(parsed.host());
        db.setPort(parsed.port());
        db.setUserName(parsed.userName());
        db.setDatabaseName(parsed.path().mid(1));
        if (db.open()) {
            QSqlQuery query(db);
            query.prepare(u"SELECT e.nr, COUNT(*) FROM filter f JOIN filter_eintrag e ON e.filter_id = f.id"
                          " WHERE f.firma = '1' AND f.typ = 'A' AND f.nr = ? GROUP BY e.nr"_s);
            query.addBindValue(kFilter);
            query.exec();
            while (query.next())
                counts.insert(query.value(0).toLongLong(), query.value(1).toInt());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(u"check"_s);
    return counts;
}

} // namespace

// korvexd on PostgreSQL as a whole program: a database it cannot reach ends it with a
// clear message, and two servers on one database share a filter without losing or
// doubling an entry.
class TestKorvexdPostgres final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<PgCluster> m_cluster;

private slots:
    void initTestCase()
    {
        QVERIFY2(KorvexdProcess::available(), "korvexd binary not found");
        m_cluster = std::make_unique<PgCluster>();
        QVERIFY2(m_cluster->isRunning(), qPrintable(m_cluster->errorText()));
    }

    void cleanupTestCase() { m_cluster.reset(); }

    void unreachableDatabaseEndsTheStart()
    {
        quint16 closedPort = 0;
        {
            QTcpServer probe; // a port nobody listens on once the probe is gone
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            closedPort = probe.serverPort();
        }
        QProcess korvexd;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"PGPASSWORD"_s, u"geheim-4711"_s);
        korvexd.setProcessEnvironment(environment);
        korvexd.start(KorvexdProcess::binaryPath(),
            {u"--port"_s, u"0"_s, u"--db"_s, u"postgresql://korvex@127.0.0.1:%1/korvex"_s.arg(closedPort)});
        QVERIFY(korvexd.waitForFinished(60000));
        const QString output = QString::fromLocal8Bit(korvexd.readAllStandardError() + korvexd.readAllStandardOutput());
        QCOMPARE(korvexd.exitStatus(), QProcess::NormalExit);
        QCOMPARE(korvexd.exitCode(), 1);
        QVERIFY2(output.contains(u"cannot open the database postgresql://korvex@127.0.0.1:%1/korvex"_s.arg(closedPort)),
            qPrintable(output));
        QVERIFY2(output.contains(u"Connection refused"_s), qPrintable(output));
        QVERIFY2(!output.contains(u"geheim"_s), qPrintable(output));
        QVERIFY2(!output.contains(u"listening"_s), qPrintable(output));
    }

    // Clients of two servers save into one filter at once, half of the numbers from
    // both sides: every acknowledged number stands in it exactly once afterwards.
    void twoServersSaveIntoOneFilter()
    {
        const QString url = m_cluster->createDatabase(u"shared"_s);
        QVERIFY2(!url.isEmpty(), qPrintable(m_cluster->errorText()));
        KorvexdProcess::Options first;
        first.databasePath = url;
        first.demoArticles = kArticles;
        KorvexdProcess serverA(first);
        QVERIFY2(serverA.isRunning(), qPrintable(serverA.errorText()));
        KorvexdProcess::Options second;
        second.databasePath = url;
        second.initDemo = false; // serves what the first one filled
        KorvexdProcess serverB(second);
        QVERIFY2(serverB.isRunning(), qPrintable(serverB.errorText()));

        // Four clients, two on each server. Client c saves every number i with
        // i % 4 == c, and also those with i % 4 == (c + 2) % 4 (the same numbers as
        // a client of the other server, at about the same moment).
        constexpr int kClients = 4;
        const std::vector<quint16> ports{serverA.port(), serverB.port(), serverA.port(), serverB.port()};
        std::vector<QList<qint64>> acknowledged(static_cast<size_t>(kClients));
        std::vector<QString> failures(static_cast<size_t>(kClients));
        std::vector<std::thread> clients;
        for (int c = 0; c < kClients; ++c) {
            clients.emplace_back([&, c] {
                QString& failure = failures[static_cast<size_t>(c)];
                RawClient client(ports[static_cast<size_t>(c)]);
                if (!client.hello() || !client.signOn()) {
                    failure = u"no session"_s;
                    return;
                }
                const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
                for (int i = 0; i < kArticles && failure.isEmpty(); ++i) {
                    if (i % 4 != c && i % 4 != (c + 2) % 4)
                        continue;
                    const QString nr = QString::number(kFirstArticle + i);
                    client.send(Request::call(filter, u"speichern"_s, {u"1"_s, kFilter, u"A"_s, nr}));
                    const auto answer = client.answer(Op::Call, 30000);
                    if (!answer || !answer->ok())
                        failure = u"save of %1 not acknowledged: %2"_s.arg(nr, answer ? answer->description : u"no answer"_s);
                    else
                        acknowledged[static_cast<size_t>(c)].append(kFirstArticle + i);
                }
            });
        }
        for (auto& client : clients)
            client.join();
        for (const QString& failure : failures)
            QVERIFY2(failure.isEmpty(), qPrintable(failure));

        const QMap<qint64, int> counts = entryCounts(url);
        int saves = 0;
        for (const auto& list : acknowledged) {
            saves += int(list.size());
            for (const qint64 nr : list)
                QVERIFY2(counts.value(nr) == 1, qPrintable(u"entry %1 stored %2 times"_s.arg(nr).arg(counts.value(nr))));
        }
        QCOMPARE(saves, 2 * kArticles); // each number saved twice, once through each server
        QCOMPARE(int(counts.size()), kArticles);
        QVERIFY(serverA.stop());
        QVERIFY(serverB.stop());
    }
};

QTEST_GUILESS_MAIN(TestKorvexdPostgres)
#include "tst_korvexdpostgres.moc"
