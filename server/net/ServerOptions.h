#pragma once

#include "ServerLimits.h"

#include "service/Backend.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace korvexd {

// korvexd's command line, parsed. See `korvexd --help`.
struct ServerOptions {
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 1973;
    QString databasePath; // --db: an SQLite file, or a postgresql:// URL (store/StoreLocation.h)
    bool initDemo = false;
    bool create = false; // --create: an SQLite --db that does not exist yet is made (else refused)
    DemoSize demoSize;
    ServerLimits limits;
    // Cost level of new password hashes: "interactive", "moderate" or "minimum"
    // (PasswordCost::fromName turns it into limits).
    QString passwordCost = QStringLiteral("interactive");
    int signOnFailures = 5; // before failed sign-ons are delayed, per address and per user
    // TLS: PEM files of the server's certificate (chain) and private key; both or neither.
    QString tlsCertificate;
    QString tlsKey;
    // Listening beyond loopback without TLS sends passwords in the clear: only on request.
    bool allowPlain = false;

    // --set-password COMPANY USER: set that user's password (read from standard input)
    // and exit instead of serving.
    struct PasswordChange {
        QString company;
        QString user;
        bool operator==(const PasswordChange&) const = default;
    };
    std::optional<PasswordChange> setPassword;

    // --publish-dir DIR: the folder the tills read; "SortimentKassa" writes an article
    // filter there (service/TillPublisher.h). Empty: nowhere.
    QString publishDir;

    // --import KIND FILE / --export KIND FILE: master data from or to a CSV file ("-":
    // standard input or output), then exit (AdminCommands.h).
    struct Transfer {
        bool isImport = true;
        QString kind;
        QString company; // --company
        QString file;
        bool dryRun = false;  // --dry-run: check and count, write nothing
        bool replace = false; // --replace: remove what the file lacks
        bool operator==(const Transfer&) const = default;
    };
    std::optional<Transfer> transfer;
    QString backupFile;               // --backup FILE: a consistent copy of the SQLite database, then exit
    std::optional<QString> listUsers; // --list-users COMPANY: the company's users and who has no password

    bool operator==(const ServerOptions&) const = default;
};

struct ParsedCommandLine {
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };
    Outcome outcome = Outcome::Run;
    ServerOptions options;
    QString text;       // the help text, or the error message
    QString configFile; // the configuration file read; empty when none was
};

// The configuration file korvexd reads when the command line names none with --config
// (/etc/korvexd/korvexd.conf unless the build says otherwise).
QString defaultConfigFile();

// arguments include the program name first, as QCoreApplication::arguments() gives them.
// defaultDatabasePath is used when neither --db nor the configuration file names one.
// The settings come from the file named by --config, else from defaultConfigFile when
// that exists (empty: none): its keys are the long names of the options, each line
// "key = value", a switch "true" or "false". The command line overrides the file; a
// switch the file turns on stays on. Errors in the file name it, the line and the key.
ParsedCommandLine parseServerCommandLine(const QStringList& arguments, const QString& defaultDatabasePath,
                                         const QString& defaultConfigFile);

// One option of the command line as korvexd's man page and configuration file describe it.
struct OptionDescription {
    QString name;      // the long name, without "--"
    QString valueName; // empty for a switch
    QString description;
    bool inConfigFile = true; // false: only on the command line
};

// Every option of `korvexd --help` except Qt's own --help, --help-all and --version,
// in the order the help lists them.
QList<OptionDescription> serverOptionDescriptions();

} // namespace korvexd
