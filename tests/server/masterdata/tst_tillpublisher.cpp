#include "ServiceFixture.h"
#include "service/Backend.h"
#include "service/TillPublisher.h"

#include <QDir>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

// "SortimentKassa" with korvexd --publish-dir: the tills' file of an article filter,
// written whole or not at all, and a failure that leaves the save standing.
class TestTillPublisher final : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<test::ServiceFixture> m_fx;
    std::unique_ptr<QTemporaryDir> m_tillsDir;
    QDir m_tills;
    std::unique_ptr<Service> m_service;
    std::unique_ptr<ServiceSession> m_session;
    std::unique_ptr<ServiceObject> m_filter;

    void serve(const QString& folder)
    {
        m_filter.reset();
        m_session.reset();
        m_service = openStoreService(m_fx->database(), {PasswordCost::minimum(), {}}, folder);
        m_session = m_service->openSession(u"KORVEX"_s);
        test::ServiceFixture::signOn(*m_session);
        m_filter = m_session->newObject(u"Filter.Auswahl"_s);
    }
    QVariant call(const QString& method, const QVariantList& args) { return m_filter->call(method, args); }
    QString published(const QString& filter)
    {
        QFile file(m_tills.filePath(u"1/sortiment-%1.csv"_s.arg(filter)));
        // The bytes as they are: QString::fromUtf8 would drop the byte order mark.
        return file.open(QIODevice::ReadOnly)
                   ? QString::fromLatin1(file.readAll().toPercentEncoding(" ;`\r\n"))
                   : u"<none>"_s;
    }
    qint64 recorded()
    {
        return test::scalar(m_fx->database(),
                            u"SELECT anzahl FROM sortiment_kassa ORDER BY id DESC LIMIT 1"_s);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<test::ServiceFixture>();
        QVERIFY(m_fx->ok());
        m_tillsDir = std::make_unique<QTemporaryDir>();
        m_tills = QDir(m_tillsDir->path());
        serve(m_tills.path());
    }

    void writesTheFilterInOrderWithDescriptions()
    {
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100011"_s});
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u" 1 "_s}), QVariant(qint64(4)));
        QCOMPARE(published(u"1"_s),
                 QString::fromLatin1("\xEF\xBB\xBFNr;Bezeichnung\r\n100001;Gie\xC3\x9F"
                                     "kanne gr\xC3\xBCn 5 l\r\n100006;Spaten Edelstahl\r\n"
                                     "100010;\xC3\x96lfarbe wei\xC3\x9F\r\n100011;\xC3\x9C"
                                     "bertopf `Terra`\r\n"_ba.toPercentEncoding(" ;`\r\n")));
        QCOMPARE(recorded(), 4);
        // An empty filter gives a file with the header alone; no temporary file stays.
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"2"_s}), QVariant(qint64(0)));
        QCOMPARE(published(u"2"_s), u"%EF%BB%BFNr;Bezeichnung\r\n"_s);
        QCOMPARE(QDir(m_tills.filePath(u"1"_s)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u"sortiment-1.csv"_s, u"sortiment-2.csv"_s}));
    }

    void withoutAFolderOnlyRecords()
    {
        serve(QString());
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"1"_s}), QVariant());
        QCOMPARE(
            test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM sortiment_kassa WHERE anzahl IS NULL"_s),
            1);
        QVERIFY(m_tills.isEmpty());
    }

    void failureNamesTheFolderAndTheSaveStands()
    {
        const QString missing = m_tills.filePath(u"fehlt"_s);
        serve(missing);
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100011"_s});
        QString description;
        try {
            call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        } catch (const ServiceError& e) {
            QCOMPARE(e.number(), int(PublishFailed));
            description = e.description();
        }
        QVERIFY2(description.contains(missing), qPrintable(description));
        QCOMPARE(test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM sortiment_kassa"_s), 0);
        // The entry the save stored is there, and is published once the folder is.
        QVERIFY(QDir().mkpath(missing));
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"1"_s}), QVariant(qint64(4)));
    }

    void refusesNamesThatAreNoNumbers()
    {
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"1"_s, u"../x"_s}); }), int(BadArguments));
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"../1"_s, u"1"_s}); }), int(BadArguments));
        QVERIFY(m_tills.isEmpty());
    }

    // A till that reads the folder while korvexd publishes again and again sees a whole
    // file each time: the old one or the new one.
    void aReaderNeverSeesHalfAFile()
    {
        for (int nr = 100001; nr <= 100011; ++nr)
            call(u"speichern"_s, {u"1"_s, u"2"_s, u"A"_s, QString::number(nr)});
        call(u"SortimentKassa"_s, {u"1"_s, u"2"_s});
        const QString path = m_tills.filePath(u"1/sortiment-2.csv"_s);
        std::atomic<bool> stop = false;
        std::atomic<int> reads = 0;
        std::atomic<int> torn = 0;
        std::thread reader([&] {
            while (!stop) {
                QFile file(path);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const QByteArray bytes = file.readAll();
                const qsizetype lines = bytes.count("\r\n");
                if (!bytes.startsWith("\xEF\xBB\xBFNr;Bezeichnung\r\n") || !bytes.endsWith("\r\n") ||
                    (lines != 11 && lines != 12))
                    ++torn;
                ++reads;
            }
        });
        for (int i = 0; i < 200; ++i) {
            if (i % 2 == 0)
                call(u"loeschen"_s, {u"1"_s, u"2"_s, u"A"_s, u"%1"_s.arg(11 + i / 2), u"100011"_s});
            else
                call(u"speichern"_s, {u"1"_s, u"2"_s, u"A"_s, u"100011"_s});
            call(u"SortimentKassa"_s, {u"1"_s, u"2"_s});
        }
        stop = true;
        reader.join();
        QVERIFY(reads > 0);
        QCOMPARE(torn.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTillPublisher)
#include "tst_tillpublisher.moc"
