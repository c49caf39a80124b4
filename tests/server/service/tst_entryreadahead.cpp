#include "ServiceFixture.h"

#include "service/EntryReadAhead.h"
#include "store/SqlStore.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;

// Filter entries read ahead: every entry once and in order whatever the reads ahead,
// and never an entry that a write has changed since it was read.
class TestEntryReadAhead final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_database;
    std::shared_ptr<SqlStore> m_store;

    // Filter "10" (empty in the fixture) holds all eleven articles, 100001 at key 1.
    static FilterPosition at(qint64 after) { return {u"1"_s, u"A"_s, u"10"_s, after}; }

    static QList<qint64> numbers(const QList<FilterEntry>& entries)
    {
        QList<qint64> out;
        for (const FilterEntry& e : entries)
            out.append(e.nr);
        return out;
    }

    // Reads the whole filter the way korvexd serves a session: held entries first.
    static QList<FilterEntry> readAll(EntryReadAhead& readAhead)
    {
        QList<FilterEntry> all;
        qint64 after = 0;
        for (int guard = 0; guard < 100; ++guard) {
            std::optional<FilterEntry> entry;
            if (!readAhead.takeHeld(at(after), &entry))
                entry = readAhead.take(at(after));
            if (!entry)
                return all;
            all.append(*entry);
            after = entry->pos;
        }
        return {};
    }

    // How many entries follow in memory, taking them.
    static int heldCount(EntryReadAhead& readAhead, qint64* after)
    {
        int held = 0;
        std::optional<FilterEntry> entry;
        while (readAhead.takeHeld(at(*after), &entry) && entry) {
            ++held;
            *after = entry->pos;
        }
        return held;
    }

private slots:
    void init()
    {
        m_database = test::newDatabase(m_dir, u"readahead"_s);
        QVERIFY2(!m_database.isEmpty(), qPrintable(test::storeError()));
        m_store = std::make_shared<SqlStore>(m_database, PasswordCost::minimum());
        m_store->replaceAll(test::writeFixture);
        for (qint64 nr = 100001; nr <= 100011; ++nr)
            m_store->addFilterEntry(u"1"_s, u"A"_s, u"10"_s, nr);
    }

    void cleanup() { m_store.reset(); }

    void everyEntryOnceInOrder_data()
    {
        QTest::addColumn<int>("firstAhead");
        QTest::newRow("one ahead") << 1;
        QTest::newRow("two ahead, then doubling") << 2;
        QTest::newRow("all in one read") << 16;
    }

    void everyEntryOnceInOrder()
    {
        QFETCH(int, firstAhead);
        EntryReadAhead readAhead(m_store, firstAhead);
        const QList<FilterEntry> expected = m_store->filterEntriesAfter(u"1"_s, u"A"_s, u"10"_s, 0, 100);
        QCOMPARE(expected.size(), 11);
        const QList<FilterEntry> read = readAll(readAhead);
        QCOMPARE(numbers(read), numbers(expected));
        QCOMPARE(read.last().bezeichnung, expected.last().bezeichnung);
        QCOMPARE(readAll(readAhead).size(), 11); // and again from the start
    }

    // 2 read at the first read, then 4 and 8 as the reader goes on; a read that starts
    // elsewhere (the client asking again for an answer it lost) starts small again.
    void readsMoreAheadWhileTheReaderGoesOn()
    {
        EntryReadAhead readAhead(m_store, 2);
        QCOMPARE(readAhead.heldBytes(), 0);
        qint64 after = readAhead.take(at(0))->pos;
        QVERIFY(readAhead.heldBytes() > 0);
        QCOMPARE(heldCount(readAhead, &after), 1);
        after = readAhead.take(at(after))->pos;
        QCOMPARE(heldCount(readAhead, &after), 3);
        after = readAhead.take(at(after))->pos;
        QCOMPARE(heldCount(readAhead, &after), 4); // 8 asked for, 5 left of eleven
        std::optional<FilterEntry> end{FilterEntry{}};
        QVERIFY(readAhead.takeHeld(at(after), &end)); // the end is known without a read
        QVERIFY(!end);

        const auto again = readAhead.take(at(1));
        QCOMPARE(again->nr, qint64(100002));
        QCOMPARE(heldCount(readAhead, &(after = again->pos)), 1);
    }

    // A write of this korvexd, from any session, is seen by the next read.
    void aWriteOfThisServerIsSeenAtOnce()
    {
        EntryReadAhead readAhead(m_store, 16);
        QCOMPARE(readAhead.take(at(0))->nr, qint64(100001));
        m_store->removeFilterEntry(u"1"_s, u"A"_s, u"10"_s, 2, 100002);
        std::optional<FilterEntry> entry;
        QVERIFY(!readAhead.takeHeld(at(1), &entry));
        QCOMPARE(readAhead.take(at(1))->nr, qint64(100003));

        // Also at the end: a number added after the last entry is read.
        qint64 after = 3;
        heldCount(readAhead, &after);
        m_store->removeFilterEntry(u"1"_s, u"A"_s, u"10"_s, 11, 100011);
        m_store->addFilterEntry(u"1"_s, u"A"_s, u"10"_s, 100011);
        QVERIFY(!readAhead.takeHeld(at(after), &entry));
        QCOMPARE(readAhead.take(at(after))->pos, qint64(12));
    }

    // Another korvexd on the same database (here: another store object) is not heard of;
    // its writes are seen once the entries held are older than the fresh time.
    void aWriteOfAnotherServerIsSeenWithinTheFreshTime()
    {
        SqlStore other(m_database, PasswordCost::minimum());
        EntryReadAhead readAhead(m_store, 16);
        QCOMPARE(readAhead.take(at(0))->nr, qint64(100001));
        other.removeFilterEntry(u"1"_s, u"A"_s, u"10"_s, 2, 100002);
        QThread::msleep(EntryReadAhead::kFreshMs + 50);
        std::optional<FilterEntry> entry;
        QVERIFY(!readAhead.takeHeld(at(1), &entry));
        QCOMPARE(readAhead.take(at(1))->nr, qint64(100003));
    }

    void aFailedReadHoldsNothing()
    {
        EntryReadAhead readAhead(m_store, 16);
        QCOMPARE(readAhead.take(at(0))->nr, qint64(100001));
        test::runSql(m_database, {u"DROP TABLE filter_eintrag"_s});
        QCOMPARE(test::errorNumber([&] { readAhead.take(at(5)); }), int(StoreFailure));
        QCOMPARE(readAhead.heldBytes(), 0);
        std::optional<FilterEntry> entry;
        QVERIFY(!readAhead.takeHeld(at(1), &entry));
    }
};

QTEST_GUILESS_MAIN(TestEntryReadAhead)
#include "tst_entryreadahead.moc"
