#include "ServiceFixture.h"

#include "store/SqlStore.h"
#include "store/StoreWriter.h"

#include <QtTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

// Filter.Auswahl PosLesenBlock: many entries in one call, exactly as the single reads
// would answer them, and writes between two blocks seen as docs/data-model.md says.
class TestEntryBlocks final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ServiceFixture> m_fx;
    std::unique_ptr<ServiceObject> m_filter; // of the fixture's session

    static QVariant callOn(ServiceObject& filter, const QString& method, const QVariantList& args)
    {
        return filter.call(method, args);
    }
    QString block(const QString& filter, const QString& cursor, qint64 count, const QString& typ = u"A"_s)
    {
        return callOn(*m_filter, u"PosLesenBlock"_s, {u"1"_s, filter, typ, cursor, count}).toString();
    }
    // The single reads' answers of the whole filter, from the start.
    QStringList singleReads(const QString& filter)
    {
        QStringList answers;
        QString cursor;
        do {
            answers.append(callOn(*m_filter, u"ArtPosLesen"_s, {u"1"_s, filter, cursor}).toString());
            cursor = answers.constLast().section(u'|', 0, 0);
        } while (!cursor.isEmpty() && answers.size() < 1000);
        return answers;
    }
    // A block's answers, each "cursor|row".
    static QStringList answersIn(const QString& block)
    {
        const QStringList fields = block.split(u'|');
        QStringList answers;
        for (qsizetype i = 0; i + 1 < fields.size(); i += 2)
            answers.append(fields.at(i) + u'|' + fields.at(i + 1));
        return fields.size() % 2 == 0 ? answers : QStringList{u"odd: "_s + block};
    }
    static QString cursorAfter(const QStringList& answers) { return answers.constLast().section(u'|', 0, 0); }
    static QStringList numbersOf(const QStringList& answers)
    {
        QStringList numbers;
        for (const QString& answer : answers) {
            if (!answer.startsWith(u'|'))
                numbers.append(answer.section(u'|', 1).section(u'\n', 0, 0));
        }
        return numbers;
    }
    void save(ServiceSession& session, const QString& method, const QVariantList& args)
    {
        std::unique_ptr<ServiceObject> filter = session.newObject(u"Filter.Auswahl"_s);
        filter->call(method, args);
    }
    static QStringList articles(qint64 first, qint64 last)
    {
        QStringList numbers;
        for (qint64 nr = first; nr <= last; ++nr)
            numbers.append(QString::number(nr));
        return numbers;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::ServiceFixture>();
        QVERIFY(m_fx->ok());
        m_filter = m_fx->session().newObject(u"Filter.Auswahl"_s);
        // Filter 10 holds all eleven articles of the company, 100001 first.
        for (const QString& nr : articles(100001, 100011))
            save(m_fx->session(), u"speichern"_s, {u"1"_s, u"10"_s, u"A"_s, nr});
    }

    void cleanup()
    {
        m_filter.reset();
        m_fx.reset();
    }

    void blocksAnswerWhatTheSingleReadsAnswer_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("one entry a block: the single read's answer") << 1;
        QTest::newRow("three a block") << 3;
        QTest::newRow("eleven: the end in the next block") << 11;
        QTest::newRow("twelve: the end in the same block") << 12;
        QTest::newRow("far more than there are") << 100000;
    }

    // Every entry once and in order, then the end's answer, whatever the block size.
    void blocksAnswerWhatTheSingleReadsAnswer()
    {
        QFETCH(int, count);
        const QStringList expected = singleReads(u"10"_s);
        QCOMPARE(expected.size(), 12);
        QStringList read;
        QString cursor;
        for (int blocks = 0; blocks < 100; ++blocks) {
            const QStringList answers = answersIn(block(u"10"_s, cursor, count));
            QVERIFY2(answers.size() >= 1 && answers.size() <= count, qPrintable(answers.join(u'#')));
            read += answers;
            cursor = cursorAfter(answers);
            if (cursor.isEmpty())
                break;
        }
        QCOMPARE(read, expected);
        QCOMPARE(block(u"10"_s, u""_s, 1), expected.constFirst());
        // After the last entry: the end again ("" would start afresh).
        QCOMPARE(block(u"10"_s, expected.at(expected.size() - 2).section(u'|', 0, 0), 5), u"|"_s);
    }

    void blocksOfEachTypeAndEmptyFilters_data()
    {
        QTest::addColumn<QString>("typ");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("answer");
        QTest::newRow("articles") << u"A"_s << u"1"_s
                                  << u"1|100001\nGießkanne grün 5 l\n1|2|100006\nSpaten Edelstahl\n2|"
                                     "3|100010\nÖlfarbe weiß\n3||"_s;
        QTest::newRow("customers") << u"K"_s << u"1"_s << u"1|10001\nMüller, Jürgen\n1||"_s;
        QTest::newRow("suppliers") << u"L"_s << u"1"_s << u"1|70002\nBäuerle Holzhandel KG\n1||"_s;
        QTest::newRow("empty filter") << u"A"_s << u"2"_s << u"|"_s;
        QTest::newRow("unknown filter") << u"A"_s << u"99"_s << u"|"_s;
        QTest::newRow("the type chooses the filters") << u"K"_s << u"2"_s << u"|"_s;
    }

    void blocksOfEachTypeAndEmptyFilters()
    {
        QFETCH(QString, typ);
        QFETCH(QString, filter);
        QFETCH(QString, answer);
        QCOMPARE(block(filter, u""_s, 10, typ), answer);
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QVariantList>("args");
        QTest::newRow("four arguments") << QVariantList{u"1"_s, u"10"_s, u"A"_s, u""_s};
        QTest::newRow("no count") << QVariantList{u"1"_s, u"10"_s, u"A"_s, u""_s, QVariant()};
        QTest::newRow("count 0") << QVariantList{u"1"_s, u"10"_s, u"A"_s, u""_s, 0};
        QTest::newRow("count below 0") << QVariantList{u"1"_s, u"10"_s, u"A"_s, u""_s, -5};
        QTest::newRow("unknown type") << QVariantList{u"1"_s, u"10"_s, u"X"_s, u""_s, 5};
        QTest::newRow("cursor not a key") << QVariantList{u"1"_s, u"10"_s, u"A"_s, u"x"_s, 5};
    }

    void refusesBadArguments()
    {
        QFETCH(QVariantList, args);
        QCOMPARE(errorNumber([&] { callOn(*m_filter, u"PosLesenBlock"_s, args); }), int(BadArguments));
    }

    // A block holds at most 10,000 entries, whatever it asks for; the rest follows.
    void aBlockHoldsAtMostTenThousand()
    {
        constexpr int Entries = 10005;
        {
            // Numbers that are no articles read with an empty description: enough for this.
            SqlStore store(m_fx->database(), PasswordCost::minimum());
            store.replaceAll([](StoreWriter& w) {
                test::writeFixture(w);
                const qint64 id = w.addFilter(u"1"_s, u"A"_s, u"20"_s, u"GROSS"_s);
                for (int i = 0; i < Entries; ++i)
                    w.addFilterEntry(id, 200001 + i);
            });
        }
        const QStringList first = answersIn(block(u"20"_s, u""_s, 50000));
        QCOMPARE(first.size(), 10000);
        QCOMPARE(first.constLast(), u"10000|210000\n\n10000"_s);
        const QStringList rest = answersIn(block(u"20"_s, cursorAfter(first), 50000));
        QCOMPARE(rest.size(), Entries - 10000 + 1);
        QCOMPARE(rest.at(rest.size() - 2), u"10005|210005\n\n10005"_s);
        QCOMPARE(rest.constLast(), u"|"_s);
    }

    // Writes between two blocks, by this session and by another one, are seen by the next
    // block as far as they lie after the cursor: an added entry comes last (its key is the
    // highest), one removed before its block was read does not come, and one already read
    // stays read. No entry comes twice, none read comes again.
    void writesBetweenBlocksAreSeenByTheNextBlock_data()
    {
        QTest::addColumn<bool>("sameSession");
        QTest::newRow("writes of the same session") << true;
        QTest::newRow("writes of another session") << false;
    }

    void writesBetweenBlocksAreSeenByTheNextBlock()
    {
        QFETCH(bool, sameSession);
        std::unique_ptr<ServiceSession> other = m_fx->newSession();
        ServiceSession& writer = sameSession ? m_fx->session() : *other;
        save(writer, u"loeschen"_s, {u"1"_s, u"10"_s, u"A"_s, 11, 100011});

        QStringList read = answersIn(block(u"10"_s, u""_s, 4)); // 100001 .. 100004
        QCOMPARE(numbersOf(read), articles(100001, 100004));
        // 100002 goes after it was read, 100006 before its block; 100011 comes back, last.
        const QStringList first = singleReads(u"10"_s);
        const QString removedKey = first.at(5).section(u'|', 0, 0); // 100006
        save(writer, u"loeschen"_s, {u"1"_s, u"10"_s, u"A"_s, first.at(1).section(u'|', 0, 0), 100002});
        save(writer, u"loeschen"_s, {u"1"_s, u"10"_s, u"A"_s, removedKey, 100006});
        save(writer, u"speichern"_s, {u"1"_s, u"10"_s, u"A"_s, u"100011"_s});
        for (int blocks = 0; blocks < 20 && !cursorAfter(read).isEmpty(); ++blocks)
            read += answersIn(block(u"10"_s, cursorAfter(read), 4));

        QCOMPARE(numbersOf(read), articles(100001, 100005) + articles(100007, 100011));
        QCOMPARE(read.constLast(), u"|"_s);
        // The entry that came back has a new key, above every other.
        QVERIFY(read.at(read.size() - 2).section(u'|', 0, 0).toLongLong() > 11);
    }
};

QTEST_GUILESS_MAIN(TestEntryBlocks)
#include "tst_entryblocks.moc"
