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

    // Answers for the test: "pos nr", "" at the end of the filter.
    static QString answer(const std::optional<FilterEntry>& entry)
    {
        return entry ? u"%1 %2"_s.arg(entry->pos).arg(entry->nr) : QString();
    }
    static qint64 posOf(const QString& answer) { return answer.section(u' ', 0, 0).toLongLong(); }
    static qint64 nrOf(const QString& answer) { return answer.section(u' ', 1, 1).toLongLong(); }

    EntryReadAhead readAhead(int firstAhead) { return EntryReadAhead(m_store, answer, firstAhead); }

    // Reads the whole filter the way korvexd serves a session: held answers first.
    static QStringList readAll(EntryReadAhead& readAhead)
    {
        QStringList all;
        qint64 after = 0;
        for (int guard = 0; guard < 100; ++guard) {
            const std::optional<QString> held = readAhead.takeHeld(at(after));
            const QString read = held ? *held : readAhead.take(at(after));
            if (read.isEmpty())
                return all;
            all.append(read);
            after = posOf(read);
        }
        return {};
    }

    // How many entries follow in memory, taking them.
    static int heldCount(EntryReadAhead& readAhead, qint64* after)
    {
        int held = 0;
        for (;;) {
            const std::optional<QString> read = readAhead.takeHeld(at(*after));
            if (!read || read->isEmpty())
                return held;
            *after = posOf(*read);
            ++held;
        }
    }

private slots:
    void init()
    {
        m_database = test::newDatabase(m_dir, u"readahead"_s);
        QVERIFY2(!m_database.isEmpty(), qPrintable(test::storeError()));
        m_store = std::make_shared<SqlStore>(m_database, PasswordCost::minimum());
        m_store->replaceAll(test::writeFixture);
        for (qint64 nr = 100001; nr <= 100011; ++nr)
            m_store->addFilterEntry({u"1"_s, u"A"_s, u"10"_s}, nr, test::fixtureAuthor());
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
        EntryReadAhead reader = readAhead(firstAhead);
        QStringList expected;
        for (const FilterEntry& entry : m_store->filterEntriesAfter(u"1"_s, u"A"_s, u"10"_s, 0, 100))
            expected.append(answer(entry));
        QCOMPARE(expected.size(), 11);
        QCOMPARE(readAll(reader), expected);
        QCOMPARE(readAll(reader), expected); // and again from the start
    }

    // 2 read at the first read, then 4 and 8 as the reader goes on; a read that starts
    // elsewhere (the client asking again for an answer it lost) starts small again.
    void readsMoreAheadWhileTheReaderGoesOn()
    {
        EntryReadAhead reader = readAhead(2);
        QCOMPARE(reader.heldBytes(), 0);
        qint64 after = posOf(reader.take(at(0)));
        QVERIFY(reader.heldBytes() > 0);
        QCOMPARE(heldCount(reader, &after), 1);
        after = posOf(reader.take(at(after)));
        QCOMPARE(heldCount(reader, &after), 3);
        after = posOf(reader.take(at(after)));
        QCOMPARE(heldCount(reader, &after), 4); // 8 asked for, 5 left of eleven
        QCOMPARE(reader.takeHeld(at(after)), QString()); // the end is known without a read

        const QString again = reader.take(at(1));
        QCOMPARE(nrOf(again), qint64(100002));
        after = posOf(again);
        QCOMPARE(heldCount(reader, &after), 1);
    }

    // A write of this korvexd, from any session, is seen by the next read.
    void aWriteOfThisServerIsSeenAtOnce()
    {
        EntryReadAhead reader = readAhead(16);
        QCOMPARE(nrOf(reader.take(at(0))), qint64(100001));
        m_store->removeFilterEntry({u"1"_s, u"A"_s, u"10"_s}, 2, 100002, test::fixtureAuthor());
        QVERIFY(!reader.takeHeld(at(1)));
        QCOMPARE(nrOf(reader.take(at(1))), qint64(100003));

        // Also at the end: a number added after the last entry is read.
        qint64 after = 3;
        heldCount(reader, &after);
        QCOMPARE(after, qint64(11));
        m_store->removeFilterEntry({u"1"_s, u"A"_s, u"10"_s}, 11, 100011, test::fixtureAuthor());
        m_store->addFilterEntry({u"1"_s, u"A"_s, u"10"_s}, 100011, test::fixtureAuthor());
        QVERIFY(!reader.takeHeld(at(after)));
        QCOMPARE(posOf(reader.take(at(after))), qint64(12));
    }

    // A write that ends while the entries are read: the call still gets its entry (an
    // empty answer would end the client's list there), and the next call reads again.
    void aWriteDuringTheReadStillAnswersTheCall()
    {
        bool written = false;
        const auto writingAnswer = [&](const std::optional<FilterEntry>& entry) {
            if (!std::exchange(written, true))
                m_store->removeFilterEntry({u"1"_s, u"A"_s, u"10"_s}, 5, 100005, test::fixtureAuthor());
            return answer(entry);
        };
        EntryReadAhead reader(m_store, writingAnswer, 16);
        QCOMPARE(nrOf(reader.take(at(0))), qint64(100001));
        QVERIFY(!reader.takeHeld(at(1)));
        QList<qint64> rest;
        for (QString read = reader.take(at(1)); !read.isEmpty(); read = reader.take(at(posOf(read)))) {
            rest.append(nrOf(read));
            QVERIFY(rest.size() < 20);
        }
        QCOMPARE(rest, (QList<qint64>{100002, 100003, 100004, 100006, 100007, 100008, 100009, 100010, 100011}));
    }

    // Another korvexd on the same database (here: another store object) is not heard of;
    // its writes are seen once the entries held are older than the fresh time.
    void aWriteOfAnotherServerIsSeenWithinTheFreshTime()
    {
        SqlStore other(m_database, PasswordCost::minimum());
        EntryReadAhead reader = readAhead(16);
        QCOMPARE(nrOf(reader.take(at(0))), qint64(100001));
        other.removeFilterEntry({u"1"_s, u"A"_s, u"10"_s}, 2, 100002, test::fixtureAuthor());
        QThread::msleep(EntryReadAhead::kFreshMs + 50);
        QVERIFY(!reader.takeHeld(at(1)));
        QCOMPARE(nrOf(reader.take(at(1))), qint64(100003));
    }

    void aFailedReadHoldsNothing()
    {
        EntryReadAhead reader = readAhead(16);
        QCOMPARE(nrOf(reader.take(at(0))), qint64(100001));
        test::runSql(m_database, {u"DROP TABLE filter_eintrag"_s});
        QCOMPARE(test::errorNumber([&] { reader.take(at(5)); }), int(StoreFailure));
        QCOMPARE(reader.heldBytes(), 0);
        QVERIFY(!reader.takeHeld(at(1)));
    }
};

QTEST_GUILESS_MAIN(TestEntryReadAhead)
#include "tst_entryreadahead.moc"
