// korvexd's command line, parsed without starting anything.
#include "net/DescriptorLimit.h"
#include "net/ServerOptions.h"

#include <QtTest>

#include <sys/resource.h>

using korvexd::ParsedCommandLine;
using korvexd::parseServerCommandLine;

// Registers the Outcome enum with Qt's meta-type system, so that outcomes_data can use it as a
// column type and outcomes can read it back with QFETCH.
Q_DECLARE_METATYPE(ParsedCommandLine::Outcome)

class TestServerOptions final : public QObject {
    Q_OBJECT

private slots:
    void defaults();
    void values();
    void outcomes_data();
    void outcomes();
    void descriptorLimitIsRaisedToTheHardLimit();
    void deploymentGuideNamesTheCommandLineOnlyOptions();
    void speaksGerman_data();
    void speaksGerman();
};

namespace {

// Prepends the program name as argv[0] and passes a fixed default database path, so each test
// gives only the options themselves. defaults() relies on that path being used when --db is
// absent. The list is taken by value, so the prepend never changes the caller's list.
ParsedCommandLine parse(QStringList arguments)
{
    arguments.prepend(QStringLiteral("korvexd"));
    return parseServerCommandLine(arguments, QStringLiteral("/data/korvex.sqlite"), QString());
}

} // namespace

// With no options at all, the parse must succeed with loopback on port 1973, the default database
// passed by parse(), no demo data, and the listed thread and stop limits. maxHandles is compared
// with a default-constructed ServerLimits rather than a literal, so changing that default does not
// break this test.
void TestServerOptions::defaults()
{
    const ParsedCommandLine parsed = parse({});
    QCOMPARE(parsed.outcome, ParsedCommandLine::Outcome::Run);
    const korvexd::ServerOptions& o = parsed.options;
    QCOMPARE(o.listenAddress, QHostAddress(QHostAddress::LocalHost));
    QCOMPARE(o.port, quint16(1973));
    QCOMPARE(o.databasePath, QStringLiteral("/data/korvex.sqlite"));
    QVERIFY(!o.initDemo);
    QCOMPARE(o.limits.maxHandles, korvexd::ServerLimits{}.maxHandles);
    QCOMPARE(o.limits.workerThreads, 4);
    QCOMPARE(o.limits.networkThreads, 2);
    QCOMPARE(o.limits.passwordChecks, 2);
    QCOMPARE(o.limits.stopTimeoutMs, 10000);
}

void TestServerOptions::values()
{
    // Gives every tunable at once and then checks that each one lands in its own field, including
    // the options whose values are converted on the way.
    const ParsedCommandLine parsed = parse({QStringLiteral("--listen"), QStringLiteral("0.0.0.0"), QStringLiteral("--port"),
                                            QStringLiteral("0"), QStringLiteral("--db"), QStringLiteral("x.sqlite"),
                                            QStringLiteral("--init-demo"), QStringLiteral("--demo-articles"),
                                            QStringLiteral("1000000"), QStringLiteral("--demo-filter-entries"),
                                            QStringLiteral("100000"), QStringLiteral("--idle-timeout"), QStringLiteral("0"),
                                            QStringLiteral("--handshake-timeout"), QStringLiteral("3"),
                                            QStringLiteral("--max-handles"), QStringLiteral("50"),
                                            QStringLiteral("--max-sessions"), QStringLiteral("300"),
                                            QStringLiteral("--max-frame"), QStringLiteral("65536"),
                                            QStringLiteral("--frame-timeout"), QStringLiteral("5"),
                                            QStringLiteral("--max-pre-hello"), QStringLiteral("20"),
                                            QStringLiteral("--max-pre-hello-per-address"), QStringLiteral("4"),
                                            QStringLiteral("--memory-budget"), QStringLiteral("512"),
                                            QStringLiteral("--allow-plain"), QStringLiteral("--password-cost"),
                                            QStringLiteral("minimum"), QStringLiteral("--sign-on-failures"),
                                            QStringLiteral("20"), QStringLiteral("--workers"), QStringLiteral("12"),
                                            QStringLiteral("--network-threads"), QStringLiteral("3"),
                                            QStringLiteral("--password-checks"), QStringLiteral("5"),
                                            QStringLiteral("--stop-timeout"), QStringLiteral("2")});
    QCOMPARE(parsed.outcome, ParsedCommandLine::Outcome::Run);
    const korvexd::ServerOptions& o = parsed.options;
    QCOMPARE(o.listenAddress, QHostAddress(QHostAddress::AnyIPv4));
    QCOMPARE(o.port, quint16(0));
    QCOMPARE(o.databasePath, QStringLiteral("x.sqlite"));
    QVERIFY(o.initDemo);
    QCOMPARE(o.demoSize.articles, 1000000);
    QCOMPARE(o.demoSize.bigFilterEntries, 100000);
    // Demo sizes that are not given keep their DemoSize defaults, even when other demo sizes are
    // set.
    QCOMPARE(o.demoSize.customers, korvexd::DemoSize{}.customers);
    // An idle timeout of 0 is accepted here, while a handshake or frame timeout of 0 is rejected
    // in outcomes_data.
    QCOMPARE(o.limits.idleTimeoutMs, 0);
    // Timeouts are given in seconds and stored in milliseconds: --handshake-timeout 3 becomes
    // 3000, --frame-timeout 5 becomes 5000 and --stop-timeout 2 becomes 2000.
    QCOMPARE(o.limits.handshakeTimeoutMs, 3000);
    QCOMPARE(o.limits.maxHandles, 50);
    QCOMPARE(o.limits.maxSessions, 300);
    // The literal is unsigned because QCOMPARE needs both sides to be of the same type.
    QCOMPARE(o.limits.maxRequestBody, 65536u);
    QCOMPARE(o.limits.frameTimeoutMs, 5000);
    QCOMPARE(o.limits.maxPreHello, 20);
    QCOMPARE(o.limits.maxPreHelloPerAddress, 4);
    // --memory-budget is given in mebibytes: 512 becomes 512 * 1024 * 1024 = 536870912 bytes.
    QCOMPARE(o.limits.memoryBudget, qint64(512) * 1024 * 1024);
    QVERIFY(o.allowPlain);
    QCOMPARE(o.passwordCost, QStringLiteral("minimum"));
    QCOMPARE(o.signOnFailures, 20);
    QCOMPARE(o.limits.workerThreads, 12);
    QCOMPARE(o.limits.networkThreads, 3);
    QCOMPARE(o.limits.passwordChecks, 5);
    QCOMPARE(o.limits.stopTimeoutMs, 2000);
    // Options that are not given leave setPassword and transfer false and publishDir empty, so
    // this command line describes a plain serving run.
    QVERIFY(!o.setPassword);
    QVERIFY(!o.transfer);
    QVERIFY(o.publishDir.isEmpty());
}

void TestServerOptions::outcomes_data()
{
    // Each row pairs an argument list with the outcome the parser must report. The rows cover
    // limits of zero or too small, the rules for listen addresses and TLS, and which maintenance
    // modes may be combined.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<ParsedCommandLine::Outcome>("outcome");
    const auto error = ParsedCommandLine::Outcome::Error;
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << ParsedCommandLine::Outcome::ShowHelp;
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << ParsedCommandLine::Outcome::ShowVersion;
    QTest::newRow("port not a number") << QStringList{QStringLiteral("--port"), QStringLiteral("abc")} << error;
    QTest::newRow("negative port") << QStringList{QStringLiteral("--port"), QStringLiteral("-1")} << error;
    QTest::newRow("zero handles") << QStringList{QStringLiteral("--max-handles"), QStringLiteral("0")} << error;
    QTest::newRow("tiny frame limit") << QStringList{QStringLiteral("--max-frame"), QStringLiteral("10")} << error;
    QTest::newRow("zero handshake time") << QStringList{QStringLiteral("--handshake-timeout"), QStringLiteral("0")} << error;
    QTest::newRow("tiny memory budget") << QStringList{QStringLiteral("--memory-budget"), QStringLiteral("1")} << error;
    QTest::newRow("zero frame time") << QStringList{QStringLiteral("--frame-timeout"), QStringLiteral("0")} << error;
    QTest::newRow("no pre-hello room") << QStringList{QStringLiteral("--max-pre-hello-per-address"), QStringLiteral("0")}
                                       << error;
    QTest::newRow("no workers") << QStringList{QStringLiteral("--workers"), QStringLiteral("0")} << error;
    QTest::newRow("no network thread") << QStringList{QStringLiteral("--network-threads"), QStringLiteral("0")} << error;
    // --listen takes a literal address or the name localhost; any other host name is an error.
    QTest::newRow("host name as address") << QStringList{QStringLiteral("--listen"), QStringLiteral("example.org")} << error;
    QTest::newRow("localhost") << QStringList{QStringLiteral("--listen"), QStringLiteral("localhost")}
                               << ParsedCommandLine::Outcome::Run;
    QTest::newRow("sizes without init") << QStringList{QStringLiteral("--demo-customers"), QStringLiteral("5")} << error;
    QTest::newRow("option without value") << QStringList{QStringLiteral("--db")} << error;
    const QString any = QStringLiteral("0.0.0.0");
    // Listening on every IPv4 address needs both --tls-cert and --tls-key. With both given it
    // runs. A certificate without a key is an error even on the default loopback address.
    QTest::newRow("all addresses without TLS") << QStringList{QStringLiteral("--listen"), any} << error;
    QTest::newRow("all addresses with TLS")
        << QStringList{QStringLiteral("--listen"), any, QStringLiteral("--tls-cert"), QStringLiteral("c.pem"),
                       QStringLiteral("--tls-key"), QStringLiteral("k.pem")}
        << ParsedCommandLine::Outcome::Run;
    QTest::newRow("certificate without key") << QStringList{QStringLiteral("--tls-cert"), QStringLiteral("c.pem")} << error;
    QTest::newRow("unknown password cost") << QStringList{QStringLiteral("--password-cost"), QStringLiteral("cheap")} << error;
    // --set-password needs two values; with only one the parse fails. The same two values given
    // without the option are rejected as stray arguments.
    QTest::newRow("set password") << QStringList{QStringLiteral("--set-password"), QStringLiteral("1"), QStringLiteral("DEM")}
                                  << ParsedCommandLine::Outcome::Run;
    QTest::newRow("set password without user") << QStringList{QStringLiteral("--set-password"), QStringLiteral("1")} << error;
    QTest::newRow("stray argument") << QStringList{QStringLiteral("1"), QStringLiteral("DEM")} << error;
    const QString import = QStringLiteral("--import");
    const QString articles = QStringLiteral("articles");
    // An import names its kind after --import and exactly one file as a positional argument.
    // --company, --dry-run and --replace are accepted with it, while giving no file or two files
    // fails.
    QTest::newRow("import") << QStringList{import, articles, QStringLiteral("--company"), QStringLiteral("2"),
                                           QStringLiteral("--dry-run"), QStringLiteral("--replace"), QStringLiteral("a.csv")}
                            << ParsedCommandLine::Outcome::Run;
    QTest::newRow("import without a file") << QStringList{import, articles} << error;
    QTest::newRow("import of two files") << QStringList{import, articles, QStringLiteral("a"), QStringLiteral("b")} << error;
    // --dry-run with --export is an error. So is combining --import with --backup or with
    // --init-demo, and so is giving --company without --import.
    QTest::newRow("export, dry") << QStringList{QStringLiteral("--export"), articles, QStringLiteral("--dry-run"),
                                                QStringLiteral("-")}
                                 << error;
    QTest::newRow("import and backup") << QStringList{import, articles, QStringLiteral("--backup"), QStringLiteral("b"),
                                                      QStringLiteral("a")}
                                       << error;
    QTest::newRow("import into a database being filled with the demo")
        << QStringList{import, articles, QStringLiteral("--init-demo"), QStringLiteral("a")} << error;
    QTest::newRow("company without import") << QStringList{QStringLiteral("--company"), QStringLiteral("2")} << error;
    // A backup, a user listing and a publish directory each lead to Run on their own.
    QTest::newRow("backup") << QStringList{QStringLiteral("--backup"), QStringLiteral("copy.sqlite")}
                            << ParsedCommandLine::Outcome::Run;
    QTest::newRow("list users") << QStringList{QStringLiteral("--list-users"), QStringLiteral("2")}
                                << ParsedCommandLine::Outcome::Run;
    QTest::newRow("publish while serving") << QStringList{QStringLiteral("--publish-dir"), QStringLiteral("/srv/kassen")}
                                           << ParsedCommandLine::Outcome::Run;
}

void TestServerOptions::outcomes()
{
    QFETCH(QStringList, arguments);
    QFETCH(ParsedCommandLine::Outcome, outcome);
    const ParsedCommandLine parsed = parse(arguments);
    QCOMPARE(parsed.outcome, outcome);
    // Each Error must also come with a non-empty text to show the administrator.
    if (outcome == ParsedCommandLine::Outcome::Error)
        QVERIFY(!parsed.text.isEmpty());
}

void TestServerOptions::descriptorLimitIsRaisedToTheHardLimit()
{
    // Lowers the soft RLIMIT_NOFILE to 128 and expects raiseDescriptorLimit(100) to return no
    // warning. The soft limit must then equal the hard limit, not merely reach 100.
    rlimit original{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &original), 0);
    // With a hard limit of 128 or less, the soft limit either cannot be set to 128 or already sits
    // at the hard limit, so the raise could not be observed.
    if (original.rlim_max != RLIM_INFINITY && original.rlim_max <= 128)
        QFAIL("the hard limit of open files is too low for this test");
    rlimit lowered = original;
    lowered.rlim_cur = 128;
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &lowered), 0);

    QCOMPARE(korvexd::raiseDescriptorLimit(100), QString());
    rlimit raised{};
    QCOMPARE(getrlimit(RLIMIT_NOFILE, &raised), 0);
    QCOMPARE(raised.rlim_cur, original.rlim_max);
    // Asking for one descriptor more than the hard limit must return a warning that names
    // --max-sessions. This check is skipped when the hard limit is unlimited, since no request can
    // exceed it then.
    if (original.rlim_max != RLIM_INFINITY) {
        const QString warning = korvexd::raiseDescriptorLimit(qint64(original.rlim_max) + 1);
        QVERIFY2(warning.contains(QStringLiteral("--max-sessions")), qPrintable(warning));
    }
    // Puts the original limits back so that later tests in the same process run with them.
    QCOMPARE(setrlimit(RLIMIT_NOFILE, &original), 0);
}

// deployment.md says which options are no keys of the settings file: all of them.
void TestServerOptions::deploymentGuideNamesTheCommandLineOnlyOptions()
{
    // KORVEX_SOURCE_DIR is joined to the path by literal string concatenation, so it must be
    // defined as a string literal at compile time.
    QFile guide(QStringLiteral(KORVEX_SOURCE_DIR "/docs/deployment.md"));
    QVERIFY(guide.open(QIODevice::ReadOnly));
    // Keeps the text after the first "**Settings.**" marker, up to the next blank line: the one
    // paragraph in which option names are looked for.
    const QString settings = QString::fromUtf8(guide.readAll())
                                 .section(QStringLiteral("**Settings.**"), 1)
                                 .section(QStringLiteral("\n\n"), 0, 0);
    for (const korvexd::OptionDescription& option : korvexd::serverOptionDescriptions()) {
        const QString named = QStringLiteral("`--%1`").arg(option.name);
        // An option must appear there exactly when it is not a settings-file key. Both a file key
        // that is named and a command-line-only option that is missing fail, and the message
        // reports the option.
        QVERIFY2(settings.contains(named) != option.inConfigFile, qPrintable(named));
    }
}

void TestServerOptions::speaksGerman_data()
{
    // Each row gives arguments and the German text the answer must start with. The rows cover
    // help, an unknown option, a missing value, a switch given a value with '=', and a port that
    // is not a number.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << QStringLiteral("Aufruf: korvexd [Optionen]");
    QTest::newRow("unknown option") << QStringList{QStringLiteral("--bogus")} << QStringLiteral("unbekannte Option --bogus");
    QTest::newRow("missing value") << QStringList{QStringLiteral("--db")} << QStringLiteral("--db braucht einen Wert");
    QTest::newRow("a switch with a value")
        << QStringList{QStringLiteral("--allow-plain=ja")} << QStringLiteral("--allow-plain nimmt keinen Wert");
    QTest::newRow("bad number") << QStringList{QStringLiteral("--port"), QStringLiteral("x")}
                                << QStringLiteral("--port: \"x\" ist keine Zahl von 0 bis 65535");
}

// Every text korvexd's command line answers is German, as all it tells its administrator.
void TestServerOptions::speaksGerman()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);
    const ParsedCommandLine parsed = parse(arguments);
    QVERIFY2(parsed.text.startsWith(text), qPrintable(parsed.text));
    // Also rejects a set of English fragments anywhere in the text, so English wording elsewhere
    // in a help or error text fails even when the German opening matches.
    for (const char* english : {"Usage", "Options", "Displays", "Unknown", "Missing", "is not", " the "})
        QVERIFY2(!parsed.text.contains(QLatin1String(english)), qPrintable(parsed.text));
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication. The moc include supplies the
// meta-object code for the Q_OBJECT class defined in this .cpp.
QTEST_GUILESS_MAIN(TestServerOptions)
#include "tst_serveroptions.moc"
