#include "ServiceFixture.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;

// The PostgreSQL server lost under a running service: the calls of that moment answer
// the store error, and the service reconnects by itself once the server is back.
class TestStoreFaults final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ServiceFixture> m_fx;

    // The numbers in article filter 1, read as the grid does; error number on failure.
    QStringList numbers()
    {
        QStringList found;
        QString cursor;
        for (int guard = 0; guard < 100; ++guard) {
            const QString answer = m_fx->callFilter(u"ArtPosLesen"_s, {u"1"_s, u"1"_s, cursor}).toString();
            cursor = answer.section(u'|', 0, 0);
            if (cursor.isEmpty())
                break;
            found.append(answer.section(u'|', 1).section(u'\n', 0, 0));
        }
        return found;
    }

    // The error a call throws: its number and description.
    static std::pair<int, QString> failureOf(const std::function<void()>& work)
    {
        try {
            work();
        } catch (const ServiceError& error) {
            return {error.number(), error.description()};
        }
        return {0, QString()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(test::onPostgres(), "runs on PostgreSQL only (KORVEX_TEST_STORE=postgresql)");
    }

    void init()
    {
        m_fx = std::make_unique<test::ServiceFixture>();
        QVERIFY2(m_fx->ok(), qPrintable(test::storeError()));
    }

    void cleanup()
    {
        test::startPostgres(); // whatever a failed test left
        m_fx.reset();
    }

    void callsFailWhileTheServerIsGoneAndReconnectAfter()
    {
        const QStringList before{u"100001"_s, u"100006"_s, u"100010"_s};
        QCOMPARE(numbers(), before);
        QVERIFY(test::stopPostgres());

        const auto [readNumber, readText] = failureOf([&] { numbers(); });
        QCOMPARE(readNumber, int(StoreFailure));
        QVERIFY2(readText.startsWith(u"Datenbankfehler: "_s), qPrintable(readText));
        const auto [writeNumber, writeText] = failureOf([&] {
            m_fx->callFilter(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
        });
        QCOMPARE(writeNumber, int(StoreFailure));
        QVERIFY2(writeText.startsWith(u"Datenbankfehler: "_s), qPrintable(writeText));
        // The block read, the change count and a checked save answer the same.
        const QList<std::pair<QString, QVariantList>> others{
            {u"PosLesenBlock"_s, {u"1"_s, u"1"_s, u"A"_s, u""_s, 100}},
            {u"Stand"_s, {u"1"_s, u"1"_s, u"A"_s}},
            {u"aendern"_s, {u"1"_s, u"1"_s, u"A"_s, 0, u""_s, u"100002"_s}},
        };
        for (const auto& [method, args] : others)
            QCOMPARE(failureOf([&] { m_fx->callFilter(method, args); }).first, int(StoreFailure));

        QVERIFY(test::startPostgres());
        QCOMPARE(numbers(), before); // the first call after: reconnected, the failed save absent
        m_fx->callFilter(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
        QCOMPARE(numbers(), before + QStringList{u"100002"_s});
    }

    // Nobody called while it was gone: the first call finds the old connection dead and
    // is answered on a new one.
    void firstCallAfterAQuietRestartIsAnswered_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }

    void firstCallAfterAQuietRestartIsAnswered()
    {
        QFETCH(bool, write);
        QCOMPARE(numbers().size(), 3);
        QVERIFY(test::stopPostgres());
        QVERIFY(test::startPostgres());
        if (write) {
            m_fx->callFilter(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100002"_s});
            QCOMPARE(numbers().size(), 4);
        } else {
            QCOMPARE(numbers().size(), 3);
        }
    }
};

QTEST_GUILESS_MAIN(TestStoreFaults)
#include "tst_storefaults.moc"
