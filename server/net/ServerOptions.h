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
    };
    std::optional<PasswordChange> setPassword;

    // --publish-dir DIR: the folder the tills read; "SortimentKassa" writes an article
    // filter there (service/TillPublisher.h). Empty: nowhere.
    QString publishDir;

    // --import KIND FILE / --export KIND FILE: master data from or to a CSV file ("-":
    // standard input or output), then exit (masterdata/MasterDataCommands.h).
    struct Transfer {
        bool isImport = true;
        QString kind;
        QString company; // --company
        QString file;
        bool dryRun = false;  // --dry-run: check and count, write nothing
        bool replace = false; // --replace: remove what the file lacks
    };
    std::optional<Transfer> transfer;
    QString backupFile;               // --backup FILE: a consistent copy of the SQLite database, then exit
    std::optional<QString> listUsers; // --list-users COMPANY: the company's users and who has no password
};

struct ParsedCommandLine {
    enum class Outcome { Run, ShowHelp, ShowVersion, Error };
    Outcome outcome = Outcome::Run;
    ServerOptions options;
    QString text; // the help text, or the error message
};

// arguments include the program name first, as QCoreApplication::arguments() gives them.
// defaultDatabasePath is used when --db is not given.
ParsedCommandLine parseServerCommandLine(const QStringList& arguments, const QString& defaultDatabasePath);

} // namespace korvexd
