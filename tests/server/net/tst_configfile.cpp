// korvexd's configuration file: every key sets what its option sets, the command line
// wins over the file, and every refusal names the file, the line and the key.
#include "net/ServerOptions.h"

#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

using korvexd::ParsedCommandLine;

// Makes the outcome enum usable as a QVariant type for the test macros.
Q_DECLARE_METATYPE(ParsedCommandLine::Outcome)

class TestConfigFile final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void eachKeySetsWhatItsOptionSets_data();
    void eachKeySetsWhatItsOptionSets();
    void everyKeyHasASampleHere();
    void commandLineOverridesTheFile();
    void switchesTakeTrueOrFalse();
    void refusalsNameFileLineAndKey_data();
    void refusalsNameFileLineAndKey();
    void combinationRefusedNamesTheFileLines();
    void defaultFileIsReadOnlyWhenPresent();
    void fileNamedWithConfigMustBeReadable_data();
    void fileNamedWithConfigMustBeReadable();
    void korvexdStopsOnABadFile();
    void quotedValuesAreTakenWithoutTheQuotes();
    void aFileOthersMayChangeIsRefused_data();
    void aFileOthersMayChangeIsRefused();

private:
    // Overwrites m_path with text and returns the path; a failed write aborts the whole run.
    QString writeFile(const QByteArray& text);
    // Parses as if korvexd were started with --config naming the written file, followed by the
    // extra arguments.
    ParsedCommandLine parseWithFile(const QByteArray& text, const QStringList& arguments = {});

    // Recreated in init() before each test function, so each one gets a fresh folder and file.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Always korvexd.conf inside m_dir; refusal texts are expected to begin with this path.
    QString m_path;
};

namespace {

ParsedCommandLine parse(QStringList arguments, const QString& defaultConfig = {})
{
    // The parser takes the first argument as the program name, as in a real argv.
    arguments.prepend(QStringLiteral("korvexd"));
    // /data/korvex.sqlite is passed as the fallback database path; most tests pass no default file
    // name.
    return korvexd::parseServerCommandLine(arguments, QStringLiteral("/data/korvex.sqlite"), defaultConfig);
}

// A value for each key that differs from the default, and what else the key needs
// beside it (given the same way on both sides of the comparison).
struct KeySample {
    // The key as written in the file, which is also the option name after --.
    QString key;
    // Written after the key in the file and after the option on the command line, except for
    // switches, which take no value on the command line.
    QString value;
    // Extra command-line arguments added to both parses; tls-cert and tls-key each need the other,
    // so each sample names its partner with a short path.
    QStringList companions;
};

// Must list exactly the keys that serverOptionDescriptions() marks inConfigFile, or
// everyKeyHasASampleHere fails.
QList<KeySample> keySamples()
{
    const auto s = [](const char* key, const char* value, QStringList companions = {}) {
        return KeySample{QString::fromLatin1(key), QString::fromLatin1(value), std::move(companions)};
    };
    return {
        s("listen", "127.0.0.2"),
        s("port", "2000"),
        s("db", "/srv/korvex/shop.sqlite"),
        s("idle-timeout", "60"),
        s("handshake-timeout", "3"),
        s("max-handles", "50"),
        s("max-sessions", "300"),
        s("max-frame", "65536"),
        s("password-cost", "moderate"),
        s("sign-on-failures", "20"),
        s("tls-cert", "/etc/ssl/korvex.pem", {QStringLiteral("--tls-key"), QStringLiteral("k.pem")}),
        s("tls-key", "/etc/ssl/private/korvex.key", {QStringLiteral("--tls-cert"), QStringLiteral("c.pem")}),
        s("allow-plain", "true"),
        s("frame-timeout", "5"),
        s("max-pre-hello", "20"),
        s("max-pre-hello-per-address", "4"),
        s("memory-budget", "512"),
        s("workers", "12"),
        s("network-threads", "3"),
        s("password-checks", "3"),
        s("stop-timeout", "30"),
        s("publish-dir", "/var/lib/korvexd/kassen"),
    };
}

// Switches are the options with no value name; a key that is not found counts as taking a value.
bool isSwitch(const QString& key)
{
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        if (option.name == key)
            return option.valueName.isEmpty();
    }
    return false;
}

} // namespace

void TestConfigFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("korvexd.conf"));
}

QString TestConfigFile::writeFile(const QByteArray& text)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(m_path));
    return m_path;
}

ParsedCommandLine TestConfigFile::parseWithFile(const QByteArray& text, const QStringList& arguments)
{
    return parse(QStringList{QStringLiteral("--config"), writeFile(text)} + arguments);
}

void TestConfigFile::eachKeySetsWhatItsOptionSets_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("companions");
    // Each sample becomes one row named after its key.
    for (const KeySample& sample : keySamples())
        QTest::newRow(qPrintable(sample.key)) << sample.key << sample.value << sample.companions;
}

void TestConfigFile::eachKeySetsWhatItsOptionSets()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QStringList, companions);
    // The comment line, the blank line and the spaces around key, = and value check that the
    // parser ignores them; for port the line reads "  port = 2000  ".
    const ParsedCommandLine fromFile =
        parseWithFile(QStringLiteral("# a comment\n\n  %1 = %2  \n").arg(key, value).toUtf8(), companions);
    QVERIFY2(fromFile.outcome == ParsedCommandLine::Outcome::Run, qPrintable(fromFile.text));
    QCOMPARE(fromFile.configFile, m_path);

    // A switch such as allow-plain is passed as a bare --allow-plain; any other key passes --key
    // value, e.g. --port 2000.
    const QStringList option = isSwitch(key) ? QStringList{QStringLiteral("--") + key}
                                             : QStringList{QStringLiteral("--") + key, value};
    const ParsedCommandLine fromCommandLine = parse(option + companions);
    QVERIFY2(fromCommandLine.outcome == ParsedCommandLine::Outcome::Run, qPrintable(fromCommandLine.text));
    // The file and the command line must yield options that compare equal in every field.
    QVERIFY(fromFile.options == fromCommandLine.options);
    // Parsing only the companions gives the defaults, so an equal result would mean the sample
    // tests nothing.
    QVERIFY2(!(fromFile.options == parse(companions).options), "the sample must differ from the default");
}

void TestConfigFile::everyKeyHasASampleHere()
{
    QSet<QString> keys;
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        // Options that may not appear in the file are left out of the set.
        if (option.inConfigFile)
            keys.insert(option.name);
    }
    QSet<QString> sampled;
    for (const KeySample& sample : keySamples())
        sampled.insert(sample.key);
    // A new option the file may set needs a sample in keySamples().
    QCOMPARE(sampled, keys);
}

void TestConfigFile::commandLineOverridesTheFile()
{
    // port, db and workers are set in the file and overridden on the command line, in both the
    // --key value and --key=value spellings, while listen is set only in the file and must
    // survive.
    const ParsedCommandLine parsed =
        parseWithFile("port = 2000\ndb = /srv/a.sqlite\nlisten = 127.0.0.2\nworkers = 2\n",
                      {QStringLiteral("--port"), QStringLiteral("3000"), QStringLiteral("--db=/srv/b.sqlite"),
                       QStringLiteral("--workers"), QStringLiteral("7")});
    QVERIFY2(parsed.outcome == ParsedCommandLine::Outcome::Run, qPrintable(parsed.text));
    QCOMPARE(parsed.options.port, quint16(3000));
    QCOMPARE(parsed.options.databasePath, QStringLiteral("/srv/b.sqlite"));
    QCOMPARE(parsed.options.limits.workerThreads, 7);
    QCOMPARE(parsed.options.listenAddress, QHostAddress(QStringLiteral("127.0.0.2")));

    // A bad value in the file is refused even where the command line overrides it.
    const ParsedCommandLine refused =
        parseWithFile("port = abc\n", {QStringLiteral("--port"), QStringLiteral("3000")});
    // A bad value in the file fails the parse even though --port 3000 would replace it.
    QCOMPARE(refused.outcome, ParsedCommandLine::Outcome::Error);
}

void TestConfigFile::switchesTakeTrueOrFalse()
{
    QVERIFY(parseWithFile("allow-plain = true\n").options.allowPlain);
    const ParsedCommandLine off = parseWithFile("allow-plain = false\n");
    QVERIFY2(off.outcome == ParsedCommandLine::Outcome::Run, qPrintable(off.text));
    QVERIFY(!off.options.allowPlain);
    // A bare --allow-plain on the command line turns the switch on over the file's false.
    QVERIFY(parseWithFile("allow-plain = false\n", {QStringLiteral("--allow-plain")}).options.allowPlain);
}

void TestConfigFile::refusalsNameFileLineAndKey_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("mentioned");
    // Each row gives the file text, the 1-based line the refusal must name, and a word the message
    // must contain; where there is no usable key, as in a line without =, the expected text is the
    // line itself.
    QTest::newRow("unknown key") << QByteArray("port = 1973\nprot = 1973\n") << 2 << QStringLiteral("prot");
    QTest::newRow("option spelling as key") << QByteArray("--port = 1973\n") << 1 << QStringLiteral("--port");
    QTest::newRow("command-line option")
        << QByteArray("# demo\n\ninit-demo = true\n") << 3 << QStringLiteral("init-demo");
    QTest::newRow("the file names a file")
        << QByteArray("config = /etc/other.conf\n") << 1 << QStringLiteral("config");
    QTest::newRow("password change") << QByteArray("set-password = 1\n") << 1
                                     << QStringLiteral("set-password");
    QTest::newRow("not a number") << QByteArray("# the port\nport = abc\n") << 2 << QStringLiteral("port");
    QTest::newRow("out of range") << QByteArray("workers = 0\n") << 1 << QStringLiteral("workers");
    QTest::newRow("trailing text") << QByteArray("idle-timeout = 60 # one minute\n") << 1
                                   << QStringLiteral("idle-timeout");
    QTest::newRow("host name as address")
        << QByteArray("listen = irgendwo\n") << 1 << QStringLiteral("listen");
    QTest::newRow("unknown cost") << QByteArray("password-cost = cheap\n") << 1
                                  << QStringLiteral("password-cost");
    QTest::newRow("switch not true or false")
        << QByteArray("allow-plain = ja\n") << 1 << QStringLiteral("allow-plain");
    QTest::newRow("no equals sign") << QByteArray("port 1973\n") << 1 << QStringLiteral("port 1973");
    QTest::newRow("no value") << QByteArray("db =\n") << 1 << QStringLiteral("db");
    QTest::newRow("no key") << QByteArray("\n= 5\n") << 2 << QStringLiteral("= 5");
    // For a duplicate key the refusal names the later line, 3, and must also point back to the
    // first with Zeile 1.
    QTest::newRow("key twice") << QByteArray("port = 1\ndb = x\nport = 2\n") << 3 << QStringLiteral("Zeile 1");
    QTest::newRow("a quote not closed") << QByteArray("db = \"/srv/korvex.sqlite\n") << 1 << QStringLiteral("db");
    QTest::newRow("empty in quotes") << QByteArray("listen = 127.0.0.1\ndb = \"\"\n") << 2 << QStringLiteral("db");
    // The explicit length of 48 keeps the embedded NUL and the .old after it, which the
    // char-pointer constructor would cut off at the NUL.
    QTest::newRow("a NUL in a value")
        << QByteArray("listen = 127.0.0.1\ndb = /srv/korvex.sqlite\0.old\n", 48) << 2 << QStringLiteral("NUL");
}

void TestConfigFile::refusalsNameFileLineAndKey()
{
    QFETCH(QByteArray, text);
    QFETCH(int, line);
    QFETCH(QString, mentioned);
    const ParsedCommandLine parsed = parseWithFile(text);
    QCOMPARE(parsed.outcome, ParsedCommandLine::Outcome::Error);
    // Messages begin with path:line: and a space, e.g. the path followed by :2: for the unknown
    // key row.
    QVERIFY2(parsed.text.startsWith(QStringLiteral("%1:%2: ").arg(m_path).arg(line)),
             qPrintable(parsed.text));
    QVERIFY2(parsed.text.contains(mentioned), qPrintable(parsed.text));
}

void TestConfigFile::combinationRefusedNamesTheFileLines()
{
    const ParsedCommandLine plain = parseWithFile("port = 1973\nlisten = 0.0.0.0\n");
    QCOMPARE(plain.outcome, ParsedCommandLine::Outcome::Error);
    QVERIFY2(plain.text.contains(QStringLiteral("%1 setzt listen in Zeile 2").arg(m_path)),
             qPrintable(plain.text));

    // tls-cert without tls-key is refused, and the message points at the line holding tls-cert.
    const ParsedCommandLine halfTls = parseWithFile("tls-cert = /etc/ssl/korvex.pem\n");
    QVERIFY2(halfTls.text.contains(QStringLiteral("tls-cert in Zeile 1")), qPrintable(halfTls.text));

    QCOMPARE(parseWithFile("listen = 0.0.0.0\n", {QStringLiteral("--allow-plain")}).outcome,
             ParsedCommandLine::Outcome::Run);
    // The command line's own address is its own fault.
    const ParsedCommandLine own =
        parseWithFile("port = 1973\n", {QStringLiteral("--listen"), QStringLiteral("0.0.0.0")});
    QCOMPARE(own.outcome, ParsedCommandLine::Outcome::Error);
    // When the offending listen comes from the command line, the message must not name the file.
    QVERIFY2(!own.text.contains(m_path), qPrintable(own.text));
}

void TestConfigFile::defaultFileIsReadOnlyWhenPresent()
{
    writeFile("port = 2000\n");
    // Without --config, the default file is read when it exists.
    const ParsedCommandLine present = parse({}, m_path);
    QCOMPARE(present.outcome, ParsedCommandLine::Outcome::Run);
    QCOMPARE(present.options.port, quint16(2000));
    QCOMPARE(present.configFile, m_path);

    // A missing default file is no error: the defaults apply, 1973 for the port, and configFile
    // stays empty.
    const ParsedCommandLine absent = parse({}, m_dir->filePath(QStringLiteral("none.conf")));
    QCOMPARE(absent.outcome, ParsedCommandLine::Outcome::Run);
    QCOMPARE(absent.options.port, quint16(1973));
    QVERIFY(absent.configFile.isEmpty());

    // --config replaces the default file, and /dev/null stands for no settings at all.
    const ParsedCommandLine replaced =
        parse({QStringLiteral("--config"), QStringLiteral("/dev/null")}, m_path);
    // /dev/null reads as an empty file, so the default file's port 2000 is not applied.
    QCOMPARE(replaced.outcome, ParsedCommandLine::Outcome::Run);
    QCOMPARE(replaced.options.port, quint16(1973));
}

void TestConfigFile::fileNamedWithConfigMustBeReadable_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << QStringLiteral("missing.conf");
    // "." is the temporary folder itself, which exists but cannot be read as a file.
    QTest::newRow("a folder") << QStringLiteral(".");
}

void TestConfigFile::fileNamedWithConfigMustBeReadable()
{
    QFETCH(QString, name);
    const QString path = m_dir->filePath(name);
    const ParsedCommandLine parsed = parse({QStringLiteral("--config"), path});
    QCOMPARE(parsed.outcome, ParsedCommandLine::Outcome::Error);
    QVERIFY2(parsed.text.contains(path), qPrintable(parsed.text));
}

void TestConfigFile::korvexdStopsOnABadFile()
{
    // The path of the built korvexd comes from the environment; without it the test fails instead
    // of skipping.
    const QString binary = qEnvironmentVariable("KORVEXD");
    QVERIFY2(!binary.isEmpty(), "CTest names korvexd in KORVEXD");
    QProcess korvexd;
    korvexd.start(binary, {QStringLiteral("--config"), writeFile("listen = 127.0.0.1\nport = 19x73\n")});
    QVERIFY(korvexd.waitForFinished(10000));
    // A bad file must end the process with exit code 2.
    QCOMPARE(korvexd.exitCode(), 2);
    const QString printed = QString::fromUtf8(korvexd.readAllStandardError());
    QVERIFY2(printed.contains(QStringLiteral("%1:2: Schlüssel port: \"19x73\" ist keine Zahl von 0 bis 65535").arg(m_path)),
             qPrintable(printed));
    // The refusal goes to standard error only; standard output stays empty.
    QVERIFY(korvexd.readAllStandardOutput().isEmpty());
}

// The shipped file shows no quotes, but a value in quotes is what an administrator
// writes for a path: the quotes are not part of it.
void TestConfigFile::quotedValuesAreTakenWithoutTheQuotes()
{
    const ParsedCommandLine parsed =
        parseWithFile("db = \"/srv/Korvex Daten/korvex.sqlite\"\npublish-dir = '/srv/kassen'\n");
    QVERIFY2(parsed.outcome == ParsedCommandLine::Outcome::Run, qPrintable(parsed.text));
    QCOMPARE(parsed.options.databasePath, QStringLiteral("/srv/Korvex Daten/korvex.sqlite"));
    // Double quotes keep the space inside the db path, and single quotes are stripped the same
    // way.
    QCOMPARE(parsed.options.publishDir, QStringLiteral("/srv/kassen"));
}

void TestConfigFile::aFileOthersMayChangeIsRefused_data()
{
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<int>("folderMode");
    QTest::addColumn<uint>("owner");
    QTest::addColumn<QString>("mentioned");
    // Rows use the effective uid, so the file belongs to the running user unless a row names
    // another owner.
    const uint me = ::geteuid();
    // 0646 lets others write the file and 0664 lets the group write it. A folder mode of 0777 lets
    // anyone replace a file that is itself 0644. Each expected text names the offending mode.
    QTest::newRow("others may write it") << 0646 << 0755 << me << QStringLiteral("Modus 0646");
    QTest::newRow("the group may write it") << 0664 << 0755 << me << QStringLiteral("Modus 0664");
    QTest::newRow("others may replace it") << 0644 << 0777 << me << QStringLiteral("Modus 0777");
    // Only root can give the file to another owner, so the row for uid 65534 exists only when run
    // as root.
    if (me == 0)
        QTest::newRow("another user owns it") << 0644 << 0755 << uint(65534) << QStringLiteral("uid 65534");
    // An empty expected text marks a row whose file must be accepted.
    QTest::newRow("as it should be") << 0644 << 0755 << me << QString();
    // 01777 sets the sticky bit, under which others cannot remove or rename a file they do not
    // own, so this folder is accepted.
    QTest::newRow("a sticky folder such as /tmp") << 0600 << 01777 << me << QString();
}

// As sshd's StrictModes: a file that others may change would let them set what korvexd
// serves, and how.
void TestConfigFile::aFileOthersMayChangeIsRefused()
{
    QFETCH(int, fileMode);
    QFETCH(int, folderMode);
    QFETCH(uint, owner);
    QFETCH(QString, mentioned);
    writeFile("port = 2000\n");
    // Modes are set on both the file and its folder, since either lets others change what is read.
    QVERIFY(::chmod(QFile::encodeName(m_path).constData(), mode_t(fileMode)) == 0);
    QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), mode_t(folderMode)) == 0);
    // chown runs only for the other-owner row; gid_t(-1) leaves the group unchanged.
    if (owner != ::geteuid())
        QVERIFY(::chown(QFile::encodeName(m_path).constData(), owner, gid_t(-1)) == 0);
    // The folder is set back to 0700 right after parsing, before any check can return early, so
    // QTemporaryDir can still clean it up.
    const ParsedCommandLine parsed = parse({QStringLiteral("--config"), m_path});
    ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    if (mentioned.isEmpty()) {
        QVERIFY2(parsed.outcome == ParsedCommandLine::Outcome::Run, qPrintable(parsed.text));
        return;
    }
    QCOMPARE(parsed.outcome, ParsedCommandLine::Outcome::Error);
    QVERIFY2(parsed.text.contains(m_path) && parsed.text.contains(mentioned), qPrintable(parsed.text));
}

QTEST_GUILESS_MAIN(TestConfigFile)
#include "tst_configfile.moc"
