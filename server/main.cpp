// korvexd: serves the KORVEX Listora client over TCP from an SQLite or PostgreSQL store.
#include "AdminCommands.h"
#include "net/DescriptorLimit.h"
#include "net/KorvexServer.h"
#include "net/ServerLog.h"
#include "net/ServerOptions.h"
#include "net/SignalWatcher.h"
#include "net/TlsCheck.h"

#include "service/Backend.h"
#include "store/StoreLocation.h"
#include "store/TextForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QTextStream>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace Qt::Literals::StringLiterals;

namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// --set-password: the new password is one line of standard input, never an argument
// (arguments are visible to every user of the machine).
int setPassword(const korvexd::ServerOptions& options, const QString& shownDatabase, const korvexd::PasswordCost& cost)
{
    QTextStream input(stdin);
    QString password;
    if (!input.readLineInto(&password)) {
        print(stderr, u"korvexd: --set-password: kein Passwort auf der Standardeingabe\n"_s);
        return 2;
    }
    const QString company = options.setPassword->company;
    const QString user = korvexd::textform::toSevenBit(options.setPassword->user);
    try {
        if (!korvexd::setUserPassword(options.databasePath, company, user, password, cost)) {
            print(stderr, u"korvexd: --set-password: die Firma %1 hat keinen Benutzer %2\n"_s.arg(company, options.setPassword->user));
            return 1;
        }
    } catch (const std::exception& e) {
        print(stderr, u"korvexd: das Passwort lässt sich in %1 nicht setzen: %2\n"_s.arg(shownDatabase, QString::fromUtf8(e.what())));
        return 1;
    }
    print(stderr, u"korvexd: Passwort von Benutzer %1 der Firma %2 gesetzt\n"_s.arg(options.setPassword->user, company));
    return 0;
}

// An SQLite --db that does not exist is made only when asked for (--create, --init-demo, an
// import of the companies): a mistyped path must not become a new, empty database. The
// file is made here, readable by its owner only whatever the umask (it holds password
// hashes), and SQLite takes it as a new database; its folder too when missing.
bool prepareDatabase(const korvexd::StoreLocation& database, const korvexd::ServerOptions& options)
{
    if (database.kind != korvexd::StoreLocation::Kind::Sqlite || QFileInfo::exists(database.path))
        return true;
    const bool asked = options.create || options.initDemo
                       || (options.transfer && options.transfer->isImport && options.transfer->kind == u"companies"_s);
    if (!asked) {
        print(stderr, u"korvexd: die Datenbank %1 gibt es nicht; --create legt sie an (auch --init-demo und "
                       "--import companies)\n"_s.arg(database.path));
        return false;
    }
    QDir().mkpath(QFileInfo(database.path).absolutePath());
    const int fd = ::open(QFile::encodeName(database.path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
    return true;
}

// The TLS set-up from the certificate and key files; nullopt and *error when unusable.
std::optional<QSslConfiguration> tlsConfiguration(const korvexd::ServerOptions& options, QString* error)
{
    QFile certFile(options.tlsCertificate);
    QFile keyFile(options.tlsKey);
    if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
        *error = u"cannot read %1 or %2"_s.arg(options.tlsCertificate, options.tlsKey);
        return std::nullopt;
    }
    const QList<QSslCertificate> chain = QSslCertificate::fromData(certFile.readAll(), QSsl::Pem);
    const QByteArray keyBytes = keyFile.readAll();
    QSslKey key(keyBytes, QSsl::Rsa, QSsl::Pem);
    if (key.isNull())
        key = QSslKey(keyBytes, QSsl::Ec, QSsl::Pem);
    if (chain.isEmpty() || chain.first().isNull() || key.isNull()) {
        *error = u"%1 holds no PEM certificate or %2 no unencrypted RSA or EC key"_s.arg(options.tlsCertificate, options.tlsKey);
        return std::nullopt;
    }
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificateChain(chain);
    configuration.setPrivateKey(key);
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients sign on with passwords, not certificates
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (const QString problem = korvexd::tlsHandshakeProblem(configuration); !problem.isEmpty()) {
        *error = u"the key in %1 does not belong to the certificate in %2, or they cannot be used together: %3"_s.arg(
            options.tlsKey, options.tlsCertificate, problem);
        return std::nullopt;
    }
    return configuration;
}

QString defaultDatabasePath()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folder.isEmpty() ? QString() : folder + u"/korvex.sqlite"_s;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"korvexd"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION));
    std::signal(SIGPIPE, SIG_IGN);

    const korvexd::ParsedCommandLine parsed = korvexd::parseServerCommandLine(app.arguments(), defaultDatabasePath(), korvexd::defaultConfigFile());
    switch (parsed.outcome) {
    case korvexd::ParsedCommandLine::Outcome::ShowHelp:
        print(stdout, parsed.text);
        return 0;
    case korvexd::ParsedCommandLine::Outcome::ShowVersion:
        print(stdout, u"korvexd %1\n"_s.arg(QCoreApplication::applicationVersion()));
        return 0;
    case korvexd::ParsedCommandLine::Outcome::Error:
        print(stderr, u"korvexd: %1\nHilfe: korvexd --help\n"_s.arg(parsed.text));
        return 2;
    case korvexd::ParsedCommandLine::Outcome::Run:
        break;
    }
    const korvexd::ServerOptions& options = parsed.options;
    korvexd::StoreLocation database;
    if (QString error; !korvexd::StoreLocation::parse(options.databasePath, &database, &error)) {
        print(stderr, u"korvexd: --db: %1\nHilfe: korvexd --help\n"_s.arg(error));
        return 2;
    }
    // The log names the database without a password (the URL holds none anyway).
    const QString shownDatabase = database.display();
    const korvexd::LogSink log = korvexd::stderrLog();
    korvexd::PasswordCost passwordCost = korvexd::PasswordCost::interactive();
    korvexd::PasswordCost::fromName(options.passwordCost, &passwordCost);
    // The commands speak German to the administrator; the serving korvexd's lines below
    // are the journal's.
    if (!options.backupFile.isEmpty())
        return korvexd::runBackup(options, database);
    if (!prepareDatabase(database, options))
        return 1;
    if (options.setPassword)
        return setPassword(options, shownDatabase, passwordCost);
    if (options.transfer)
        return korvexd::runTransfer(options, database, passwordCost);
    if (options.listUsers)
        return korvexd::runListUsers(options, database, passwordCost);
    if (!parsed.configFile.isEmpty())
        log(u"settings from %1"_s.arg(parsed.configFile));

    // Installed first, so a SIGTERM during the demo set-up still ends the server cleanly.
    korvexd::SignalWatcher signalWatcher({SIGTERM, SIGINT});
    bool stopRequested = false;
    QObject::connect(&signalWatcher, &korvexd::SignalWatcher::signalled, &app, [&](int signalNumber) {
        log(u"stopping on signal %1"_s.arg(signalNumber));
        stopRequested = true;
        QCoreApplication::quit();
    });

    std::unique_ptr<korvexd::Service> service;
    try {
        if (options.initDemo) {
            log(u"filling %1 with the demo company"_s.arg(shownDatabase));
            korvexd::initDemoData(options.databasePath, options.demoSize, passwordCost);
        }
        service = korvexd::openStoreService(options.databasePath, {passwordCost, log, options.signOnFailures},
                                            options.publishDir);
    } catch (const std::exception& e) {
        log(u"cannot open the database %1: %2"_s.arg(shownDatabase, QString::fromUtf8(e.what())));
        return 1;
    }

    // A missing folder is no reason not to serve: each hand-over to the tills then answers
    // why it failed, and works once the folder is there.
    if (!options.publishDir.isEmpty()) {
        const QFileInfo folder(options.publishDir);
        if (!folder.isDir() || !folder.isWritable())
            log(u"WARNING: --publish-dir %1 is no folder korvexd may write to: saving article filters will report "
                "that the tills did not get them"_s.arg(options.publishDir));
    }

    // Each session and each connection waiting for its hello holds a descriptor; the
    // database, the log and Qt need a few more.
    const qint64 descriptorsWanted = qint64(options.limits.maxSessions) + options.limits.maxPreHello + 64;
    if (const QString warning = korvexd::raiseDescriptorLimit(descriptorsWanted); !warning.isEmpty())
        log(warning);
    std::optional<QSslConfiguration> tls;
    if (!options.tlsCertificate.isEmpty()) {
        QString error;
        tls = tlsConfiguration(options, &error);
        if (!tls) {
            log(u"TLS: "_s + error);
            return 1;
        }
    } else if (!options.listenAddress.isLoopback()) {
        log(u"WARNING: listening on %1 without TLS: passwords travel in the clear"_s.arg(options.listenAddress.toString()));
    }

    // Each of the server's threads opens its own connection to the store.
    korvexd::KorvexServer server(*service, options.limits, log);
    if (!server.listen(options.listenAddress, options.port, tls)) {
        log(u"cannot listen on %1:%2: %3"_s.arg(options.listenAddress.toString()).arg(options.port).arg(server.errorString()));
        return 1;
    }
    // The one stdout line, in a fixed form that scripts and tests parse.
    print(stdout, u"korvexd listening on %1:%2\n"_s.arg(server.address().toString()).arg(server.port()));
    log(u"serving %1 on %2:%3%4 with %5 network threads, %6 workers and %7 password checks"_s
            .arg(shownDatabase, server.address().toString())
            .arg(server.port())
            .arg(tls ? u" with TLS"_s : QString())
            .arg(server.networkThreadCount())
            .arg(server.workerCount())
            .arg(server.passwordCheckCount()));

    const int code = app.exec();
    // Every write was committed in its own transaction when it was answered; ending
    // the sessions only releases their objects. stop() gives the requests still running
    // their time; one that is still running after it (a write waiting on a lock, say) was
    // never answered: the process ends under it, and the database rolls it back.
    if (!server.stop()) {
        log(u"requests still ran %1 s after the stop began; stopping without them"_s.arg(options.limits.stopTimeoutMs / 1000));
        log(u"stopped"_s);
        std::_Exit(stopRequested ? 0 : code);
    }
    service.reset();
    log(u"stopped"_s);
    return stopRequested ? 0 : code;
}
