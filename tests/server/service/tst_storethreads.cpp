#include "ServiceFixture.h"

#include "store/SqlStore.h"
#include "store/StoreError.h"

#include <QSqlDatabase>
#include <QtTest>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;

// One store called from several threads at once, as korvexd's workers call it: each
// thread has its own connection, writes wait for each other instead of failing, and
// every acknowledged write is there exactly once.
class TestStoreThreads final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqlStore> m_store;

    // All entries of filter "T" of type A, read through the store in pages of three.
    QList<FilterEntry> entries()
    {
        QList<FilterEntry> all;
        qint64 pos = 0;
        for (QList<FilterEntry> page; !(page = m_store->filterEntriesAfter(u"1"_s, u"A"_s, u"T"_s, pos, 3)).isEmpty();) {
            all.append(page);
            pos = page.last().pos;
        }
        return all;
    }

private slots:
    void init()
    {
        const QString database = test::newDatabase(m_dir, u"threads"_s);
        QVERIFY2(!database.isEmpty(), qPrintable(test::storeError()));
        m_store = std::make_unique<SqlStore>(database, PasswordCost::minimum());
        m_store->replaceAll(test::writeFixture);
    }

    void cleanup() { m_store.reset(); }

    void writersAndReadersAtOnce_data()
    {
        QTest::addColumn<int>("writers");
        QTest::addColumn<int>("readers");
        QTest::newRow("writers only") << 6 << 0;
        QTest::newRow("writers beside readers") << 4 << 4;
    }

    void writersAndReadersAtOnce()
    {
        QFETCH(int, writers);
        QFETCH(int, readers);
        constexpr int perWriter = 40;
        std::atomic<bool> writing{true};
        std::atomic<int> failures{0};
        std::atomic<int> reads{0};
        std::vector<QList<qint64>> acknowledged(static_cast<size_t>(writers));
        std::vector<std::thread> threads;
        for (int w = 0; w < writers; ++w) {
            threads.emplace_back([&, w] {
                for (int i = 0; i < perWriter; ++i) {
                    const qint64 nr = 500000 + w * 1000 + i;
                    try {
                        m_store->addFilterEntry({u"1"_s, u"A"_s, u"T"_s}, nr, test::fixtureAuthor());
                        // Every write a second time: an entry already there stays one entry.
                        m_store->addFilterEntry({u"1"_s, u"A"_s, u"T"_s}, nr, test::fixtureAuthor());
                        acknowledged[size_t(w)].append(nr);
                    } catch (const StoreError&) {
                        ++failures;
                    }
                }
            });
        }
        for (int r = 0; r < readers; ++r) {
            threads.emplace_back([&] {
                while (writing) {
                    try {
                        if (m_store->description(u"1"_s, u"A"_s, 100006) == u"Spaten Edelstahl"_s)
                            ++reads;
                        m_store->filterEntriesAfter(u"1"_s, u"A"_s, u"1"_s, 0, 1);
                    } catch (const StoreError&) {
                        ++failures;
                    }
                }
            });
        }
        for (int w = 0; w < writers; ++w)
            threads[size_t(w)].join();
        writing = false;
        for (auto& thread : threads) {
            if (thread.joinable())
                thread.join();
        }

        QCOMPARE(failures.load(), 0);
        QCOMPARE(reads.load() > 0, readers > 0);
        QMap<qint64, int> seen;
        QSet<qint64> keys;
        for (const FilterEntry& entry : entries()) {
            ++seen[entry.nr];
            keys.insert(entry.pos);
        }
        int total = 0;
        for (const auto& list : acknowledged) {
            for (qint64 nr : list)
                QCOMPARE(seen.value(nr), 1);
            total += int(list.size());
        }
        QCOMPARE(total, writers * perWriter);
        QCOMPARE(int(seen.size()), total);
        QCOMPARE(int(keys.size()), total); // no position key handed out twice
    }

    // Servers starting at once on an empty database: one makes the tables, the others
    // wait for it and find them made.
    void storesOpenedAtOnceOnAnEmptyDatabase()
    {
        QTemporaryDir dir;
        const QString database = test::newDatabase(dir, u"empty"_s);
        QVERIFY2(!database.isEmpty(), qPrintable(test::storeError()));
        constexpr int kStores = 4;
        std::atomic<int> opened{0};
        QStringList failures;
        std::mutex failuresMutex;
        std::vector<std::thread> threads;
        for (int i = 0; i < kStores; ++i) {
            threads.emplace_back([&] {
                try {
                    SqlStore store(database, PasswordCost::minimum());
                    if (!store.setting(u"FA0"_s))
                        ++opened;
                } catch (const StoreError& error) {
                    const std::lock_guard lock(failuresMutex);
                    failures.append(error.description());
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(opened.load(), kStores);
    }

    // A thread's connection closes when the thread ends, the others' when the store goes.
    void connectionsCloseWithTheirThreadAndTheStore()
    {
        const auto storeConnections = [] {
            int count = 0;
            for (const QString& name : QSqlDatabase::connectionNames())
                count += name.startsWith(u"korvexd-store-"_s) ? 1 : 0;
            return count;
        };
        const int before = storeConnections();
        QVERIFY(before >= 1); // this thread's, from init()
        std::thread([&] { QVERIFY(m_store->setting(u"FA0"_s).has_value()); }).join();
        QCOMPARE(storeConnections(), before);

        std::atomic<bool> release{false};
        std::atomic<bool> called{false};
        std::thread idle([&] {
            m_store->setting(u"FA0"_s);
            called = true;
            while (!release)
                std::this_thread::yield();
        });
        while (!called)
            std::this_thread::yield();
        QCOMPARE(storeConnections(), before + 1);
        m_store.reset(); // the idle thread's connection closes with the store
        QCOMPARE(storeConnections(), 0);
        release = true;
        idle.join();
    }
};

QTEST_GUILESS_MAIN(TestStoreThreads)
#include "tst_storethreads.moc"
