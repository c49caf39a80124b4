// korvexd: serves the KORVEX Listora client over TCP from an SQLite store.
#include "net/DescriptorLimit.h"
#include "net/KorvexServer.h"
#include "net/ServerLog.h"
#include "net/ServerOptions.h"
#include "net/SignalWatcher.h"

#include "service/Backend.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <csignal>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace {

void print(FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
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

    const korvexd::ParsedCommandLine parsed = korvexd::parseServerCommandLine(app.arguments(), defaultDatabasePath());
    switch (parsed.outcome) {
    case korvexd::ParsedCommandLine::Outcome::ShowHelp:
        print(stdout, parsed.text);
        return 0;
    case korvexd::ParsedCommandLine::Outcome::ShowVersion:
        print(stdout, u"korvexd %1\n"_s.arg(QCoreApplication::applicationVersion()));
        return 0;
    case korvexd::ParsedCommandLine::Outcome::Error:
        print(stderr, u"korvexd: %1\nTry korvexd --help.\n"_s.arg(parsed.text));
        return 2;
    case korvexd::ParsedCommandLine::Outcome::Run:
        break;
    }
    const korvexd::ServerOptions& options = parsed.options;
    const korvexd::LogSink log = korvexd::stderrLog();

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
        QDir().mkpath(QFileInfo(options.databasePath).absolutePath());
        if (options.initDemo) {
            log(u"filling %1 with the demo company"_s.arg(options.databasePath));
            korvexd::initDemoData(options.databasePath, options.demoSize);
        }
        service = korvexd::openSqliteService(options.databasePath);
    } catch (const std::exception& e) {
        log(u"cannot open the database %1: %2"_s.arg(options.databasePath, QString::fromUtf8(e.what())));
        return 1;
    }

    // Each session and each connection waiting for its hello holds a descriptor; the
    // database, the log and Qt need a few more.
    const qint64 descriptorsWanted = qint64(options.limits.maxSessions) + options.limits.maxPreHello + 64;
    if (const QString warning = korvexd::raiseDescriptorLimit(descriptorsWanted); !warning.isEmpty())
        log(warning);

    korvexd::KorvexServer server(*service, options.limits, log);
    if (!server.listen(options.listenAddress, options.port)) {
        log(u"cannot listen on %1:%2: %3"_s.arg(options.listenAddress.toString()).arg(options.port).arg(server.errorString()));
        return 1;
    }
    // The one stdout line, in a fixed form that scripts and tests parse.
    print(stdout, u"korvexd listening on %1:%2\n"_s.arg(server.address().toString()).arg(server.port()));
    log(u"serving %1 on %2:%3"_s.arg(options.databasePath, server.address().toString()).arg(server.port()));

    const int code = app.exec();
    // Every write was committed in its own transaction when it was answered; ending
    // the sessions only releases their objects.
    server.stop();
    service.reset();
    log(u"stopped"_s);
    return stopRequested ? 0 : code;
}
