#pragma once

#include "ServerLimits.h"

#include "service/Backend.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

namespace korvexd {

// korvexd's command line, parsed. See `korvexd --help`.
struct ServerOptions {
    QHostAddress listenAddress = QHostAddress(QHostAddress::LocalHost);
    quint16 port = 1973;
    QString databasePath;
    bool initDemo = false;
    DemoSize demoSize;
    ServerLimits limits;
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
