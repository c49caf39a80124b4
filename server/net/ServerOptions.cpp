/*
 * Turns korvexd's command line, and an optional configuration file, into ServerOptions or into an
 * error, help or version outcome. Parser holds every option and splits them into those the file
 * may set and those only the command line may give; a fresh Parser is made wherever a separate
 * parse is needed. parseServerCommandLine first parses the command line alone for its positional
 * arguments, help, version and the file's path, then turns each file entry into arguments checked
 * on its own, then parses the file's arguments followed by the command line's, and finally reads
 * the values with takeValues and the one-time commands with takeCommand. The same Parser feeds the
 * help text and serverOptionDescriptions.
 */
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

// Members are initialised in declaration order, so the option members exist before fileOptions and
// commandOptions copy them.
struct Parser {
    QCommandLineParser parser;
    // Qt's own help and version options describe themselves in English.
    QCommandLineOption help{{u"h"_s, u"help"_s}, u"Zeigt diese Hilfe."_s};
    QCommandLineOption version{{u"v"_s, u"version"_s}, u"Zeigt die Version."_s};
    // The only two options with a default value: elsewhere isSet is true only when the option was
    // given, and take leaves the ServerLimits default in place.
    QCommandLineOption listen{u"listen"_s, u"Adresse, an der korvexd lauscht (Vorgabe 127.0.0.1; 0.0.0.0 für alle)."_s,
                              u"Adresse"_s, u"127.0.0.1"_s};
    QCommandLineOption port{u"port"_s, u"TCP-Port (Vorgabe 1973; 0 nimmt einen freien, den korvexd beim Start ausgibt)."_s,
                            u"Port"_s, u"1973"_s};
    QCommandLineOption db{u"db"_s,
                          u"Die Datenbank: eine SQLite-Datei oder eine PostgreSQL-Datenbank als URL "
                          "postgresql://benutzer@host:5432/datenbank[?sslmode=require&...]; deren Passwort kommt aus "
                          "PGPASSWORD oder der Passwortdatei (~/.pgpass, PGPASSFILE), nie aus der URL. Eine SQLite-Datei, "
                          "die es nicht gibt, legen nur --create, --init-demo und --import companies an."_s,
                          u"Pfad|URL"_s};
    QCommandLineOption create{u"create"_s, u"Legt die SQLite-Datei von --db an, wenn es sie noch nicht gibt."_s};
    QCommandLineOption initDemo{u"init-demo"_s, u"Füllt die Datenbank vor dem Start mit der Demofirma."_s};
    QCommandLineOption demoArticles{u"demo-articles"_s, u"Artikel der Demofirma (mit --init-demo)."_s, u"n"_s};
    QCommandLineOption demoCustomers{u"demo-customers"_s, u"Kunden der Demofirma (mit --init-demo)."_s, u"n"_s};
    QCommandLineOption demoSuppliers{u"demo-suppliers"_s, u"Lieferanten der Demofirma (mit --init-demo)."_s, u"n"_s};
    QCommandLineOption demoFilterEntries{u"demo-filter-entries"_s,
                                         u"Einträge des langen Artikelfilters der Demofirma (mit --init-demo)."_s, u"n"_s};
    // No default value here: the default lives in ServerLimits, and the description merely names
    // it.
    QCommandLineOption idleTimeout{u"idle-timeout"_s,
                                   u"Beendet Sitzungen, die so lange nichts fragen (Vorgabe 1800; 0 = nie)."_s,
                                   u"Sekunden"_s};
    QCommandLineOption handshakeTimeout{u"handshake-timeout"_s,
                                        u"Zeit einer neuen Verbindung für ihr Hallo (Vorgabe 10)."_s, u"Sekunden"_s};
    QCommandLineOption maxHandles{u"max-handles"_s,
                                  u"Offene Objekte und Ergebnismengen je Sitzung (Vorgabe 1000)."_s, u"n"_s};
    QCommandLineOption maxSessions{u"max-sessions"_s, u"Sitzungen zugleich (Vorgabe 1000)."_s, u"n"_s};
    QCommandLineOption passwordCost{u"password-cost"_s,
                                    u"Aufwand neuer Passwort-Hashes (Argon2id): interactive (Vorgabe), moderate oder "
                                    "minimum (nur für Tests und Wegwerf-Demos)."_s,
                                    u"Stufe"_s};
    QCommandLineOption signOnFailures{u"sign-on-failures"_s,
                                      u"Fehlgeschlagene Passwortprüfungen je Schlüssel (ein Benutzer an einer "
                                      "Client-Adresse, eine Adresse, die Passwortsuchen einer Firma, alle Passwortsuchen), "
                                      "bevor weitere Versuche warten müssen (Vorgabe 5)."_s,
                                      u"n"_s};
    QCommandLineOption tlsCert{u"tls-cert"_s, u"Spricht TLS mit diesem Zertifikat (PEM; die Kette darf folgen)."_s,
                               u"Datei"_s};
    QCommandLineOption tlsKey{u"tls-key"_s, u"Privater Schlüssel (PEM, unverschlüsselt) des TLS-Zertifikats."_s,
                              u"Datei"_s};
    QCommandLineOption allowPlain{u"allow-plain"_s,
                                  u"Erlaubt, ohne TLS an einer anderen Adresse als Loopback zu lauschen (Passwörter "
                                  "gehen dann im Klartext)."_s};
    QCommandLineOption setPassword{u"set-password"_s,
                                   u"Setzt das Passwort von Benutzer BENUTZER der Firma FIRMA (beide nach den Optionen), "
                                   "gelesen als eine Zeile der Standardeingabe, und endet."_s};
    QCommandLineOption publishDir{u"publish-dir"_s,
                                  u"Ordner, den die Kassen lesen: Speichern eines Artikelfilters schreibt ihn dort als "
                                  "<firma>/sortiment-<filter>.csv (den Ordner muss es geben)."_s,
                                  u"Ordner"_s};
    QCommandLineOption importKind{u"import"_s,
                                  u"Importiert Stammdaten dieser Art aus DATEI (nach den Optionen; - ist die "
                                  "Standardeingabe) und endet. Die Arten: siehe docs/administration.md."_s,
                                  u"Art"_s};
    QCommandLineOption exportKind{u"export"_s,
                                  u"Exportiert Stammdaten dieser Art nach DATEI (- ist die Standardausgabe) und endet."_s,
                                  u"Art"_s};
    QCommandLineOption company{u"company"_s, u"Mit --import und --export: die Firma, deren Daten es sind."_s,
                               u"Firma"_s};
    QCommandLineOption dryRun{u"dry-run"_s, u"Mit --import: prüft und zählt, schreibt nichts."_s};
    QCommandLineOption replace{u"replace"_s,
                               u"Mit --import: entfernt die Zeilen dieser Art der Firma, die DATEI nicht enthält."_s};
    QCommandLineOption backup{u"backup"_s,
                              u"Schreibt eine konsistente Kopie der SQLite-Datenbank in diese Datei, auch während ein "
                              "anderer korvexd sie bedient, und endet."_s,
                              u"Datei"_s};
    QCommandLineOption listUsers{u"list-users"_s,
                                 u"Listet die Benutzer dieser Firma und ob jeder ein Passwort hat, und endet."_s,
                                 u"Firma"_s};
    QCommandLineOption maxFrame{u"max-frame"_s, u"Größter Rumpf eines Anfrage-Frames in Bytes (Vorgabe 1048576)."_s,
                                u"Bytes"_s};
    QCommandLineOption frameTimeout{u"frame-timeout"_s,
                                    u"Zeit, in der ein begonnener Anfrage-Frame ganz ankommen muss (Vorgabe 15)."_s,
                                    u"Sekunden"_s};
    QCommandLineOption maxPreHello{u"max-pre-hello"_s, u"Verbindungen, die zugleich auf ihr Hallo warten (Vorgabe 64)."_s,
                                   u"n"_s};
    QCommandLineOption maxPreHelloPerAddress{u"max-pre-hello-per-address"_s,
                                             u"Davon von einer Client-Adresse (Vorgabe 16)."_s, u"n"_s};
    QCommandLineOption workers{u"workers"_s,
                               u"Threads für die langsamen Anfragen (Suchen, Schreiben, Befehle), damit eine nur ihre "
                               "eigene Sitzung aufhält (Vorgabe 4)."_s,
                               u"n"_s};
    QCommandLineOption networkThreads{u"network-threads"_s,
                                      u"Threads, die die Verbindungen lesen und schreiben und die schnellen Anfragen "
                                      "beantworten; jede Sitzung bleibt auf einem (Vorgabe 2)."_s,
                                      u"n"_s};
    QCommandLineOption passwordChecks{u"password-checks"_s,
                                      u"Passwortprüfungen zugleich, jede mit dem Speicher ihres Hashes; 32 weitere dürfen "
                                      "warten, darüber hinaus werden sie sofort abgewiesen (Vorgabe 2)."_s,
                                      u"n"_s};
    QCommandLineOption stopTimeout{u"stop-timeout"_s,
                                   u"Zeit, die laufende Anfragen beim Beenden noch bekommen (Vorgabe 10)."_s,
                                   u"Sekunden"_s};
    QCommandLineOption memoryBudget{u"memory-budget"_s,
                                    u"Speicher für ungesendete Antworten und Zeilen von Ergebnismengen aller Sitzungen "
                                    "(Vorgabe 1024)."_s,
                                    u"MiB"_s};
    // The description names the built-in file path, fixed when the Parser is made.
    QCommandLineOption config{u"config"_s,
                              u"Liest die Einstellungen aus dieser Datei statt aus %1 (die Schlüssel sind die langen "
                              "Namen der Optionen; die Befehlszeile geht vor)."_s.arg(defaultConfigFile()),
                              u"Datei"_s};

    // Every option is in one of the two lists; the configuration file's reader and its
    // documentation (the shipped file, the man page) follow them. The file sets up how
    // the server serves:
    const QList<QCommandLineOption> fileOptions{listen, port, db, idleTimeout, handshakeTimeout, maxHandles, maxSessions,
                                                maxFrame, passwordCost, signOnFailures, tlsCert, tlsKey, allowPlain,
                                                frameTimeout, maxPreHello, maxPreHelloPerAddress, memoryBudget, workers,
                                                networkThreads, passwordChecks, stopTimeout, publishDir};
    // and leaves to the command line what acts once instead (in the file, the demo data
    // would be made anew at every start, and every command would create a mistyped
    // database), and the choice of the file itself. The administrator's commands (import,
    // export, backup, the user list) act once too.
    const QList<QCommandLineOption> commandOptions{config, create, initDemo, demoArticles, demoCustomers, demoSuppliers,
                                                   demoFilterEntries, setPassword, importKind, exportKind, company,
                                                   dryRun, replace, backup, listUsers};

    Parser()
    {
        // help and version are in neither list, so the file can never set them and fileArguments
        // refuses them as unknown keys.
        parser.addOptions(QList<QCommandLineOption>{help, version} + fileOptions + commandOptions);
    }
};

// The help, in German: Qt's own is English.
QString helpText(const Parser& p)
{
    QString text = u"Aufruf: korvexd [Optionen]\n"
                   "       korvexd [Optionen] --set-password FIRMA BENUTZER\n"
                   "       korvexd [Optionen] --import ART DATEI | --export ART DATEI\n\n"
                   "korvexd: der Server von KORVEX Listora.\n\nOptionen:\n"_s;
    QList<std::pair<QString, QString>> rows;
    qsizetype width = 0;
    // The same order as addOptions, so the help lists the options as the parser knows them.
    for (const QCommandLineOption& option : QList<QCommandLineOption>{p.help, p.version} + p.fileOptions + p.commandOptions) {
        QStringList names;
        // One-letter names take one dash, longer names two: "-h, --help".
        for (const QString& name : option.names())
            names.append((name.size() == 1 ? u"-"_s : u"--"_s) + name);
        QString left = names.join(u", "_s);
        if (!option.valueName().isEmpty())
            left += u" <%1>"_s.arg(option.valueName());
        // The widest left column sets where every description starts.
        width = std::max(width, left.size());
        rows.append({left, option.description()});
    }
    // Each description wrapped beside its option, as Qt's own help does.
    constexpr qsizetype kLineWidth = 100;
    // Two leading spaces plus width plus two blanks of padding: with a width of 30, every
    // description, and each of its continuation lines, starts at column 34.
    const qsizetype indent = width + 4;
    for (const auto& [left, description] : std::as_const(rows)) {
        QString line = u"  "_s + left.leftJustified(width + 2);
        for (const QString& word : description.split(u' ')) {
            // A word is moved to a new line only when the line already holds a word and the word
            // would pass 100 characters: 95 characters plus a blank and a six-letter word make
            // 102, so the word starts the next line. A single word longer than the room is never
            // split.
            if (line.size() > indent && line.size() + 1 + word.size() > kLineWidth) {
                text += line + u'\n';
                line = QString(indent, u' ');
            } else if (line.size() > indent) {
                line += u' ';
            }
            line += word;
        }
        text += line + u'\n';
    }
    text += u"\nArgumente:\n  FIRMA BENUTZER  Mit --set-password: wessen Passwort gesetzt wird.\n"
            "  DATEI           Mit --import oder --export: die CSV-Datei (- für die Standardein- oder -ausgabe).\n"_s;
    return text;
}

// What QCommandLineParser refused, in German: its own texts are English.
QString parserError(const QCommandLineParser& parser)
{
    // An unknown option is reported first, with the dashes it would have had on the command line.
    if (const QStringList unknown = parser.unknownOptionNames(); !unknown.isEmpty())
        return u"unbekannte Option %1"_s.arg((unknown.constFirst().size() == 1 ? u"-"_s : u"--"_s) + unknown.constFirst());
    // The option's name is taken from between the single quotes of the parser's English message; a
    // message that starts with neither known text is passed on whole behind a German prefix.
    const QRegularExpression quoted(u"'([^']*)'"_s);
    const QString option = quoted.match(parser.errorText()).captured(1);
    if (parser.errorText().startsWith(u"Missing value"_s))
        return u"%1 braucht einen Wert"_s.arg(option);
    if (parser.errorText().startsWith(u"Unexpected value"_s))
        return u"%1 nimmt keinen Wert"_s.arg(option);
    return u"fehlerhafter Aufruf: "_s + parser.errorText();
}

// The option's number within [minimum, maximum]; nullopt (and *error set) otherwise.
std::optional<qint64> number(const QCommandLineParser& parser, const QCommandLineOption& option, qint64 minimum,
                             qint64 maximum, QString* error)
{
    bool ok = false;
    const QString text = parser.value(option);
    const qint64 value = text.toLongLong(&ok);
    // toLongLong fails on empty or non-numeric text, so "--port abc" and "--port 70000" both get
    // the message with the range 0 to 65535.
    if (!ok || value < minimum || value > maximum) {
        *error = u"--%1: \"%2\" ist keine Zahl von %3 bis %4"_s.arg(option.names().constFirst(), text).arg(minimum).arg(maximum);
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
    // The five commands each end the program after their work, so more than one of them is
    // refused.
    for (const QCommandLineOption* command : {&p.setPassword, &p.importKind, &p.exportKind, &p.backup, &p.listUsers})
        commands += parser.isSet(*command) ? 1 : 0;
    if (commands > 1)
        return u"--set-password, --import, --export, --backup und --list-users schließen einander aus"_s;
    // Relies on takeValues having set o.initDemo before this runs.
    if (commands == 1 && o.initDemo)
        return u"--init-demo füllt eine Datenbank, die korvexd dann bedient; es geht mit keinem von --set-password, "
               "--import, --export, --backup und --list-users"_s;
    const bool isImport = parser.isSet(p.importKind);
    if (isImport || parser.isSet(p.exportKind)) {
        ServerOptions::Transfer t;
        t.isImport = isImport;
        t.kind = parser.value(isImport ? p.importKind : p.exportKind);
        t.company = parser.value(p.company).trimmed();
        // parseServerCommandLine has already required exactly one positional argument for an
        // import or export, so constFirst has an element here.
        t.file = positional.constFirst();
        t.dryRun = parser.isSet(p.dryRun);
        t.replace = parser.isSet(p.replace);
        // Dry runs and replacing only make sense when writing into the database.
        if (!isImport && (t.dryRun || t.replace))
            return u"--dry-run und --replace gehen nur mit --import"_s;
        o.transfer = t;
    } else {
        // Without an import or export, --company, --dry-run and --replace are refused rather than
        // silently ignored.
        for (const QCommandLineOption* option : {&p.company, &p.dryRun, &p.replace}) {
            if (parser.isSet(*option))
                return u"--%1 geht nur mit --import oder --export"_s.arg(option->names().constFirst());
        }
    }
    o.backupFile = parser.value(p.backup);
    // The option is set but its value is empty, as with --backup "" on the command line.
    if (parser.isSet(p.backup) && o.backupFile.isEmpty())
        return u"--backup braucht einen Dateinamen"_s;
    // Whitespace around the company name is trimmed, as it is for --company.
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
    // QHostAddress parses only literal addresses, so localhost is mapped by hand; any other name
    // gives a null address and is refused.
    o.listenAddress = address == u"localhost"_s ? QHostAddress(QHostAddress::LocalHost) : QHostAddress(address);
    if (o.listenAddress.isNull())
        return fail(u"--listen: \"%1\" ist keine IP-Adresse"_s.arg(address));

    QString error;
    // take does nothing once an error is recorded or when the option was not given, so the first
    // bad value is the one reported. Each call's bounds fit its target's type, so the cast keeps
    // the value whole: int fields take at most intMax, maxRequestBody at most the largest quint32.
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
    take(p.passwordChecks, 1, 64, o.limits.passwordChecks);
    // -1 marks "not given", since every accepted value is at least 16; the upper bound of 2^30 MiB
    // keeps the product in bytes within qint64.
    qint64 mebibytes = -1;
    take(p.memoryBudget, 16, qint64(1) << 30, mebibytes);
    if (mebibytes >= 0)
        o.limits.memoryBudget = mebibytes * 1024 * 1024;
    qint64 seconds = -1;
    // The upper bound keeps seconds × 1000 within int: 2147483647 / 1000 = 2147483 seconds, which
    // is 2147483000 ms.
    take(p.idleTimeout, 0, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.idleTimeoutMs = int(seconds * 1000);
    // Reset before each timeout, so a value taken for the previous option is not applied again to
    // this one.
    seconds = -1;
    take(p.handshakeTimeout, 1, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.handshakeTimeoutMs = int(seconds * 1000);
    seconds = -1;
    take(p.frameTimeout, 1, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.frameTimeoutMs = int(seconds * 1000);
    seconds = -1;
    take(p.stopTimeout, 0, intMax / 1000, seconds);
    if (seconds >= 0)
        o.limits.stopTimeoutMs = int(seconds * 1000);
    // Only the first error is returned; the later take calls did nothing once it was set.
    if (!error.isEmpty())
        return fail(error);

    if (p.parser.isSet(p.passwordCost)) {
        o.passwordCost = p.parser.value(p.passwordCost);
        // Only these three words are accepted, in this exact spelling.
        if (!QStringList{u"interactive"_s, u"moderate"_s, u"minimum"_s}.contains(o.passwordCost))
            return fail(u"--password-cost: \"%1\" ist nicht interactive, moderate oder minimum"_s.arg(o.passwordCost));
    }

    o.tlsCertificate = p.parser.value(p.tlsCert);
    o.tlsKey = p.parser.value(p.tlsKey);
    // Both files, or neither: one without the other is refused.
    if (o.tlsCertificate.isEmpty() != o.tlsKey.isEmpty())
        return fail(u"--tls-cert und --tls-key gehören zusammen"_s);
    o.allowPlain = p.parser.isSet(p.allowPlain);
    // Plain text is allowed on loopback, or anywhere with --allow-plain; any other address needs a
    // certificate and key.
    if (o.tlsCertificate.isEmpty() && !o.allowPlain && !o.listenAddress.isLoopback())
        return fail(u"--listen %1 ohne TLS schickte die Passwörter im Klartext: --tls-cert und --tls-key angeben, "
                    "oder --allow-plain"_s.arg(o.listenAddress.toString()));

    o.initDemo = p.parser.isSet(p.initDemo);
    o.create = p.parser.isSet(p.create);
    // The demo sizes only take effect with --init-demo, so giving one without it is refused.
    for (const QCommandLineOption* sizeOption : {&p.demoArticles, &p.demoCustomers, &p.demoSuppliers, &p.demoFilterEntries}) {
        if (p.parser.isSet(*sizeOption) && !o.initDemo)
            return fail(u"--%1 wirkt nur mit --init-demo"_s.arg(sizeOption->names().constFirst()));
    }
    o.publishDir = p.parser.value(p.publishDir);
    // The default database path is used when --db is missing; if that is empty too, no database is
    // named and the call is refused.
    o.databasePath = p.parser.isSet(p.db) ? p.parser.value(p.db) : defaultDatabasePath;
    if (o.databasePath.isEmpty())
        return fail(u"keine Datenbank: --db angeben"_s);
    return {};
}

const QCommandLineOption* findOption(const QList<QCommandLineOption>& options, const QString& name)
{
    // Matches any of an option's names, and returns a pointer into the list, which lives as long
    // as the Parser that holds it.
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
    // Used only for its two lists, to sort each key into file option, command-only option or
    // unknown.
    const Parser p;
    for (const ConfigEntry& entry : entries) {
        const auto fail = [&](const QString& message) {
            *error = u"%1:%2: %3"_s.arg(path).arg(entry.line).arg(message);
            return false;
        };
        const QCommandLineOption* option = findOption(p.fileOptions, entry.key);
        if (!option) {
            if (findOption(p.commandOptions, entry.key))
                return fail(u"Schlüssel %1 gehört nicht in diese Datei: --%1 gilt nur auf der Befehlszeile"_s.arg(entry.key));
            return fail(u"unbekannter Schlüssel %1 (die Schlüssel sind die langen Optionen von korvexd --help)"_s.arg(entry.key));
        }
        QStringList entryArguments;
        // Options with a value become "--key=value"; switches accept only "true" or "false", and
        // "false" adds no argument at all.
        if (!option->valueName().isEmpty()) {
            entryArguments = {u"--%1=%2"_s.arg(entry.key, entry.value)};
        } else if (entry.value == u"true"_s) {
            entryArguments = {u"--"_s + entry.key};
        } else if (entry.value != u"false"_s) {
            return fail(u"Schlüssel %1: \"%2\" ist nicht true oder false"_s.arg(entry.key, entry.value));
        }
        // Alone, the entry can only be refused for its value (or for what it needs
        // beside it, which the file and the command line together may give).
        Parser alone;
        // A fresh Parser, so that only this entry is set and a refusal cannot come from another
        // one.
        if (!alone.parser.parse(QStringList{program} + entryArguments))
            return fail(u"Schlüssel %1: %2"_s.arg(entry.key, parserError(alone.parser)));
        ServerOptions scratch;
        // The default database path "-" keeps the missing --db from being refused. Only refusals
        // that start with this entry's own "--key: " count; refusals that concern several options,
        // such as --tls-cert without --tls-key, are left to the parse of everything together.
        const QString refusal = takeValues(alone, scratch, u"-"_s);
        if (const QString prefix = u"--%1: "_s.arg(entry.key); refusal.startsWith(prefix))
            return fail(u"Schlüssel %1: %2"_s.arg(entry.key, refusal.mid(prefix.size())));
        *arguments += entryArguments;
    }
    return true;
}

// A refused combination that the file had a part in: the message says where that part is.
QString withFileOrigins(QString message, const QString& path, const QList<ConfigEntry>& entries,
                        const Parser& commandLine)
{
    // The file is named only for entries that the command line did not override and that the
    // message mentions.
    QStringList origins;
    for (const ConfigEntry& entry : entries) {
        const QCommandLineOption* option = findOption(commandLine.fileOptions, entry.key);
        // The lookahead keeps a key from matching the start of a longer option: "--max-pre-hello"
        // must not match "--max-pre-hello-per-address".
        const QRegularExpression mention(u"--%1(?![\\w-])"_s.arg(QRegularExpression::escape(entry.key)));
        if (option && !commandLine.parser.isSet(*option) && message.contains(mention))
            origins += u"%1 in Zeile %2"_s.arg(entry.key).arg(entry.line);
    }
    if (!origins.isEmpty())
        message += u" (%1 setzt %2)"_s.arg(path, origins.join(u", "_s));
    return message;
}

} // namespace

QString defaultConfigFile()
{
    // KORVEXD_CONFIG_FILE is supplied when the program is built.
    return QStringLiteral(KORVEXD_CONFIG_FILE);
}

ParsedCommandLine parseServerCommandLine(const QStringList& arguments, const QString& defaultDatabasePath,
                                         const QString& defaultConfigPath)
{
    // This parse of the command line alone gives the positional arguments, help, version and
    // --config, and later tells withFileOrigins which options came from the command line.
    Parser p;
    ParsedCommandLine result;
    const auto fail = [&result](const QString& message) {
        result.outcome = ParsedCommandLine::Outcome::Error;
        result.text = message;
        return result;
    };
    if (!p.parser.parse(arguments))
        return fail(parserError(p.parser));
    // The positional arguments come from the command line only: fileArguments makes nothing but
    // options, so the file cannot add any.
    const QStringList positional = p.parser.positionalArguments();
    const bool transfer = p.parser.isSet(p.importKind) || p.parser.isSet(p.exportKind);
    if (p.parser.isSet(p.setPassword)) {
        if (positional.size() != 2)
            return fail(u"--set-password nimmt FIRMA und BENUTZER"_s);
        result.options.setPassword = ServerOptions::PasswordChange{positional.at(0), positional.at(1)};
    } else if (transfer) {
        if (positional.size() != 1)
            return fail(u"--import und --export nehmen eine DATEI (- für die Standardein- oder -ausgabe)"_s);
    } else if (!positional.isEmpty()) {
        return fail(u"unerwartetes Argument \"%1\""_s.arg(positional.constFirst()));
    }
    // Help and version are answered only after the positional checks, so a stray argument is
    // refused even with --help.
    if (p.parser.isSet(p.help)) {
        result.outcome = ParsedCommandLine::Outcome::ShowHelp;
        result.text = helpText(p);
        return result;
    }
    if (p.parser.isSet(p.version)) {
        result.outcome = ParsedCommandLine::Outcome::ShowVersion;
        return result;
    }

    // The file first, the command line after it: of an option given in both, the parser
    // answers the command line's value.
    const QString program = arguments.value(0, u"korvexd"_s);
    // Stay empty when no file is read, so the merged parse sees the command line alone and
    // withFileOrigins finds nothing to name.
    QList<ConfigEntry> entries;
    QStringList settings;
    // A file named by --config must be readable; the default path is read only when it is not
    // empty and the file exists.
    if (p.parser.isSet(p.config) || (!defaultConfigPath.isEmpty() && QFileInfo::exists(defaultConfigPath))) {
        result.configFile = p.parser.isSet(p.config) ? p.parser.value(p.config) : defaultConfigPath;
        QString error;
        if (!readConfigFile(result.configFile, &entries, &error)
            || !fileArguments(program, result.configFile, entries, &settings, &error))
            return fail(error);
    }
    Parser merged;
    // arguments.mid(1) drops the program name, which is put first again before the file's
    // settings.
    if (!merged.parser.parse(QStringList{program} + settings + arguments.mid(1)))
        return fail(parserError(merged.parser));
    // takeValues comes before takeCommand, which reads o.initDemo as set here.
    if (const QString error = takeValues(merged, result.options, defaultDatabasePath); !error.isEmpty())
        return fail(withFileOrigins(error, result.configFile, entries, p));
    // These messages get no file origins: every option takeCommand checks is a command-line
    // option, which the file cannot set.
    if (const QString error = takeCommand(merged, positional, result.options); !error.isEmpty())
        return fail(error);
    return result;
}

QList<OptionDescription> serverOptionDescriptions()
{
    const Parser p;
    QList<OptionDescription> descriptions;
    // inFile tells the documentation whether the option may appear in the configuration file.
    for (const auto& [options, inFile] : {std::pair{&p.fileOptions, true}, std::pair{&p.commandOptions, false}}) {
        for (const QCommandLineOption& option : *options)
            descriptions.append({option.names().constFirst(), option.valueName(), option.description(), inFile});
    }
    return descriptions;
}

} // namespace korvexd
