#include "ServiceFixture.h"
#include "csv/FileError.h"
#include "service/Backend.h"
#include "service/TillPublisher.h"

#include <QDir>
#include <QRegularExpression>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <sys/stat.h>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using korvexd::test::errorNumber;

namespace {

// The count ("Stand") in the first entry of a tills' file; -1 when it names none.
qint64 standIn(const QByteArray& file)
{
    const QList<QByteArray> lines = file.split('\n');
    if (lines.size() < 3 || !lines.at(0).contains(";Stand;Zeit"))
        return -1;
    bool ok = false;
    const qint64 stand = lines.at(1).split(';').value(2).toLongLong(&ok);
    return ok ? stand : -1;
}

} // namespace

// "SortimentKassa" with korvexd --publish-dir: the tills' file of an article filter,
// written whole or not at all, never replaced by an older one, gone with its filter, and a
// failure that leaves the save standing.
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
    QString path(const QString& filter) const
    {
        return m_tills.filePath(u"1/sortiment-%1.csv"_s.arg(filter));
    }
    // The file's bytes as they are (QString::fromUtf8 would drop the byte order mark), its
    // time as "ZEIT".
    QString published(const QString& filter)
    {
        QFile file(path(filter));
        if (!file.open(QIODevice::ReadOnly))
            return u"<none>"_s;
        return QString::fromLatin1(file.readAll().toPercentEncoding(" ;`\r\n"))
            .replace(QRegularExpression(u"\\d{4}-\\d\\d-\\d\\dT\\d\\d%3A\\d\\d%3A\\d\\dZ"_s), u"ZEIT"_s);
    }
    qint64 recorded()
    {
        return test::scalar(m_fx->database(),
                            u"SELECT anzahl FROM sortiment_kassa ORDER BY id DESC LIMIT 1"_s);
    }
    qint64 stand(const QString& filter)
    {
        return call(u"Stand"_s, {u"1"_s, filter, u"A"_s}).toString().section(u'|', 0, 0).toLongLong();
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
        const QByteArray count = QByteArray::number(stand(u"1"_s));
        const QByteArray file = "\xEF\xBB\xBFNr;Bezeichnung;Stand;Zeit\r\n"
                                "100001;Gie\xC3\x9F"
                                "kanne gr\xC3\xBCn 5 l;" +
                                count +
                                ";ZEIT\r\n"
                                "100006;Spaten Edelstahl;" +
                                count +
                                ";ZEIT\r\n"
                                "100010;\xC3\x96lfarbe wei\xC3\x9F;" +
                                count +
                                ";ZEIT\r\n"
                                "100011;\xC3\x9C"
                                "bertopf `Terra`;" +
                                count + ";ZEIT\r\n";
        QCOMPARE(published(u"1"_s), QString::fromLatin1(file.toPercentEncoding(" ;`\r\n")));
        QCOMPARE(recorded(), 4);
        // An empty filter gives a file with the header alone; no temporary file stays.
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"2"_s}), QVariant(qint64(0)));
        QCOMPARE(published(u"2"_s), u"%EF%BB%BFNr;Bezeichnung;Stand;Zeit\r\n"_s);
        QCOMPARE(QDir(m_tills.filePath(u"1"_s)).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{u".sortiment.lock"_s, u"sortiment-1.csv"_s, u"sortiment-2.csv"_s}));
    }

    // Till software reads the folder as another user: whatever korvexd's umask (the
    // service's is 0077), the company's folder and the files are readable by all.
    void filesAreReadableByAllWhateverTheUmask()
    {
        const mode_t before = ::umask(0077);
        const auto restore = qScopeGuard([before] { ::umask(before); });
        call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        const auto mode = [](const QString& file) {
            struct stat s {};
            return ::stat(QFile::encodeName(file).constData(), &s) == 0 ? int(s.st_mode & 07777) : -1;
        };
        QCOMPARE(mode(m_tills.filePath(u"1"_s)), 0755);
        QCOMPARE(mode(path(u"1"_s)), 0644);
        // A folder an older korvexd made under that umask is opened up too.
        QVERIFY(::chmod(QFile::encodeName(m_tills.filePath(u"1"_s)).constData(), 0700) == 0);
        call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        QCOMPARE(mode(m_tills.filePath(u"1"_s)), 0755);
        QCOMPARE(mode(path(u"1"_s)), 0644);
    }

    // A filter that does not exist gets no file and answers UnknownFilter, with a
    // tills' folder or without; one deleted takes its file with it.
    void aFilterThatIsNotThereHasNoFile_data()
    {
        QTest::addColumn<bool>("withFolder");
        QTest::newRow("tills' folder") << true;
        QTest::newRow("no tills' folder") << false;
    }

    void aFilterThatIsNotThereHasNoFile()
    {
        QFETCH(bool, withFolder);
        if (!withFolder)
            serve(QString());
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"1"_s, u"99"_s}); }), int(UnknownFilter));
        QVERIFY(!QFile::exists(path(u"99"_s)));
        QCOMPARE(test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM sortiment_kassa"_s), 0);

        call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        QCOMPARE(QFile::exists(path(u"1"_s)), withFolder);
        call(u"entfernen"_s, {u"1"_s, u"1"_s, u"A"_s});
        QVERIFY(!QFile::exists(path(u"1"_s)));
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"1"_s, u"1"_s}); }), int(UnknownFilter));
        QVERIFY(!QFile::exists(path(u"1"_s)));
    }

    // A company folder replaced by a symbolic link is not followed: nothing is written
    // where it points, and the error says why.
    void aLinkInTheFolderIsNotFollowed()
    {
        QTemporaryDir elsewhere;
        QVERIFY(QFile::link(elsewhere.path(), m_tills.filePath(u"1"_s)));
        QString description;
        try {
            call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        } catch (const ServiceError& e) {
            QCOMPARE(e.number(), int(PublishFailed));
            description = e.description();
        }
        QVERIFY2(description.contains(u"symbolischer Link"_s), qPrintable(description));
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden), QStringList());

        // A link in place of a till's file is replaced by the file, its target left alone.
        QVERIFY(QFile::remove(m_tills.filePath(u"1"_s)));
        QVERIFY(m_tills.mkdir(u"1"_s));
        const QString target = elsewhere.filePath(u"fremd.csv"_s);
        QFile other(target);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("fremd") == 5);
        other.close();
        QVERIFY(QFile::link(target, path(u"1"_s)));
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"1"_s}), QVariant(qint64(3)));
        QVERIFY(!QFileInfo(path(u"1"_s)).isSymLink());
        QVERIFY(other.open(QIODevice::ReadOnly));
        QCOMPARE(other.readAll(), "fremd"_ba);
    }

    // Two sessions save the same filter and hand it over, again and again, while a till
    // reads the file: the count it carries never goes back, and the last file holds what
    // the database holds.
    void twoSessionsNeverSendTheTillsBack()
    {
        call(u"speichern"_s, {u"1"_s, u"2"_s, u"A"_s, u"100001"_s});
        call(u"SortimentKassa"_s, {u"1"_s, u"2"_s});
        std::atomic<bool> stop = false;
        std::atomic<int> reads = 0;
        std::atomic<int> backwards = 0;
        std::atomic<int> failures = 0;
        std::thread reader([&] {
            qint64 last = -1;
            while (!stop) {
                QFile file(path(u"2"_s));
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                const qint64 now = standIn(file.readAll());
                if (now < last || now < 0)
                    ++backwards;
                last = std::max(last, now);
                ++reads;
            }
        });
        std::vector<std::unique_ptr<ServiceSession>> sessions;
        std::vector<std::thread> writers;
        for (const QString& nr : {u"100006"_s, u"100010"_s}) {
            sessions.push_back(m_service->openSession(u"KORVEX"_s));
            test::ServiceFixture::signOn(*sessions.back());
            writers.emplace_back([&, nr, session = sessions.back().get()] {
                const auto connection = m_service->connectThread();
                try {
                    const auto filter = session->newObject(u"Filter.Auswahl"_s);
                    for (int i = 0; i < 40; ++i) {
                        if (i % 2 == 0)
                            filter->call(u"speichern"_s, {u"1"_s, u"2"_s, u"A"_s, nr});
                        else
                            filter->call(u"aendern"_s, {u"1"_s, u"2"_s, u"A"_s, QString(), nr, QString()});
                        filter->call(u"SortimentKassa"_s, {u"1"_s, u"2"_s});
                    }
                } catch (const ServiceError&) {
                    ++failures;
                }
            });
        }
        for (std::thread& writer : writers)
            writer.join();
        stop = true;
        reader.join();
        QCOMPARE(failures.load(), 0);
        QVERIFY(reads > 0);
        QCOMPARE(backwards.load(), 0);
        QFile file(path(u"2"_s));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray last = file.readAll();
        QCOMPARE(standIn(last), stand(u"2"_s));
        QCOMPARE(last.count("\r\n") - 1, 1); // 100001, the others removed last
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

    void failureNamesTheFolderAndItsReasonInGerman_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("missing") << u"fehlt"_s << u"fehlt"_s;
        QTest::newRow("a file") << u"datei"_s << u"ist kein Ordner"_s;
    }

    void failureNamesTheFolderAndItsReasonInGerman()
    {
        QFETCH(QString, folder);
        QFETCH(QString, reason);
        const QString tills = m_tills.filePath(folder);
        if (folder == u"datei"_s) {
            QFile file(tills);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        serve(tills);
        call(u"speichern"_s, {u"1"_s, u"1"_s, u"A"_s, u"100011"_s});
        QString description;
        try {
            call(u"SortimentKassa"_s, {u"1"_s, u"1"_s});
        } catch (const ServiceError& e) {
            QCOMPARE(e.number(), int(PublishFailed));
            description = e.description();
        }
        QCOMPARE(description,
                 u"Filter 1 ist gespeichert, aber nicht an die Kassen übergeben: Ordner %1: %2"_s.arg(
                     tills, reason));
        QCOMPARE(test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM sortiment_kassa"_s), 0);
        // The entry the save stored is there, and is published once the folder is.
        QVERIFY(!QFile::exists(tills) || QFile::remove(tills));
        QVERIFY(QDir().mkpath(tills));
        QCOMPARE(call(u"SortimentKassa"_s, {u"1"_s, u"1"_s}), QVariant(qint64(4)));
    }

    void diskErrorsAreSaidInGerman()
    {
        QCOMPARE(csv::fileError(ENOSPC), u"kein Platz mehr auf dem Datenträger"_s);
        QCOMPARE(csv::fileError(EACCES), u"keine Berechtigung"_s);
        QVERIFY(csv::fileError(EXDEV).startsWith(u"Systemfehler %1 ("_s.arg(EXDEV)));
    }

    void refusesNamesThatAreNoNumbers()
    {
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"1"_s, u"../x"_s}); }), int(BadArguments));
        // A company that is not the signed-on one is refused before anything is written,
        // a path as much as another company's number.
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"../1"_s, u"1"_s}); }), int(ForeignCompany));
        QCOMPARE(errorNumber([&] { call(u"SortimentKassa"_s, {u"2"_s, u"1"_s}); }), int(ForeignCompany));
        QVERIFY(m_tills.isEmpty());
        QCOMPARE(test::scalar(m_fx->database(), u"SELECT COUNT(*) FROM sortiment_kassa"_s), 0);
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
                if (!bytes.startsWith("\xEF\xBB\xBFNr;Bezeichnung;Stand;Zeit\r\n") ||
                    !bytes.endsWith("\r\n") || (lines != 11 && lines != 12))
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
