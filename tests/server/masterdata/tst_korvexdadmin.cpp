/*
 * Tests korvexd's administrator commands (import, export, backup, publishing filters to the tills,
 * exit codes) by running the binary as a child process against the database that a live
 * KorvexdProcess, started in init() and stopped in cleanup(), serves. Saver runs a session on its
 * own thread that saves and reads filter entries in a loop, counting answers in atomics. The
 * concurrent tests follow one order: start a Saver, wait for a number of acknowledged saves, run
 * the blocking command, wait for as many more, then stop the Saver before reading its counters.
 * Only after that do they compare the counters with the database or the backup copy.
 */
#include "KorvexdProcess.h"
#include "RawClient.h"
#include "StoreUnderTest.h"

#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Request;
using korvex::test::KorvexdProcess;

namespace {

// A session that saves articles into the demo's empty article filter 5, one request at a
// time, until told to stop (after the demo's 2,000 articles it saves them again, which
// stores nothing new); acknowledged counts the saves korvexd answered as done. While an
// import writes, korvexd answers 5024 and the save is asked again, as the client does.
class Saver final {
public:
    // The thread starts in the initializer list and calls run at once; m_stop and the counters are
    // declared before m_thread, so they are built before the thread touches them.
    explicit Saver(quint16 port)
        : m_thread([this, port] { run(port); })
    {
    }
    // Stopping here keeps the thread from outliving the counters it writes, also when a failed
    // check leaves the test early.
    ~Saver() { stop(); }
    Q_DISABLE_COPY_MOVE(Saver)

    void stop()
    {
        // The loop reads m_stop only between rounds, so join waits for the current save, its
        // retries and its read; joinable() makes a second call (stop, then the destructor) a
        // no-op.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    // Saves answered ok; a save counts once, however often it was retried.
    std::atomic<int> acknowledged = 0;
    // Failed sign-ons, and saves whose last answer was missing or an error other than
    // kImportRunning.
    std::atomic<int> failed = 0;
    // Reads after a save whose listing began with article 100001.
    std::atomic<int> entriesRead = 0;
    // Retries made because an import was writing.
    std::atomic<int> waitedForImport = 0;
    // Article numbers cycle through 100001 to 102000: save 2000 asks for 100001 again.
    static constexpr int kArticles = 2000;
    // The error number korvexd answers while an import holds the database.
    static constexpr qint64 kImportRunning = 5024;
    // The entries the answered saves left in the filter.
    int stored() const { return std::min(acknowledged.load(), kArticles); }

private:
    // A failed hello or sign-on counts one failure and ends the thread; the waiting tests then
    // time out and their failed check fails.
    void run(quint16 port)
    {
        // The client lives on this thread only; every request here is made and answered in turn.
        RawClient client(port);
        if (!client.hello() || !client.signOn()) {
            ++failed;
            return;
        }
        // One filter object serves the whole loop.
        const qint64 filter = client.newObject(u"Filter.Auswahl"_s);
        // i counts every round, so i % kArticles picks the next article number.
        for (int i = 0; !m_stop; ++i) {
            // Arguments: company 1, filter 5, type A, and the article number.
            const Request save = Request::call(filter, u"speichern"_s,
                                               {u"1"_s, u"5"_s, u"A"_s, QString::number(100001 + i % kArticles)});
            // A missing answer (no optional value) is treated as a failure below.
            auto saved = client.request(save);
            // The same request is asked again every 250 ms for as long as the answer is
            // kImportRunning; any other answer ends the retries.
            for (; saved && saved->errorNumber == kImportRunning; saved = client.request(save)) {
                ++waitedForImport;
                std::this_thread::sleep_for(std::chrono::milliseconds(250));
            }
            // A missing answer counts as failed, just like an error.
            if (saved && saved->ok())
                ++acknowledged;
            else
                ++failed;
            // and reads what it saved, as the grid does after a save
            const QString entry =
                client.call(filter, u"ArtPosLesen"_s, {u"1"_s, u"5"_s, QString()}).toString();
            // The first save stores 100001, so every listing after an acknowledged save should
            // start with it; the import test compares this count with acknowledged.
            if (entry.startsWith(u"1|100001\n"_s))
                ++entriesRead;
        }
    }

    // Written by the caller's thread in stop() and read by the saver's thread; atomic for that
    // reason.
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// What a finished korvexd run left: exit code and both output streams.
struct Command {
    // Stays -1 when the process did not finish in time.
    int exitCode = -1;
    QString out;
    QString err;
};

// Blocks until korvexd exits, up to 240,000 ms; on a timeout it returns exitCode -1 with empty
// output, which fails any check for exit code 0.
Command runKorvexd(const QStringList& arguments)
{
    QProcess process;
    // An empty configuration, as the test servers have: an installed korvexd's settings stay out.
    process.start(KorvexdProcess::binaryPath(), QStringList{u"--config"_s, u"/dev/null"_s} + arguments);
    Command result;
    // The output is read only after the process has ended, so it is buffered in full.
    if (!process.waitForFinished(240000))
        return result;
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// korvexd's administrator commands on a database that a running korvexd serves, while a
// session saves and reads: on SQLite and, as _postgresql, on PostgreSQL.
class TestKorvexdAdmin final : public QObject {
    Q_OBJECT

private:
    // One temporary directory for the test object; every test adds its own files to it.
    QTemporaryDir m_dir;
    QString m_database;
    std::unique_ptr<KorvexdProcess> m_server;

private slots:
    void init()
    {
        // A static counter gives every test function and data row its own database (admin1,
        // admin2, …), so no test sees another's writes.
        static int databases = 0;
        m_database = korvexd::test::newDatabase(m_dir, u"admin%1"_s.arg(++databases));
        // newDatabase returns an empty string on failure; storeError() says why.
        QVERIFY2(!m_database.isEmpty(), qPrintable(korvexd::test::storeError()));
        KorvexdProcess::Options options;
        options.databasePath = m_database;
        // Each test gets its own running server on its own database; cleanup() stops it.
        m_server = std::make_unique<KorvexdProcess>(options);
        QVERIFY2(m_server->isRunning(), qPrintable(m_server->errorText()));
    }

    // Resetting the pointer stops the server after every test, including one that failed.
    void cleanup() { m_server.reset(); }

    void importWhileSessionsReadAndSave()
    {
        // 20,000 articles, 300001 to 320000, beneath a header row; all of them are new, as the
        // count checked below requires.
        const QString file = m_dir.filePath(u"artikel.csv"_s);
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("Nr;Bezeichnung;Aktiv\n");
        for (int nr = 300001; nr <= 320000; ++nr)
            out.write(QByteArray::number(nr) + ";Importierter Artikel " + QByteArray::number(nr) + ";J\n");
        out.close();

        Saver saver(m_server->port());
        // Twenty saves first, so the import starts while the session is already saving.
        QTRY_VERIFY_WITH_TIMEOUT(saver.acknowledged >= 20, 30000);
        // runKorvexd blocks for the whole import while the Saver thread keeps saving and retrying.
        const Command import =
            runKorvexd({u"--db"_s, m_database, u"--import"_s, u"articles"_s, u"--company"_s, u"1"_s, file});
        // The count when the import returned; twenty more show that saves go through again
        // afterwards.
        const int savedDuringImport = saver.acknowledged;
        QTRY_VERIFY_WITH_TIMEOUT(saver.acknowledged >= savedDuringImport + 20, 30000);
        // Stopping before any counter is read makes the counts final.
        saver.stop();

        QVERIFY2(import.exitCode == 0, qPrintable(import.err));
        QCOMPARE(import.out, u"articles: 20000 neu, 0 geändert, 0 entfernt\n"_s);
        // No failures: every save that met the import was retried until it went through.
        QCOMPARE(saver.failed.load(), 0);
        // Every acknowledged save was followed by a read that found entry 100001.
        QCOMPARE(saver.entriesRead.load(), saver.acknowledged.load());
        // Filter 5 of company 1 holds exactly stored() entries, that is min(acknowledged, 2000).
        QCOMPARE(korvexd::test::scalar(m_database,
                                       u"SELECT COUNT(*) FROM filter_eintrag e JOIN filter f ON f.id ="
                                       " e.filter_id WHERE f.firma = '1' AND f.typ = 'A' AND f.nr = '5'"_s),
                 saver.stored());
        QCOMPARE(korvexd::test::scalar(m_database, u"SELECT COUNT(*) FROM artikel WHERE nr > 300000"_s),
                 20000);
        // The imported articles are served at once, by their search key.
        RawClient client(m_server->port());
        // A second, fresh session on the same server.
        QVERIFY(client.hello() && client.signOn());
        const qint64 windows = client.newObject(u"KX.Windows"_s);
        client.call(windows, u"Xecute"_s, {u"S FIRMA=1,FIL=0,PERSONAL=\"DEM\""_s});
        // No article is numbered 31999, so the lowercase text is expected to find first the
        // article 319990, whose description starts with it.
        QVERIFY(
            client
                .call(windows, u"Xecute"_s,
                      {u"D GETARF^KXCLSU(\"importierter artikel 31999\",\"\",\"\",\"\",\"\",\"\",\"\")"_s})
                .toString()
                .startsWith(u"319990`Importierter Artikel 319990`"_s));
    }

    // Every kind of the demo company goes out and comes back unchanged, its user KLE with
    // the "j" that does not sign on among them.
    void theDemoCompanyComesBackAsExported_data()
    {
        // One row per kind, named by the kind.
        QTest::addColumn<QString>("kind");
        for (const char* kind : {"users", "articles", "customers", "suppliers", "customer-groups", "filters",
                                 "filter-entries"})
            QTest::newRow(kind) << QString::fromLatin1(kind);
    }

    void theDemoCompanyComesBackAsExported()
    {
        QFETCH(QString, kind);
        const QString file = m_dir.filePath(kind + u".csv"_s);
        // Export and import use the same file and the same database.
        const Command exported = runKorvexd({u"--db"_s, m_database, u"--export"_s, kind, u"--company"_s, u"1"_s, file});
        QVERIFY2(exported.exitCode == 0, qPrintable(exported.err));
        const Command imported = runKorvexd({u"--db"_s, m_database, u"--import"_s, kind, u"--company"_s, u"1"_s, file});
        QVERIFY2(imported.exitCode == 0, qPrintable(imported.err));
        // Zero new, changed and removed rows mean the export holds the company exactly as stored.
        QCOMPARE(imported.out, kind + u": 0 neu, 0 geändert, 0 entfernt\n"_s);
    }

    // The documented exit codes, and a --db that names no database: only the commands that
    // are asked to make one make it.
    void commandsKeepTheirExitCodes_data()
    {
        QTest::addColumn<QStringList>("arguments"); // %1: the test's database, %2: a path that is none
        // The expected exit code.
        QTest::addColumn<int>("exitCode");
        // The start of the expected standard error output; %2 is replaced there as well.
        QTest::addColumn<QString>("said");
        QTest::addColumn<bool>("made"); // whether %2 exists afterwards
        const QString db = u"--db"_s;
        // "-" sends the export to standard output; company 9 is not there, so the exit code is 1.
        QTest::newRow("export of a company that is not there")
            << QStringList{db, u"%1"_s, u"--export"_s, u"users"_s, u"--company"_s, u"9"_s, u"-"_s} << 1
            << u"korvexd: Firma 9 gibt es nicht\n"_s << false;
        // %2 lies in a directory that does not exist; a listing must neither succeed nor create
        // it.
        QTest::newRow("a mistyped database")
            << QStringList{db, u"%2"_s, u"--list-users"_s, u"1"_s} << 1
            << u"korvexd: die Datenbank %2 gibt es nicht; --create legt sie an (auch --init-demo und --import "
               "companies)\n"_s
            << false;
        // Serving with --port 0 refuses a missing database in the same way.
        QTest::newRow("serving a mistyped database")
            << QStringList{db, u"%2"_s, u"--port"_s, u"0"_s} << 1
            << u"korvexd: die Datenbank %2 gibt es nicht; --create legt sie an (auch --init-demo und --import "
               "companies)\n"_s
            << false;
        // Importing companies from standard input ("-") is one of the commands that creates the
        // database, its directory included.
        QTest::newRow("the companies make a new database")
            << QStringList{db, u"%2"_s, u"--import"_s, u"companies"_s, u"-"_s} << 0 << QString() << true;
        // An unknown kind is a usage error with exit code 2; the message is checked without its
        // line end.
        QTest::newRow("an unknown kind") << QStringList{db, u"%1"_s, u"--export"_s, u"artikel"_s, u"-"_s} << 2
                                         << u"korvexd: --export: unbekannte Art \"artikel\""_s << false;
    }

    void commandsKeepTheirExitCodes()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, said);
        QFETCH(bool, made);
        // Only rows that name a missing path are skipped on PostgreSQL.
        if (korvexd::test::onPostgres() && arguments.contains(u"%2"_s))
            QSKIP("a database that is not there is an SQLite file's");
        // Each row gets its own missing path (vertippt1/, vertippt2/, …), so a database made by
        // one row is not there for the next.
        static int rows = 0;
        const QString missing = m_dir.filePath(u"vertippt%1/korvx.sqlite"_s.arg(++rows));
        for (QString& argument : arguments)
            argument.replace(u"%1"_s, m_database).replace(u"%2"_s, missing);
        said.replace(u"%2"_s, missing);
        QProcess process;
        // The process is started here rather than through runKorvexd because its standard input
        // has to be written.
        process.start(KorvexdProcess::binaryPath(), QStringList{u"--config"_s, u"/dev/null"_s} + arguments);
        // Every row receives this input; only the companies import reads it, adding company 3.
        process.write("Firma;Name\n3;Neu GmbH\n");
        // Closing the channel gives end of file, so a read of "-" ends.
        process.closeWriteChannel();
        QVERIFY(process.waitForFinished(60000));
        const QString err = QString::fromUtf8(process.readAllStandardError());
        QVERIFY2(process.exitCode() == exitCode, qPrintable(err));
        // startsWith allows text after the expected message.
        QVERIFY2(err.startsWith(said), qPrintable(err));
        QCOMPARE(QFileInfo::exists(missing), made);
        // Its directory exists only when the command made the database, so the command creates
        // missing directories as well.
        QCOMPARE(QFileInfo::exists(QFileInfo(missing).absolutePath()), made);
        if (made) // it holds password hashes: its owner's only, whatever the umask
            QCOMPARE(QFileInfo(missing).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    }

    // A backup onto a full disk fails, says why in German, and leaves nothing behind: not
    // its temporary file, nor the journal SQLite wrote beside it.
    void aFailedBackupLeavesNothingBehind()
    {
        // Skipped on PostgreSQL.
        if (korvexd::test::onPostgres())
            QSKIP("--backup copies SQLite files");
        if (::geteuid() != 0)
            QSKIP("a full disk is a small tmpfs, which only root mounts");
        {
            // A named connection keeps this apart from any default connection; it is closed and
            // removed before the mount.
            QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"ballast"_s);
            db.setDatabaseName(m_database);
            QVERIFY(db.open());
            QSqlQuery fill(db);
            // Larger than SQLite's page cache, so that the copy spills into its journal.
            QVERIFY(fill.exec(u"CREATE TABLE ballast (b BLOB)"_s));
            // 1,500 rows of 4,096 random bytes, about 6 MB, which cannot fit on the 1 MB tmpfs
            // mounted below.
            QVERIFY(fill.exec(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500)"
                              " INSERT INTO ballast SELECT randomblob(4096) FROM n"_s));
            db.close();
        }
        // The connection's handle went out of scope with the block, so the connection can be
        // removed without a warning.
        QSqlDatabase::removeDatabase(u"ballast"_s);
        const QString full = m_dir.filePath(u"voll"_s);
        QVERIFY(QDir().mkpath(full));
        QProcess mount;
        // A 1 MB tmpfs mounted on the directory voll.
        mount.start(u"mount"_s, {u"-t"_s, u"tmpfs"_s, u"-o"_s, u"size=1m"_s, u"tmpfs"_s, full});
        if (!mount.waitForFinished(10000) || mount.exitCode() != 0)
            QSKIP("no tmpfs may be mounted here");
        // The guard unmounts on every way out of the test, including a failed check.
        const auto unmount = qScopeGuard([&full] { QProcess::execute(u"umount"_s, {full}); });

        // The copy goes onto the full tmpfs.
        const Command backup = runKorvexd({u"--db"_s, m_database, u"--backup"_s, full + u"/kopie.sqlite"_s});

        QCOMPARE(backup.exitCode, 1);
        QVERIFY2(backup.err.contains(u"kein Platz mehr auf dem Datenträger"_s), qPrintable(backup.err));
        // The listing includes hidden files, so a dot-named temporary file or journal would show
        // up here.
        QCOMPARE(QDir(full).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
    }

    // An import that changes article filters hands them to the tills as a save does, and
    // one that removes a filter takes its file away.
    void anImportHandsItsFiltersToTheTills()
    {
        // The directory name carries the test function's name.
        const QString tills = m_dir.filePath(u"kassen%1"_s.arg(QTest::currentTestFunction()));
        QVERIFY(QDir().mkpath(tills));
        const QString entries = m_dir.filePath(u"eintraege.csv"_s);
        QFile file(entries);
        // Two entries for article filter 5 of type A.
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write("Typ;Filter;Nr\nA;5;100001\nA;5;100002\n") > 0);
        file.close();
        // --publish-dir names where the import hands the changed filters to the tills.
        const Command added = runKorvexd({u"--db"_s, m_database, u"--publish-dir"_s, tills, u"--import"_s,
                                          u"filter-entries"_s, u"--company"_s, u"1"_s, entries});
        QVERIFY2(added.exitCode == 0, qPrintable(added.err));
        // The report of the published filters goes to standard error.
        QVERIFY2(added.err.contains(u"1 Artikelfilter an die Kassen übergeben"_s), qPrintable(added.err));
        // The file lies in a subdirectory named after company 1.
        QFile published(tills + u"/1/sortiment-5.csv"_s);
        QVERIFY(published.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = published.readAll().split('\n');
        // Split leaves an empty last part after the final newline, so four parts are the header
        // plus the two entries.
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines.at(1).startsWith("100001;") && lines.at(2).startsWith("100002;"));
        published.close();

        // The company's filters without filter 5: --replace removes it, and its file goes.
        const QString filters = m_dir.filePath(u"filter.csv"_s);
        // The company's filters as they stand, exported to filter.csv.
        QVERIFY(runKorvexd({u"--db"_s, m_database, u"--export"_s, u"filters"_s, u"--company"_s, u"1"_s, filters})
                    .exitCode == 0);
        QFile exported(filters);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QByteArray kept;
        // Lines of filter 5 of type A are dropped, and so are empty lines.
        for (const QByteArray& line : exported.readAll().split('\n')) {
            if (!line.startsWith("A;5;") && !line.isEmpty())
                kept += line + '\n';
        }
        exported.close();
        // The file is overwritten with what was kept.
        QVERIFY(exported.open(QIODevice::WriteOnly) && exported.write(kept) == kept.size());
        exported.close();
        // --replace removes the filters that the file lacks, here only filter 5.
        const Command removed = runKorvexd({u"--db"_s, m_database, u"--publish-dir"_s, tills, u"--import"_s,
                                            u"filters"_s, u"--company"_s, u"1"_s, u"--replace"_s, filters});
        QVERIFY2(removed.exitCode == 0, qPrintable(removed.err));
        // The count of removed filters goes to standard output.
        QVERIFY2(removed.out.contains(u"1 entfernt"_s), qPrintable(removed.out));
        // The removed filter's file is taken away from the tills' directory.
        QVERIFY(!QFile::exists(tills + u"/1/sortiment-5.csv"_s));
    }

    void backupDuringSavesHoldsEverySaveAnsweredBeforeIt()
    {
        const QString copy = m_dir.filePath(u"sicherung.sqlite"_s);
        // On PostgreSQL --backup refuses with exit code 2, points to pg_dump and writes no file.
        if (korvexd::test::onPostgres()) {
            const Command refused = runKorvexd({u"--db"_s, m_database, u"--backup"_s, copy});
            QCOMPARE(refused.exitCode, 2);
            QVERIFY2(refused.err.contains(u"pg_dump"_s), qPrintable(refused.err));
            QVERIFY(!QFile::exists(copy));
            return;
        }
        Saver saver(m_server->port());
        // Fifty saves first, so the backup runs while the session is saving.
        QTRY_VERIFY_WITH_TIMEOUT(saver.acknowledged >= 50, 30000);
        // Every save counted here was answered before the backup started.
        const int answeredBefore = saver.acknowledged;
        const Command backup = runKorvexd({u"--db"_s, m_database, u"--backup"_s, copy});
        // Fifty more saves show that the session went on saving during and after the backup.
        QTRY_VERIFY_WITH_TIMEOUT(saver.acknowledged >= answeredBefore + 50, 30000);
        saver.stop();
        QVERIFY2(backup.exitCode == 0, qPrintable(backup.err));
        QCOMPARE(saver.failed.load(), 0);

        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"copy"_s);
        db.setDatabaseName(copy);
        QVERIFY(db.open());
        {
            QSqlQuery check(db);
            QVERIFY(check.exec(u"PRAGMA integrity_check"_s) && check.next());
            QCOMPARE(check.value(0).toString(), u"ok"_s);
            QVERIFY(check.exec(u"SELECT COUNT(*) FROM filter_eintrag e JOIN filter f ON f.id = e.filter_id"
                               " WHERE f.firma = '1' AND f.typ = 'A' AND f.nr = '5'"_s) &&
                    check.next());
            const int held = check.value(0).toInt();
            // The copy holds every save answered before the backup (at most the 2,000 articles)
            // and no more than the session ever stored.
            QVERIFY2(held >= std::min(answeredBefore, Saver::kArticles) && held <= saver.stored(),
                     qPrintable(u"%1 saves in the copy, %2 answered before"_s.arg(held).arg(answeredBefore)));
        }
        // The connection is closed and its handle dropped before removeDatabase, which Qt requires
        // to remove a connection without a warning.
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(u"copy"_s);
        // No temporary file is left beside it; korvexd serves the copy.
        QCOMPARE(QDir(m_dir.path()).entryList({u".sicherung*"_s}, QDir::Files | QDir::Hidden), QStringList());
        KorvexdProcess::Options options;
        // initDemo is false, so the server serves the copy as it stands.
        options.initDemo = false;
        options.databasePath = copy;
        KorvexdProcess restored(options);
        QVERIFY2(restored.isRunning(), qPrintable(restored.errorText()));
        RawClient client(restored.port());
        // Signing on to the copy proves it holds a usable database.
        QVERIFY(client.hello() && client.signOn());
    }
};

QTEST_GUILESS_MAIN(TestKorvexdAdmin)
#include "tst_korvexdadmin.moc"
