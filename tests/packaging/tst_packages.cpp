// The Debian packages as the build wrote them, unpacked with dpkg-deb -x into a temporary
// folder (nothing is installed): their files and dependencies, the unpacked programs,
// every option of korvexd in its man page and its configuration file, and a korvexd
// started from the unpacked files with the shipped configuration file.
#include "RawClient.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>

// Checks the built Debian packages without installing them: initTestCase unpacks both .deb files
// into the one temporary root m_root, so it must succeed before any other test means anything.
// Later tests read shipped files through file(), which prefixes that root, ask dpkg-deb for
// control data of the package that packagePath() finds, and run the unpacked programs through
// run(). The last test copies the shipped korvexd configuration with its data folder and port
// redirected, starts korvexd with the unit's arguments, queries it through RawClient and stops it
// with SIGTERM.
class TestPackages final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void shipsItsFiles_data();
    void shipsItsFiles();
    void dependsOnWhatItLoads_data();
    void dependsOnWhatItLoads();
    void configurationIsAConffile();
    void desktopEntryStartsTheProgramWithoutArguments();
    void unpackedProgramsTellTheirVersion_data();
    void unpackedProgramsTellTheirVersion();
    void everyOptionIsInTheManPageAndTheConfiguration();
    void shippedConfigurationServesASession();

private:
    QString packagePath(const QString& name) const;
    // The path must start with "/", because it is appended to the root as it stands:
    // "/usr/sbin/korvexd" becomes "<root>/usr/sbin/korvexd".
    QString file(const QString& path) const { return m_root.path() + path; }

    // Holds both unpacked packages for the lifetime of the test object; every file() path points
    // into it.
    QTemporaryDir m_root;
};

namespace {

// Used both in the package file name pattern and in the expected --version output, so the packages
// and the programs must carry the same version.
const QString Version = QStringLiteral(KORVEX_VERSION);

// What the program printed on stdout; fails the test when it did not end with 0.
QByteArray run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout after 60 s, a crash or a nonzero exit code only logs stderr and returns an empty
    // array; the caller's comparison then fails on the empty text.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s %s: %s", qPrintable(program), qPrintable(arguments.join(u' ')),
                 process.readAllStandardError().constData());
        return {};
    }
    return process.readAllStandardOutput();
}

QString readText(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file yields an empty string, so the checks that match against it
    // fail and print the empty text.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

} // namespace

QString TestPackages::packagePath(const QString& name) const
{
    const QDir folder(QStringLiteral(KORVEX_PACKAGE_DIR));
    // The pattern is "<name>_<version>_*.deb". Exactly one match is required; none, or several
    // such as two architectures, gives an empty path, which initTestCase reports.
    const QStringList found = folder.entryList({QStringLiteral("%1_%2_*.deb").arg(name, Version)}, QDir::Files);
    return found.size() == 1 ? folder.filePath(found.constFirst()) : QString();
}

void TestPackages::initTestCase()
{
    QVERIFY(m_root.isValid());
    // Both packages go into the same root; their paths do not overlap, as the list in
    // shipsItsFiles_data shows.
    for (const QString& name : {QStringLiteral("korvexd"), QStringLiteral("korvex-listora")}) {
        const QString deb = packagePath(name);
        QVERIFY2(!deb.isEmpty(), qPrintable(QStringLiteral("no package %1 %2 in %3").arg(name, Version, KORVEX_PACKAGE_DIR)));
        QProcess unpack;
        unpack.start(QStringLiteral("dpkg-deb"), {QStringLiteral("-x"), deb, m_root.path()});
        QVERIFY(unpack.waitForFinished(60000));
        // A failed QVERIFY in initTestCase aborts the whole run, so no test reads from a
        // half-unpacked root.
        QVERIFY2(unpack.exitCode() == 0, unpack.readAllStandardError().constData());
    }
}

void TestPackages::shipsItsFiles_data()
{
    QTest::addColumn<QString>("path");
    // Each path becomes one row whose name is the path itself, so a failure names the missing
    // file.
    for (const char* path : {"/usr/bin/korvex-listora", "/usr/share/applications/de.korvex.listora.desktop",
                             "/usr/share/metainfo/de.korvex.listora.metainfo.xml",
                             "/usr/share/icons/hicolor/scalable/apps/de.korvex.listora.svg",
                             "/usr/share/icons/hicolor/16x16/apps/de.korvex.listora.png",
                             "/usr/share/icons/hicolor/48x48/apps/de.korvex.listora.png",
                             "/usr/share/icons/hicolor/256x256/apps/de.korvex.listora.png",
                             "/usr/share/man/man1/korvex-listora.1.gz", "/usr/share/doc/korvex-listora/copyright",
                             "/usr/share/doc/korvex-listora/changelog.gz", "/usr/sbin/korvexd",
                             "/lib/systemd/system/korvexd.service", "/etc/korvexd/korvexd.conf",
                             "/usr/share/man/man8/korvexd.8.gz", "/usr/share/doc/korvexd/copyright",
                             "/usr/share/doc/korvexd/changelog.gz", "/usr/share/doc/korvexd/deployment.md"})
        QTest::newRow(path) << QString::fromLatin1(path);
}

void TestPackages::shipsItsFiles()
{
    QFETCH(QString, path);
    QVERIFY2(QFileInfo(file(path)).isFile(), qPrintable(path));
}

void TestPackages::dependsOnWhatItLoads_data()
{
    QTest::addColumn<QString>("package");
    QTest::addColumn<QString>("dependency");
    const QString server = QStringLiteral("korvexd");
    const QString client = QStringLiteral("korvex-listora");
    // Found in the binaries by dpkg-shlibdeps:
    QTest::newRow("korvexd: Qt Network") << server << QStringLiteral("libqt6network6");
    QTest::newRow("korvexd: libsodium") << server << QStringLiteral("libsodium23");
    QTest::newRow("client: Qt Widgets") << client << QStringLiteral("libqt6widgets6");
    QTest::newRow("client: Qt Print Support") << client << QStringLiteral("libqt6printsupport6");
    // Loaded at run time, so named by hand:
    QTest::newRow("korvexd: SQLite driver") << server << QStringLiteral("libqt6sql6-sqlite");
    QTest::newRow("korvexd: PostgreSQL driver") << server << QStringLiteral("libqt6sql6-psql");
    QTest::newRow("client: German Qt texts") << client << QStringLiteral("qt6-translations-l10n");
}

void TestPackages::dependsOnWhatItLoads()
{
    QFETCH(QString, package);
    QFETCH(QString, dependency);
    const QString depends = QString::fromUtf8(run(QStringLiteral("dpkg-deb"), {QStringLiteral("-f"), packagePath(package),
                                                                               QStringLiteral("Depends")}));
    // The dependency must be a whole entry of the Depends list: at its start or after ", ",
    // followed by " (" for a version, a comma or the end. So "libqt6sql6" would not match
    // "libqt6sql6-sqlite", while "libsodium23 (>= 1.0)" matches "libsodium23". escape() keeps dots
    // or plus signs in names literal.
    const QRegularExpression named(QStringLiteral("(^|, )%1( \\(|,|$)").arg(QRegularExpression::escape(dependency)));
    QVERIFY2(depends.trimmed().contains(named), qPrintable(depends));
}

void TestPackages::configurationIsAConffile()
{
    const QByteArray conffiles =
        run(QStringLiteral("dpkg-deb"), {QStringLiteral("-I"), packagePath(QStringLiteral("korvexd")), QStringLiteral("conffiles")});
    // The trimmed output must be exactly this one path, so no other conffile may be listed either.
    QCOMPARE(conffiles.trimmed(), QByteArray("/etc/korvexd/korvexd.conf"));
}

void TestPackages::desktopEntryStartsTheProgramWithoutArguments()
{
    const QString entry = readText(file(QStringLiteral("/usr/share/applications/de.korvex.listora.desktop")));
    // MultilineOption lets ^ and $ match at each line, so the first Exec= line of the entry is
    // taken.
    const QRegularExpressionMatch exec = QRegularExpression(QStringLiteral("^Exec=(.*)$"),
                                                            QRegularExpression::MultilineOption)
                                             .match(entry);
    QVERIFY2(exec.hasMatch(), qPrintable(entry));
    // Without arguments the program asks for the password in its sign-in dialog.
    QCOMPARE(exec.captured(1), QStringLiteral("korvex-listora"));
}

void TestPackages::unpackedProgramsTellTheirVersion_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("name");
    QTest::newRow("korvexd") << QStringLiteral("/usr/sbin/korvexd") << QStringLiteral("korvexd");
    QTest::newRow("korvex-listora") << QStringLiteral("/usr/bin/korvex-listora") << QStringLiteral("korvex-listora");
}

void TestPackages::unpackedProgramsTellTheirVersion()
{
    QFETCH(QString, program);
    QFETCH(QString, name);
    // The output must be exactly the program name, a space, the version and one newline.
    QCOMPARE(QString::fromUtf8(run(file(program), {QStringLiteral("--version")})), QStringLiteral("%1 %2\n").arg(name, Version));
}

void TestPackages::everyOptionIsInTheManPageAndTheConfiguration()
{
    const QString help = QString::fromUtf8(run(file(QStringLiteral("/usr/sbin/korvexd")), {QStringLiteral("--help")}));
    QSet<QString> options;
    const QRegularExpression option(QStringLiteral("^\\s+(?:-\\w, )?--([a-z][a-z0-9-]*)"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch& match : option.globalMatch(help))
        options.insert(match.captured(1));
    // A low count means the help format no longer fits the pattern, which would make the checks
    // below pass on almost nothing.
    QVERIFY2(options.size() > 20, qPrintable(help));

    const QString manPage = QString::fromUtf8(
        run(QStringLiteral("gzip"), {QStringLiteral("-dc"), file(QStringLiteral("/usr/share/man/man8/korvexd.8.gz"))}));
    const QString configuration = readText(file(QStringLiteral("/etc/korvexd/korvexd.conf")));
    // With DotMatchesEverythingOption the lazy capture may run over line ends up to the first "."
    // that ends a line, so the list may wrap over several comment lines.
    const QRegularExpression commandLineOnly(QStringLiteral("^# Only on the command line, not in this file: (.*?)\\.$"),
                                             QRegularExpression::MultilineOption | QRegularExpression::DotMatchesEverythingOption);
    const QString notForTheFile = commandLineOnly.match(configuration).captured(1);
    QVERIFY2(!notForTheFile.isEmpty(), qPrintable(configuration));
    const QSet<QString> qtOwn{QStringLiteral("help"), QStringLiteral("help-all"), QStringLiteral("version")};
    for (const QString& name : options) {
        // man pages escape hyphens as "\-", so an option "a-b" is searched as "\-\-a\-b".
        QVERIFY2(manPage.contains(QStringLiteral("\\-\\-") + QString(name).replace(u'-', QStringLiteral("\\-"))),
                 qPrintable(QStringLiteral("--%1 is missing from korvexd(8)").arg(name)));
        // help, help-all and version come from Qt's command-line parser and are not settings, so
        // they only need the man page.
        if (qtOwn.contains(name))
            continue;
        // A key may be commented out with "#", as the file shows defaults that way.
        const QRegularExpression key(QStringLiteral("^#?%1 = ").arg(name), QRegularExpression::MultilineOption);
        // The lookahead stops "--port" from counting when only a longer name such as "--port-x" is
        // listed.
        const QRegularExpression listed(QStringLiteral("--%1(?![\\w-])").arg(name));
        QVERIFY2(configuration.contains(key) || notForTheFile.contains(listed),
                 qPrintable(QStringLiteral("--%1 is neither a key of korvexd.conf nor listed there as command-line only").arg(name)));
    }
    // And nothing is documented that korvexd does not take.
    const QRegularExpression documentedKey(QStringLiteral("^#?([a-z][a-z0-9-]*) = "), QRegularExpression::MultilineOption);
    // The reverse check: each key written in the file, active or commented out, must be an option
    // from --help.
    for (const QRegularExpressionMatch& match : documentedKey.globalMatch(configuration))
        QVERIFY2(options.contains(match.captured(1)), qPrintable(match.captured(1)));
}

void TestPackages::shippedConfigurationServesASession()
{
    // The shipped file with its paths in a temporary folder and a free port.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString settings = readText(file(QStringLiteral("/etc/korvexd/korvexd.conf")));
    // Makes sure the data path the replacement targets is present, otherwise the server would
    // write outside the temporary folder.
    QVERIFY(settings.contains(QStringLiteral("\ndb = /var/lib/korvexd/")));
    settings.replace(QStringLiteral("/var/lib/korvexd"), dir.path());
    // Port 0 lets the system pick a free port; korvexd prints the port it got, which is read
    // below.
    settings.replace(QRegularExpression(QStringLiteral("^port = \\d+$"), QRegularExpression::MultilineOption),
                     QStringLiteral("port = 0"));
    const QString config = dir.filePath(QStringLiteral("korvexd.conf"));
    QFile out(config);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(settings.toUtf8());
    out.close();

    // Started as the service's unit starts it (its first start makes the database).
    const QRegularExpressionMatch execStart = QRegularExpression(QStringLiteral("^ExecStart=/usr/sbin/korvexd(.*)$"),
                                                                 QRegularExpression::MultilineOption)
                                                  .match(readText(file(QStringLiteral("/lib/systemd/system/korvexd.service"))));
    QVERIFY(execStart.hasMatch());
    QProcess korvexd;
    korvexd.setStandardErrorFile(dir.filePath(QStringLiteral("korvexd.log")));
    // The unit's arguments after the program path are appended after --config, split at spaces.
    korvexd.start(file(QStringLiteral("/usr/sbin/korvexd")), QStringList{QStringLiteral("--config"), config} +
                                                                 execStart.captured(1).split(u' ', Qt::SkipEmptyParts));
    QVERIFY(korvexd.waitForStarted(10000));
    const auto log = [&dir] { return readText(dir.filePath(QStringLiteral("korvexd.log"))); };
    QByteArray line;
    QDeadlineTimer deadline(60000);
    // Polls every 100 ms for the first stdout line, for at most 60 s, and stops early when the
    // process has exited.
    while (!korvexd.canReadLine() && korvexd.state() == QProcess::Running && !deadline.hasExpired())
        korvexd.waitForReadyRead(100);
    line = korvexd.readLine().trimmed();
    const QRegularExpressionMatch listening =
        QRegularExpression(QStringLiteral("^korvexd listening on 127\\.0\\.0\\.1:(\\d+)$")).match(QString::fromUtf8(line));
    // On failure the message shows both the line read and the server's stderr log.
    QVERIFY2(listening.hasMatch(), qPrintable(QString::fromUtf8(line) + u'\n' + log()));

    {
        // Served from the database: the server list, which a session may read before its
        // sign-on, is empty in the new database.
        using korvex::protocol::Request;
        // The port comes from the "listening on" line, as the configuration asked for port 0.
        RawClient client(listening.captured(1).toUShort());
        QVERIFY2(client.hello(), qPrintable(log()));
        const auto query = client.request(Request::createQuery(QStringLiteral("KX.KassaSW"), QStringLiteral("ConnStrg")));
        QVERIFY2(query && query->ok() && query->handle > 0, qPrintable(log()));
        const auto executed = client.request(Request::execute(query->handle, {qint64(0), QString()}));
        QVERIFY2(executed && executed->ok(), qPrintable(log()));
        const auto rows = client.request(Request::rows(query->handle, 10));
        QVERIFY2(rows && rows->ok(), qPrintable(log()));
        // A new database holds no server list, so the answer has no rows.
        QVERIFY(rows->rows.isEmpty());
    }
    // The database file appears in the redirected folder only because the first start created it
    // there.
    QVERIFY2(QFileInfo::exists(dir.filePath(QStringLiteral("korvex.sqlite"))), qPrintable(log()));
    // Proves the server read the copied configuration, not some other file.
    QVERIFY2(log().contains(QStringLiteral("settings from %1").arg(config)), qPrintable(log()));

    ::kill(pid_t(korvexd.processId()), SIGTERM);
    QVERIFY(korvexd.waitForFinished(10000));
    // SIGTERM must end korvexd normally with exit code 0.
    QCOMPARE(korvexd.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestPackages)
#include "tst_packages.moc"
