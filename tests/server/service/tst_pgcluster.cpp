#include "PgCluster.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QtTest>

using namespace Qt::Literals::StringLiterals;
using korvex::test::PgCluster;

// The throw-away PostgreSQL cluster the store tests run on: it starts as an
// unprivileged user, serves one loopback port, survives a stop and start, and leaves
// nothing behind.
class TestPgCluster final : public QObject {
    Q_OBJECT

private:
    // SELECT 1 over a fresh QPSQL connection to the database at url.
    static bool answers(const QString& url)
    {
        const QUrl parsed(url);
        bool ok = false;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QPSQL"_s, u"probe"_s);
            db.setHostName(parsed.host());
            db.setPort(parsed.port());
            db.setUserName(parsed.userName());
            db.setDatabaseName(parsed.path().mid(1));
            QSqlQuery query(db);
            ok = db.open() && query.exec(u"SELECT 1"_s) && query.next() && query.value(0).toInt() == 1;
            query = QSqlQuery();
            db.close();
        }
        QSqlDatabase::removeDatabase(u"probe"_s);
        return ok;
    }

private slots:
    void startsServesAndCleansUp()
    {
        QString folder;
        {
            PgCluster cluster;
            QVERIFY2(cluster.isRunning(), qPrintable(cluster.errorText()));
            folder = cluster.socketFolder();
            const QString url = cluster.createDatabase(u"probe_db"_s);
            QVERIFY2(!url.isEmpty(), qPrintable(cluster.errorText()));
            QCOMPARE(url, u"postgresql://korvex@127.0.0.1:%1/probe_db"_s.arg(cluster.port()));
            QVERIFY(answers(url));

            QVERIFY(cluster.stop());
            QVERIFY(!answers(url));
            QVERIFY2(cluster.start(), qPrintable(cluster.errorText()));
            QVERIFY(answers(url));
        }
        QVERIFY(!QFile::exists(folder));
    }
};

QTEST_GUILESS_MAIN(TestPgCluster)
#include "tst_pgcluster.moc"
