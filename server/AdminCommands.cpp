/*
 * Carries out korvexd's administrative commands, each of which opens the database, does one job
 * and returns an exit code instead of serving. runTransfer checks the kind and the --company
 * option, opens an SqlStore and a raw SqlConnection, then imports or exports master data as CSV.
 * An import may then hand the article filters it changed to the tills. runBackup copies an SQLite
 * database, and runListUsers prints a table of one company's users. Messages go through print;
 * usage returns 2 for a wrong command line and failed returns 1.
 */
#include "AdminCommands.h"

#include "csv/CsvWriter.h"
#include "masterdata/DatabaseBackup.h"
#include "masterdata/InputFile.h"
#include "masterdata/MasterDataExport.h"
#include "masterdata/MasterDataImport.h"
#include "service/Service.h"
#include "service/TillPublisher.h"
#include "store/StoreError.h"
#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/SqlStore.h"
#include "store/TextForm.h"

#include <QDateTime>
#include <QFile>
#include <QSaveFile>
#include <QSqlQuery>
#include <cstdio>
#include <unistd.h>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

void print(FILE* stream, const QString& text)
{
    // fflush after each piece keeps the \r progress line and the other messages appearing at once
    // and in the order they were printed.
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usage(const QString& message)
{
    print(stderr, u"korvexd: %1\nHilfe: korvexd --help\n"_s.arg(message));
    return 2;
}

int failed(const QString& message)
{
    print(stderr, u"korvexd: %1\n"_s.arg(message));
    return 1;
}

QString kindNames()
{
    QStringList names;
    for (const masterdata::Kind& kind : masterdata::kinds())
        names.append(kind.name);
    return names.join(u", "_s);
}

bool companyExists(SqlConnection& db, const QString& firma)
{
    bool found = false;
    // The callback runs only for a row that exists, so found stays false for an unknown company.
    db.rows(u"SELECT 1 FROM firma WHERE firma = ?"_s, {firma}, [&](const QSqlQuery&) { found = true; });
    return found;
}

// The tills' files of the article filters an import changed follow it, as after a save.
int publishToTills(const QString& folder, Store& store, const QString& firma, const QStringList& filters)
{
    const TillPublisher tills(folder);
    int failures = 0;
    // A failure for one filter is reported and counted, and the remaining filters are still
    // published.
    for (const QString& nr : filters) {
        try {
            const std::optional<qint64> published = tills.publish(store, firma, nr);
            // Only a publish that yields a value is recorded as handed over, stamped with the
            // current UTC time.
            if (published)
                store.recordTillHandover(firma, nr, QDateTime::currentDateTimeUtc(), published);
        } catch (const ServiceError& e) {
            print(stderr, u"korvexd: %1\n"_s.arg(e.description()));
            ++failures;
        } catch (const StoreError& e) {
            print(stderr, u"korvexd: Filter %1: %2\n"_s.arg(nr, e.description()));
            ++failures;
        }
    }
    // The count is the filters minus the failures: 5 filters with 1 failure print 4, and the exit
    // code is then 1.
    print(stderr, u"%1 Artikelfilter an die Kassen übergeben\n"_s.arg(filters.size() - failures));
    return failures == 0 ? 0 : 1;
}

int runImport(const ServerOptions& options, const masterdata::Kind& kind, SqlConnection& db, Store& store)
{
    const ServerOptions::Transfer& t = *options.transfer;
    // Rows of a per-company kind need their company row first, hence the hint to import the
    // companies.
    if (kind.perCompany && !companyExists(db, t.company))
        return failed(
            u"Firma %1 gibt es nicht: erst die Firmen importieren (--import companies)"_s.arg(t.company));
    masterdata::InputFile input(t.file);
    if (!input.error().isEmpty())
        return failed(input.error());
    // Progress is drawn only when standard error is a terminal, so a redirected log does not fill
    // up with \r lines.
    const bool terminal = ::isatty(STDERR_FILENO) == 1;
    bool progressShown = false;
    const masterdata::ImportResult result = masterdata::importMasterData(
        db, {&kind, t.company, t.dryRun, t.replace}, input.device(), input.encoding(),
        [&](const masterdata::ImportError& error) {
            // An error arriving after a progress line first ends that line, so the message does
            // not overwrite the counter.
            if (progressShown) {
                print(stderr, u"\n"_s);
                progressShown = false;
            }
            print(stderr, masterdata::errorLine(error) + u'\n');
        },
        [&](qint64 rows) {
            if (!terminal)
                return;
            print(stderr, u"\r%1 Zeilen gelesen"_s.arg(rows));
            progressShown = true;
        });
    // Ends the last progress line before the summary is printed.
    if (progressShown)
        print(stderr, u"\n"_s);
    if (!result.ok) {
        print(stderr, u"%1: %2 Fehler, nichts geschrieben\n"_s.arg(kind.name).arg(result.errors));
        return 1;
    }
    print(stdout, u"%1: %2 neu, %3 geändert, %4 entfernt%5\n"_s.arg(kind.name)
                      .arg(result.counts.added)
                      .arg(result.counts.changed)
                      .arg(result.counts.removed)
                      .arg(t.dryRun ? u" (Probelauf: nichts geschrieben)"_s : QString()));
    // Publishing happens only with a publish folder set and at least one changed article filter;
    // its result becomes the exit code.
    if (!options.publishDir.isEmpty() && !result.articleFilters.isEmpty())
        return publishToTills(options.publishDir, store, t.company, result.articleFilters);
    return 0;
}

int runExport(const ServerOptions::Transfer& t, const masterdata::Kind& kind, SqlConnection& db)
{
    if (kind.perCompany && !companyExists(db, t.company))
        return failed(u"Firma %1 gibt es nicht"_s.arg(t.company));
    qint64 written = 0;
    // "-" means standard output, which cannot be replaced atomically, so it is written directly.
    if (t.file == u"-"_s) {
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly))
            return failed(u"Die Standardausgabe lässt sich nicht schreiben"_s);
        csv::CsvWriter writer(out, csv::Readers::People);
        written = masterdata::exportMasterData(db, kind, t.company, writer);
        // finish writes what is still buffered, and out.flush pushes it to the stream, so a late
        // failure still turns into exit code 1.
        if (!writer.finish() || !out.flush())
            return failed(u"Die Standardausgabe lässt sich nicht schreiben: "_s + out.errorString());
    } else {
        // Written in full or not at all: an older file of that name stays until then.
        QSaveFile out(t.file);
        if (!out.open(QIODevice::WriteOnly))
            return failed(u"%1 lässt sich nicht schreiben: %2"_s.arg(t.file, out.errorString()));
        csv::CsvWriter writer(out, csv::Readers::People);
        written = masterdata::exportMasterData(db, kind, t.company, writer);
        // commit runs only when the writer succeeded; without a commit QSaveFile discards its
        // temporary file and leaves the old one.
        if (!writer.finish() || !out.commit())
            return failed(u"%1 lässt sich nicht schreiben: %2"_s.arg(t.file, out.errorString()));
    }
    // The count goes to standard error so that with "-" standard output carries only the CSV.
    print(stderr, u"%1: %2 exportiert\n"_s.arg(kind.name).arg(written));
    return 0;
}

} // namespace

int runTransfer(const ServerOptions& options, const StoreLocation& database, const PasswordCost& cost)
{
    const ServerOptions::Transfer& t = *options.transfer;
    const QString option = t.isImport ? u"--import"_s : u"--export"_s;
    const masterdata::Kind* kind = masterdata::kindNamed(t.kind);
    if (kind == nullptr)
        return usage(u"%1: unbekannte Art \"%2\"; die Arten sind %3"_s.arg(option, t.kind, kindNames()));
    // A per-company kind needs --company, and a kind spanning companies refuses it, because its
    // file names the companies itself.
    if (kind->perCompany && t.company.isEmpty())
        return usage(u"%1 %2 braucht --company"_s.arg(option, kind->name));
    if (!kind->perCompany && !t.company.isEmpty())
        return usage(u"%1 %2 nimmt kein --company (die Datei nennt die Firmen)"_s.arg(option, kind->name));
    try {
        // The store is opened before the raw connection, so the schema is in place when the import
        // or export runs on it.
        SqlStore store(database, cost); // creates or upgrades the schema
        SqlConnection db(database, dialectFor(database.kind));
        return t.isImport ? runImport(options, *kind, db, store) : runExport(t, *kind, db);
    } catch (const StoreError& e) {
        return failed(u"%1 in %2: %3"_s.arg(option, database.display(), e.description()));
    }
}

int runBackup(const ServerOptions& options, const StoreLocation& database)
{
    // Only an SQLite file can be copied; for PostgreSQL the usage message points to pg_dump
    // instead.
    if (database.kind != StoreLocation::Kind::Sqlite) {
        return usage(u"--backup kopiert SQLite-Dateien; eine PostgreSQL-Datenbank sichert pg_dump, zum Beispiel "
                     "pg_dump -Fc -f korvex.dump '%1' (docs/administration.md)"_s.arg(database.display()));
    }
    try {
        masterdata::backupDatabase(database, options.backupFile);
    } catch (const StoreError& e) {
        return failed(u"--backup: "_s + e.description());
    }
    print(stderr, u"%1 gesichert nach %2\n"_s.arg(database.display(), options.backupFile));
    return 0;
}

int runListUsers(const ServerOptions& options, const StoreLocation& database, const PasswordCost& cost)
{
    const QString firma = *options.listUsers;
    try {
        SqlStore store(database, cost);
        const QList<PersonRecord> people = store.people(firma);
        // The columns are at least 4 wide, the width of the "Code" and "Name" headings; a longest
        // code of 7 characters widens its column to 7.
        qsizetype codeWidth = 4;
        qsizetype nameWidth = 4;
        for (const PersonRecord& p : people) {
            codeWidth = std::max(codeWidth, textform::toDisplay(p.code).size());
            nameWidth = std::max(nameWidth, textform::toDisplay(p.pname).size());
        }
        QString out = u"%1  %2  Aktiv  Passwort\n"_s.arg(u"Code"_s.leftJustified(codeWidth),
                                                         u"Name"_s.leftJustified(nameWidth));
        int without = 0;
        for (const PersonRecord& p : people) {
            // A user whose stored value is not recognised as a password hash counts as having no
            // password.
            const bool has = isPasswordHash(p.passwordHash);
            without += has ? 0 : 1;
            out += u"%1  %2  %3  %4\n"_s.arg(textform::toDisplay(p.code).leftJustified(codeWidth),
                                             textform::toDisplay(p.pname).leftJustified(nameWidth),
                                             p.aktiv.leftJustified(5),
                                             has ? u"gesetzt"_s : u"fehlt (korvexd --set-password)"_s);
        }
        // The table goes to standard output and the summary to standard error, so the table can be
        // redirected on its own.
        print(stdout, out);
        print(stderr,
              u"Firma %1: %2 Benutzer, %3 ohne Passwort\n"_s.arg(firma).arg(people.size()).arg(without));
    } catch (const StoreError& e) {
        return failed(u"--list-users in %1: %2"_s.arg(database.display(), e.description()));
    }
    return 0;
}

} // namespace korvexd
