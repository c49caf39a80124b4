#include "ServerOptions.h"

#include "ConfigFile.h"

#include <QCommandLineParser>
#include <QFileInfo>
#include <QRegularExpression>

#include <limits>
#include <optional>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

namespace {

struct Parser {
    QCommandLineParser parser;
    QCommandLineOption help = parser.addHelpOption();
    QCommandLineOption version = parser.addVersionOption();
    QCommandLineOption listen{u"listen"_s, u"Address to listen on (default 127.0.0.1; 0.0.0.0 for all)."_s, u"address"_s,
                              u"127.0.0.1"_s};
    QCommandLineOption port{u"port"_s, u"TCP port (default 1973; 0 picks a free one, printed on start)."_s, u"port"_s,
                            u"1973"_s};
    QCommandLineOption db{u"db"_s,
                          u"SQLite database file (created on first start), or a PostgreSQL database as a URL "
                          "postgresql://user@host:5432/database[?sslmode=require&...]; its password comes from "
                          "PGPASSWORD or the password file (~/.pgpass, PGPASSFILE), never from the URL."_s,
                          u"path|url"_s};
    QCommandLineOption initDemo{u"init-demo"_s, u"Fill the database with the demo company before serving."_s};
    QCommandLineOption demoArticles{u"demo-articles"_s, u"Articles of the demo company (with --init-demo)."_s, u"n"_s};
    QCommandLineOption demoCustomers{u"demo-customers"_s, u"Customers of the demo company (with --init-demo)."_s, u"n"_s};
    QCommandLineOption demoSuppliers{u"demo-suppliers"_s, u"Suppliers of the demo company (with --init-demo)."_s, u"n"_s};
    QCommandLineOption demoFilterEntries{u"demo-filter-entries"_s,
                                         u"Entries of the demo company's long article filter (with --init-demo)."_s, u"n"_s};
    QCommandLineOption idleTimeout{u"idle-timeout"_s, u"End sessions idle this long (default 1800; 0 = never)."_s,
                                   u"seconds"_s};
    QCommandLineOption handshakeTimeout{u"handshake-timeout"_s, u"Time a new connection has to say hello (default 10)."_s,
                                        u"seconds"_s};
    QCommandLineOption maxHandles{u"max-handles"_s, u"Open objects and result sets per session (default 1000)."_s, u"n"_s};
    QCommandLineOption maxSessions{u"max-sessions"_s, u"Sessions served at once (default 1000)."_s, u"n"_s};
    QCommandLineOption passwordCost{u"password-cost"_s,
                                    u"Cost of new password hashes (Argon2id): interactive (default), moderate, or minimum "
                                    "(tests and throw-away demos only)."_s,
                                    u"level"_s};
    QCommandLineOption signOnFailures{u"sign-on-failures"_s,
                                      u"Failed sign-ons per client address and per user before further attempts "
                                      "are delayed (default 5)."_s,
                                      u"n"_s};
    QCommandLineOption tlsCert{u"tls-cert"_s, u"Serve TLS with this certificate (PEM; the chain may follow)."_s,
                               u"file"_s};
    QCommandLineOption tlsKey{u"tls-key"_s, u"Private key (PEM, unencrypted) of the TLS certificate."_s, u"file"_s};
    QCommandLineOption allowPlain{u"allow-plain"_s,
                                  u"Allow listening on an address other than loopback without TLS (passwords "
                                  "travel in the clear)."_s};
    QCommandLineOption setPassword{u"set-password"_s,
                                   u"Set the password of user USER of company COMPANY (both given after the options), "
                                   "read as one line from standard input, then exit."_s};
    QCommandLineOption publishDir{u"publish-dir"_s,
                                  u"Folder the tills read: saving an article filter writes it there as "
                                  "<company>/sortiment-<filter>.csv (the folder must exist)."_s,
                                  u"dir"_s};
    QCommandLineOption importKind{u"import"_s,
                                  u"Import master data of this kind from FILE (given after the options; - is standard "
                                  "input), then exit. Kinds: see docs/administration.md."_s,
                                  u"kind"_s};
    QCommandLineOption exportKind{u"export"_s,
                                  u"Export master data of this kind to FILE (- is standard output), then exit."_s,
                                  u"kind"_s};
    QCommandLineOption company{u"company"_s, u"With --import and --export: the company whose data it is."_s,
                               u"company"_s};
    QCommandLineOption dryRun{u"dry-run"_s, u"With --import: check and count, write nothing."_s};
    QCommandLineOption replace{u"replace"_s, u"With --import: remove the company's rows of that kind that FILE lacks."_s};
    QCommandLineOption backup{u"backup"_s,
                              u"Write a consistent copy of the SQLite database to this file, also while another "
                              "korvexd serves it, then exit."_s,
                              u"file"_s};
    QCommandLineOption listUsers{u"list-users"_s,
                                 u"List the users of this company and whether each has a password, then exit."_s,
                                 u"company"_s};
    QCommandLineOption maxFrame{u"max-frame"_s, u"Largest request frame body in bytes (default 1048576)."_s, u"bytes"_s};
    QCommandLineOption frameTimeout{u"frame-timeout"_s, u"Time a begun request frame has to arrive completely (default 15)."_s,
                                    u"seconds"_s};
    QCommandLineOption maxPreHello{u"max-pre-hello"_s, u"Connections waiting for their hello at once (default 64)."_s, u"n"_s};
    QCommandLineOption maxPreHelloPerAddress{u"max-pre-hello-per-address"_s,
                                             u"Of those, from one client address (default 16)."_s, u"n"_s};
    QCommandLineOption workers{u"workers"_s,
                               u"Threads that run the sessions' requests, so that a slow request holds up only its own "
                               "session (default 4; each sign-on in progress takes one, with the password check's "
                               "memory)."_s,
                               u"n"_s};
    QCommandLineOption networkThreads{u"network-threads"_s,
                                      u"Threads that read and write the connections; each session stays on one "
                                      "(default: one per CPU core, at most 4)."_s,
                                      u"n"_s};
    QCommandLineOption memoryBudget{u"memory-budget"_s,
                                    u"Memory for unsent answers and result-set rows of all sessions (default 1024)."_s,
                                    u"MiB"_s};
    QCommandLineOption config{u"config"_s,
                              u"Read the settings from this file instead of %1 (keys are the long option names; the "
                              "command line overrides them)."_s.arg(defaultConfigFile()),
                              u"file"_s};

    // Every option is in one of the two lists; the configuration file's reader and its
    // documentation (the shipped file, the man page) follow them. The file sets up how
    // the server serves:
    const QList<QCommandLineOption> fileOptions{listen, port, db, idleTimeout, handshakeTimeout, maxHandles, maxSessions,
                                                maxFrame, passwordCost, signOnFailures, tlsCert, tlsKey, allowPlain,
                                                frameTimeout, maxPreHello, maxPreHelloPerAddress, memoryBudget, workers,
                                                networkThreads, publishDir};
    // and leaves to the command line what acts once instead (in the file, the demo data
    // would be made anew at every start), and the choice of the file itself.
    // The administrator's commands (import, export, backup, the user list) act once too.
    const QList<QCommandLineOption> commandOptions{config, initDemo, demoArticles, demoCustomers, demoSuppliers,
                                                   demoFilterEntries, setPassword, importKind, exportKind, company,
                                                   dryRun, replace, backup, listUsers};

    Parser()
    {
        parser.setApplicationDescription(u"korvexd: the KORVEX Listora database server."_s);
        parser.addOptions(fileOptions + commandOptions);
        parser.addPositionalArgument(u"COMPANY USER"_s, u"With --set-password: whose password to set."_s);
        parser.addPositionalArgument(u"FILE"_s, u"With --import or --export: the CSV file (- for standard input or output)."_s);
    }
};

// The option's number within [minimum, maximum]; nullopt (and *error set) otherwise.
std::optional<qint64> number(const QCommandLineParser& parser, const QCommandLineOption& option, qint64 minimum,
                             qint64 maximum, QString* error)
{
    bool ok = false;
    const QString text = parser.value(option);
    const qint64 value = text.toLongLong(&ok);
    if (!ok || value < minimum || value > maximum) {
        *error = u"--%1: \"%2\" is not a number from %3 to %4"_s.arg(option.names().constFirst(), text).arg(minimum).arg(maximum);
        return std::nullopt;
    }
    return value;
}

// The commands that work on the database and exit: at most one of them, and the
// options that belong to them only with them. An error message, or "".
QString takeCommand(const Parser& p, const QStringList& positional, ServerOptions& o)
{
    const QCommandLineParser& parser = p.parser;
    int commands = 0;
    for (const QCommandLineOption* command : {&p.setPassword, &p.importKind, &p.exportKind, &p.backup, &p.listUsers})
        commands += parser.isSet(*command) ? 1 : 0;
    if (commands > 1)
        return u"--set-password, --import, --export, --backup and --list-users exclude each other"_s;
    if (commands == 1 && o.initDemo)
        return u"--init-demo fills a database to serve; it goes with none of --set-password, --import, --export, "
               "--backup and --list-users"_s;
    const bool isImport = parser.isSet(p.importKind);
    if (isImport || parser.isSet(p.exportKind)) {
        ServerOptions::Transfer t;
        t.isImport = isImport;
        t.kind = parser.value(isImport ? p.importKind : p.exportKind);
        t.company = parser.value(p.company).trimmed();
        t.file = positional.constFirst();
        t.dryRun = parser.isSet(p.dryRun);
        t.replace = parser.isSet(p.replace);
        if (!isImport && (t.dryRun || t.replace))
            return u"--dry-run and --replace go with --import only"_s;
        o.transfer = t;
    } else {
        for (const QCommandLineOption* option : {&p.company, &p.dryRun, &p.replace}) {
            if (parser.isSet(*option))
                return u"--%1 goes with --import or --export only"_s.arg(option->names().constFirst());
        }
    }
    o.backupFile = parser.value(p.backup);
    if (parser.isSet(p.backup) && o.backupFile.isEmpty())
        return u"--backup needs a file name"_s;
    if (parser.isSet(p.listUsers))
        o.listUsers = parser.value(p.listUsers).trimmed();
    return {};
}

// The options' values in o, and the checks that go over several options: the message of
// the first refusal, else empty. A bad value's message starts with "--name: ".
QString takeValues(const Parser& p, ServerOptions& o, const QString& defaultDatabasePath)
{
    const auto fail = [](const QString& message) { return message; };
    const QString address = p.parser.value(p.listen);
    o.listenAddress = address == u"localhost"_s ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(address);
    if (o.listenAddress.isNull())
        return fail(u"--listen: \"%1\" is not an IP address"_s.arg(address));

    QString error;
    const auto take = [&](const QCommandLineOption& option, qint64 minimum, qint64 maximum, auto& target) {
        if (!error.isEmpty() || !p.parser.isSet(option))
            return;
        if (const auto value = number(p.parser, option, minimum, maximum, &error))
            target = static_cast<std::remove_reference_t<decltype(target)>>(*value);
    };
    constexpr qint64 intMax = std::numeric_limits<int>::max();
    take(p.port, 0, 65535, o.port);
    take(p.demoArticles, 0, intMax, o.demoSize.articles);
    take(p.demoCustomers, 0, intMax, o.demoSize.customers);
    take(p.demoSuppliers, 0, intMax, o.demoSize.suppliers);
    take(p.demoFilterEntries, 0, intMax, o.demoSize.bigFilterEntries);
    take(p.maxHandles, 1, intMax, o.limits.maxHandles);
    take(p.maxSessions, 1, intMax, o.limits.maxSessions);
    take(p.signOnFailures, 1, 1000000, o.signOnFailures);
    take(p.maxFrame, 64, qint64(std::numeric_limits<quint32>::max()), o.limits.maxRequestBody);
    take(p.maxPreHello, 1, intMax, o.limits.maxPreHello);
    take(p.maxPreHelloPerAddress, 1, intMax, o.limits.maxPreHelloPerAddress);
    take(p.workers, 1, 256, o.limits.workerThreads);
    take(p.networkThreads, 1, 64, o.limits.networkThreads);
    qint64 mebibytes = -1;
    take(p.memoryBudget, 16, qint64(1) << 30, mebibytes);
    if (mebibytes >= 0)
        o.limits.memoryBudget = mebibytes * 1024 * 1024;
    qint64 seconds = -1;
    take(p.idleTimeout, 0, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.idleTimeoutMs = int(seconds * 1000);
    seconds = -1;
    take(p.handshakeTimeout, 1, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.handshakeTimeoutMs = int(seconds * 1000);
    seconds = -1;
    take(p.frameTimeout, 1, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.frameTimeoutMs = int(seconds * 1000);
    if (!error.isEmpty())
        return fail(error);

    if (p.parser.isSet(p.passwordCost)) {
        o.passwordCost = p.parser.value(p.passwordCost);
        if (!QStringList{u"interactive"_s, u"moderate"_s, u"minimum"_s}.contains(o.passwordCost))
            return fail(u"--password-cost: \"%1\" is not interactive, moderate or minimum"_s.arg(o.passwordCost));
    }

    o.tlsCertificate = p.parser.value(p.tlsCert);
    o.tlsKey = p.parser.value(p.tlsKey);
    if (o.tlsCertificate.isEmpty() != o.tlsKey.isEmpty())
        return fail(u"--tls-cert and --tls-key go together"_s);
    o.allowPlain = p.parser.isSet(p.allowPlain);
    if (o.tlsCertificate.isEmpty() && !o.allowPlain && !o.listenAddress.isLoopback())
        return fail(u"--listen %1 without TLS would send passwords in the clear: give --tls-cert and --tls-key, "
                    "or --allow-plain"_s.arg(o.listenAddress.toString()));

    o.initDemo = p.parser.isSet(p.initDemo);
    for (const QCommandLineOption* sizeOption : {&p.demoArticles, &p.demoCustomers, &p.demoSuppliers, &p.demoFilterEntries}) {
        if (p.parser.isSet(*sizeOption) && !o.initDemo)
            return fail(u"--%1 only takes effect with --init-demo"_s.arg(sizeOption->names().constFirst()));
    }
    o.publishDir = p.parser.value(p.publishDir);
    o.databasePath = p.parser.isSet(p.db) ? p.parser.value(p.db) : defaultDatabasePath;
    if (o.databasePath.isEmpty())
        return fail(u"no database path: give --db"_s);
    return {};
}

const QCommandLineOption* findOption(const QList<QCommandLineOption>& options, const QString& name)
{
    for (const QCommandLineOption& option : options) {
        if (option.names().contains(name))
            return &option;
    }
    return nullptr;
}

// The file's entries as command-line arguments ("--key=value", "--switch"), each value
// checked on its own, so that a bad one is reported with its line; false and *error
// (naming the file, the line and the key) otherwise.
bool fileArguments(const QString& program, const QString& path, const QList<ConfigEntry>& entries,
                   QStringList* arguments, QString* error)
{
    const Parser p;
    for (const ConfigEntry& entry : entries) {
        const auto fail = [&](const QString& message) {
            *error = u"%1:%2: %3"_s.arg(path).arg(entry.line).arg(message);
            return false;
        };
        const QCommandLineOption* option = findOption(p.fileOptions, entry.key);
        if (!option) {
            if (findOption(p.commandOptions, entry.key))
                return fail(u"key %1 is not for this file: give --%1 on the command line"_s.arg(entry.key));
            return fail(u"unknown key %1 (the keys are the long options of korvexd --help)"_s.arg(entry.key));
        }
        QStringList entryArguments;
        if (!option->valueName().isEmpty()) {
            entryArguments = {u"--%1=%2"_s.arg(entry.key, entry.value)};
        } else if (entry.value == u"true"_s) {
            entryArguments = {u"--"_s + entry.key};
        } else if (entry.value != u"false"_s) {
            return fail(u"key %1: \"%2\" is not true or false"_s.arg(entry.key, entry.value));
        }
        // Alone, the entry can only be refused for its value (or for what it needs
        // beside it, which the file and the command line together may give).
        Parser alone;
        if (!alone.parser.parse(QStringList{program} + entryArguments))
            return fail(u"key %1: %2"_s.arg(entry.key, alone.parser.errorText()));
        ServerOptions scratch;
        const QString refusal = takeValues(alone, scratch, u"-"_s);
        if (const QString prefix = u"--%1: "_s.arg(entry.key); refusal.startsWith(prefix))
            return fail(u"key %1: %2"_s.arg(entry.key, refusal.mid(prefix.size())));
        *arguments += entryArguments;
    }
    return true;
}

// A refused combination that the file had a part in: the message says where that part is.
QString withFileOrigins(QString message, const QString& path, const QList<ConfigEntry>& entries,
                        const Parser& commandLine)
{
    QStringList origins;
    for (const ConfigEntry& entry : entries) {
        const QCommandLineOption* option = findOption(commandLine.fileOptions, entry.key);
        const QRegularExpression mention(u"--%1(?![\\w-])"_s.arg(QRegularExpression::escape(entry.key)));
        if (option && !commandLine.parser.isSet(*option) && message.contains(mention))
            origins += u"%1 on line %2"_s.arg(entry.key).arg(entry.line);
    }
    if (!origins.isEmpty())
        message += u" (%1 sets %2)"_s.arg(path, origins.join(u", "_s));
    return message;
}

} // namespace

QString defaultConfigFile()
{
    return QStringLiteral(KORVEXD_CONFIG_FILE);
}

ParsedCommandLine parseServerCommandLine(const QStringList& arguments, const QString& defaultDatabasePath,
                                         const QString& defaultConfigPath)
{
    Parser p;
    ParsedCommandLine result;
    const auto fail = [&result](const QString& message) {
        result.outcome = ParsedCommandLine::Outcome::Error;
        result.text = message;
        return result;
    };
    if (!p.parser.parse(arguments))
        return fail(p.parser.errorText());
    const QStringList positional = p.parser.positionalArguments();
    const bool transfer = p.parser.isSet(p.importKind) || p.parser.isSet(p.exportKind);
    if (p.parser.isSet(p.setPassword)) {
        if (positional.size() != 2)
            return fail(u"--set-password takes COMPANY and USER"_s);
        result.options.setPassword = ServerOptions::PasswordChange{positional.at(0), positional.at(1)};
    } else if (transfer) {
        if (positional.size() != 1)
            return fail(u"--import and --export take one FILE (- for standard input or output)"_s);
    } else if (!positional.isEmpty()) {
        return fail(u"unexpected argument \"%1\""_s.arg(positional.constFirst()));
    }
    if (p.parser.isSet(p.help)) {
        result.outcome = ParsedCommandLine::Outcome::ShowHelp;
        result.text = p.parser.helpText();
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.outcome = ParsedCommandLine::Outcome::ShowVersion;
        return result;
    }

    // The file first, the command line after it: of an option given in both, the parser
    // answers the command line's value.
    const QString program = arguments.value(0, u"korvexd"_s);
    QList<ConfigEntry> entries;
    QStringList settings;
    if (p.parser.isSet(p.config) || (!defaultConfigPath.isEmpty() && QFileInfo::exists(defaultConfigPath))) {
        result.configFile = p.parser.isSet(p.config) ? p.parser.value(p.config) : defaultConfigPath;
        QString error;
        if (!readConfigFile(result.configFile, &entries, &error)
            || !fileArguments(program, result.configFile, entries, &settings, &error))
            return fail(error);
    }
    Parser merged;
    if (!merged.parser.parse(QStringList{program} + settings + arguments.mid(1)))
        return fail(merged.parser.errorText());
    if (const QString error = takeValues(merged, result.options, defaultDatabasePath); !error.isEmpty())
        return fail(withFileOrigins(error, result.configFile, entries, p));
    if (const QString error = takeCommand(merged, positional, result.options); !error.isEmpty())
        return fail(error);
    return result;
}

QList<OptionDescription> serverOptionDescriptions()
{
    const Parser p;
    QList<OptionDescription> descriptions;
    for (const auto& [options, inFile] : {std::pair{&p.fileOptions, true}, std::pair{&p.commandOptions, false}}) {
        for (const QCommandLineOption& option : *options)
            descriptions.append({option.names().constFirst(), option.valueName(), option.description(), inFile});
    }
    return descriptions;
}

} // namespace korvexd
