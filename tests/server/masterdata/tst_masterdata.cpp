/*
 * Tests the master-data import and export library in the test process, on a fresh store for each
 * test. import() writes the given bytes to import.csv, reads them back through InputFile and runs
 * importMasterData over a new SqlConnection, collecting each ImportError as a line and formatting
 * the counts; exported() runs exportMasterData into a buffer through a CsvWriter. Both use company
 * "2" for every kind that is kept per company. importBefore feeds test::companyFiles() in their
 * order up to a kind, so each test starts with the data that kind refers to. Several tests then
 * sign on to a service session to see what korvexd serves after an import.
 */
#include "MasterDataFiles.h"
#include "StoreUnderTest.h"
#include "csv/CsvWriter.h"
#include "masterdata/InputFile.h"
#include "masterdata/MasterDataExport.h"
#include "masterdata/MasterDataImport.h"
#include "service/Backend.h"
#include "store/SqlConnection.h"
#include "store/SqlDialect.h"
#include "store/ImportLock.h"
#include "store/SqlStore.h"
#include "store/StoreLocation.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <atomic>
#include <thread>

using namespace Qt::Literals::StringLiterals;
using namespace korvexd;
using namespace korvexd::masterdata;

namespace {

// Outcome: the formatted counts and one error line for each ImportError, in the order reported.
struct Outcome {
    // Default-constructed, ok stays false with no errors; import() returns it so when the file
    // cannot be written.
    bool ok = false;
    QString counts;
    QStringList errors;
};

} // namespace

// korvexd --import and --export of every kind, on the store under test: the checks, the
// counts, and what an export imported again changes (nothing).
class TestMasterData final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_database;

    // Opens a new store location and connection for every call, so each import sees only what
    // earlier calls committed.
    Outcome import(const QString& kind, const QByteArray& file, bool dryRun = false, bool replace = false)
    {
        // The same file is overwritten by every call.
        const QString path = m_dir.filePath(u"import.csv"_s);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            return {};
        out.close();
        InputFile input(path);
        StoreLocation location;
        QString error;
        StoreLocation::parse(m_database, &location, &error);
        SqlStore store(location, PasswordCost::minimum());
        SqlConnection db(location, dialectFor(location.kind));
        Outcome outcome;
        // kind must be a known kind: k is used without a check.
        const Kind* k = kindNamed(kind);
        // The options are the kind, the company ("2" only for kinds kept per company), dryRun and
        // replace.
        const ImportResult result = importMasterData(
            db, {k, k->perCompany ? u"2"_s : QString(), dryRun, replace}, input.device(), input.encoding(),
            [&](const ImportError& e) { outcome.errors.append(errorLine(e)); });
        outcome.ok = result.ok;
        outcome.counts = u"%1 neu, %2 geändert, %3 entfernt"_s.arg(result.counts.added)
                             .arg(result.counts.changed)
                             .arg(result.counts.removed);
        return outcome;
    }

    // Exports the kind as korvexd --export would, using the same company rule as import().
    QByteArray exported(const QString& kind)
    {
        StoreLocation location;
        QString error;
        StoreLocation::parse(m_database, &location, &error);
        SqlConnection db(location, dialectFor(location.kind));
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        csv::CsvWriter writer(buffer, csv::Readers::People); // as korvexd --export writes
        const Kind* k = kindNamed(kind);
        exportMasterData(db, *k, k->perCompany ? u"2"_s : QString(), writer);
        // finish() completes the output before the bytes are returned.
        writer.finish();
        return bytes;
    }

    // Imports the company's files up to (not including) kind.
    void importBefore(const QString& kind)
    {
        // The files are imported in companyFiles() order, since later kinds refer to earlier ones.
        for (const test::KindFile& f : test::companyFiles()) {
            if (f.kind == kind)
                return;
            const Outcome outcome = import(f.kind, f.file);
            // A failed import returns from this helper only; the test is already marked failed,
            // but the caller goes on.
            QVERIFY2(outcome.ok, qPrintable(f.kind + u": "_s + outcome.errors.join(u'\n')));
        }
    }

    // The row count of a table, read through test::scalar.
    qint64 rows(const QString& table) { return test::scalar(m_database, u"SELECT COUNT(*) FROM "_s + table); }

    // Each value is trimmed; on an SQL error the list holds just the error text, so the comparison
    // that uses it fails and shows that text.
    QStringList texts(const QString& sql)
    {
        test::RawDatabase raw(m_database);
        QSqlQuery query(raw.db());
        QStringList list;
        if (!query.exec(sql))
            return {query.lastError().text()};
        while (query.next())
            list.append(query.value(0).toString().trimmed());
        return list;
    }

    // Each filter number's change count, as "A1 2".
    QStringList stands()
    {
        // Type and number are joined in SQL and sorted by type, then number.
        return texts(u"SELECT typ || nr || ' ' || zaehler FROM filter_stand ORDER BY typ, nr"_s);
    }

    // The history rows after the one with that id, as "A1 hinzugefügt 100001", in the order written.
    QStringList historyAfter(qint64 id)
    {
        // COALESCE turns a row without an article number into an empty field, so a rename reads
        // "A1 umbenannt  KASSE" with two spaces.
        return texts(
            u"SELECT typ || filter_nr || ' ' || aktion || ' ' || COALESCE(CAST(nr AS TEXT), '') || ' '"
            " || bezeichnung FROM filter_verlauf WHERE id > %1 ORDER BY id"_s.arg(id));
    }

    qint64 lastHistoryId()
    {
        // 0 when there is no history yet, so historyAfter(0) returns every row.
        return test::scalar(m_database, u"SELECT COALESCE(MAX(id), 0) FROM filter_verlauf"_s);
    }

private slots:
    void init()
    {
        static int databases = 0;
        // A static counter gives each test and data row its own database.
        m_database = test::newDatabase(m_dir, u"masterdata%1"_s.arg(++databases));
        QVERIFY2(!m_database.isEmpty(), qPrintable(test::storeError()));
    }

    void importsChangesAndExportsEachKind_data()
    {
        QTest::addColumn<int>("index");
        // One row per company file, named by its kind.
        for (int i = 0; i < test::companyFiles().size(); ++i)
            QTest::newRow(qPrintable(test::companyFiles().at(i).kind)) << i;
    }

    void importsChangesAndExportsEachKind()
    {
        QFETCH(int, index);
        const test::KindFile& f = test::companyFiles().at(index);
        // The kinds before this one are imported first, so its references exist.
        importBefore(f.kind);

        Outcome first = import(f.kind, f.file);
        QVERIFY2(first.ok, qPrintable(first.errors.join(u'\n')));
        // The first import's counts must match the counts the company file states.
        QCOMPARE(first.counts, f.firstCounts);
        // The same file a second time changes nothing.
        QCOMPARE(import(f.kind, f.file).counts, u"0 neu, 0 geändert, 0 entfernt"_s);
        const Outcome changed = import(f.kind, f.changed);
        QVERIFY2(changed.ok, qPrintable(changed.errors.join(u'\n')));
        // The changed file's counts must match as well.
        QCOMPARE(changed.counts, f.changedCounts);

        // An export, imported again, changes nothing; nor does replacing with it.
        const QByteArray exportedFile = exported(f.kind);
        QVERIFY(exportedFile.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(import(f.kind, exportedFile).counts, u"0 neu, 0 geändert, 0 entfernt"_s);
        // With --replace, the export removes nothing either, since it lacks no row.
        QCOMPARE(import(f.kind, exportedFile, false, true).counts, u"0 neu, 0 geändert, 0 entfernt"_s);
        // Importing the export leaves its bytes unchanged.
        QCOMPARE(exported(f.kind), exportedFile);
    }

    // The administration guide's table names each kind's columns in the order an export
    // writes them.
    void theGuideListsTheColumnsAsTheExportWritesThem()
    {
        // KORVEX_SOURCE_DIR gives the path of the source tree.
        QFile guide(QStringLiteral(KORVEX_SOURCE_DIR "/docs/administration.md"));
        QVERIFY(guide.open(QIODevice::ReadOnly));
        // A table row whose first cell is a backticked lowercase name; the second cell is
        // captured, and its backticked names are the columns.
        const QRegularExpression row(u"^\\| `([a-z-]+)` \\| (.*?) \\|"_s);
        const QRegularExpression name(u"`([^`]+)`"_s);
        QStringList listed;
        for (const QString& line : QString::fromUtf8(guide.readAll()).split(u'\n')) {
            const QRegularExpressionMatch match = row.match(line);
            // Rows whose name is no known kind are skipped.
            const Kind* kind = match.hasMatch() ? kindNamed(match.captured(1)) : nullptr;
            if (!kind)
                continue;
            QStringList columns;
            for (auto it = name.globalMatch(match.captured(2)); it.hasNext();)
                columns.append(it.next().captured(1));
            QCOMPARE(columns, headersOf(*kind));
            listed.append(kind->name);
        }
        // The number of listed rows must equal the number of kinds.
        QCOMPARE(listed.size(), kinds().size());
    }

    void exportShowsDisplayForm()
    {
        // The kinds before users are imported, the articles among them.
        importBefore(u"users"_s);
        // Lines end in CRLF and the descriptions are in display form, with their umlauts.
        QCOMPARE(
            exported(u"articles"_s),
            "\xEF\xBB\xBFNr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;Abteilung;Aktiv;Gelistet\r\n"
            "100001;Gie\xC3\x9F"
            "kanne gr\xC3\xBCn 10 l;10;1001;70001;10;J;J\r\n100002;Blumenerde 40 l;20;2001;;10;N;A\r\n"_ba);
        // Stored in the 7-bit form, with the search key korvexd's own writes derive.
        QCOMPARE(test::scalar(m_database,
                              u"SELECT COUNT(*) FROM artikel WHERE bezeichnung = 'Gie~kanne gr}n 10 l'"
                              " AND such_bez = 'GIESSKANNE GRUEN 10 L'"_s),
                 1);
    }

    void refusesBadFilesWritingNothing_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QStringList>("errors");
        const QByteArray head = "Nr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;Abteilung;Aktiv;Gelistet\n";
        QTest::newRow("bad number, bad code, missing reference: all of them, in line order")
            << u"articles"_s
            << head + "100010;Rechen;99;;;10;X;J\nabc;Harke;10;;70009;10;J;J\n100011;Schaufel;10;2001;;;J;J\n"
            << QStringList{
                   u"Zeile 2, Spalte Hauptgruppe: Hauptgruppe 99 gibt es nicht"_s,
                   u"Zeile 2, Spalte Aktiv: \"X\" ist nicht J, N oder Z"_s,
                   u"Zeile 3, Spalte Nr: \"abc\" ist keine Zahl"_s,
                   u"Zeile 3, Spalte Lieferant: Lieferant 70009 gibt es nicht"_s,
                   u"Zeile 4, Spalte Untergruppe: Untergruppe 2001 gehört nicht zur Hauptgruppe 10"_s};
        QTest::newRow("unknown column")
            << u"articles"_s << "Nr;Bezeichnung;Farbe\n100010;Rechen;rot\n"_ba
            << QStringList{u"Zeile 1, Spalte Farbe: unbekannte Spalte; articles hat die "
                           "Spalten Nr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;"
                           "Abteilung;Aktiv;Gelistet"_s};
        // A required column missing from the header is named, along with every column the kind
        // needs.
        QTest::newRow("missing column")
            << u"suppliers"_s << "Nr;Name\n70002;Neu\n"_ba
            << QStringList{u"Zeile 1, Spalte Kurzbezeichnung: die Spalte fehlt in der "
                           "Kopfzeile (suppliers braucht Nr;Kurzbezeichnung;Name;PLZ;Ort;"
                           "Strasse;Gruppe)"_s};
        // A key repeated in the file, "[" in a text, and 101 characters against a limit of 100;
        // the long text is shown cut short, ending in "…".
        QTest::newRow("key twice, a text korvexd would store as an umlaut, a long text")
            << u"main-groups"_s
            << "Nr;Bezeichnung\n30;Eisen [M8]\n30;Eisen\n40;" + QByteArray(101, 'x') + "\n"
            << QStringList{
                   u"Zeile 2, Spalte Bezeichnung: \"Eisen [M8]\" enthält \"[\", das korvexd als \"Ä\" "
                   "speichert: bitte ein anderes Zeichen"_s,
                   u"Zeile 3, Spalte Nr: 30 steht schon in Zeile 2"_s,
                   u"Zeile 4, Spalte Bezeichnung: \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx…\" ist länger als 100 Zeichen"_s};
        // Entries may refer only to filters that exist already; for type K the numbers are looked
        // up among the customers.
        QTest::newRow("entry of a filter that is not there")
            << u"filter-entries"_s << "Typ;Filter;Nr\nA;7;100001\nK;1;99\n"_ba
            << QStringList{u"Zeile 2, Spalte Filter: Filter A 7 gibt es nicht (erst filters importieren)"_s,
                           u"Zeile 3, Spalte Nr: 99 gibt es nicht unter den Kunden"_s};
        // An unnamed column is named by its position, here 2.
        QTest::newRow("a column without a name is named by its place")
            << u"articles"_s << "Nr;;Bezeichnung\n100010;x;Rechen\n"_ba
            << QStringList{u"Zeile 1, Spalte 2 (ohne Namen): unbekannte Spalte; articles hat die Spalten "
                           "Nr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;Abteilung;Aktiv;Gelistet"_s};
        // A file separated by commas is recognised and refused before any row is checked.
        QTest::newRow("separated by commas")
            << u"articles"_s << "Nr,Bezeichnung\n100010,Rechen\n"_ba
            << QStringList{u"Zeile 1: Trennzeichen ist ';' – die Datei scheint ',' zu verwenden"_s};
        // Seven digits are more than the six that the client's Code cell takes.
        QTest::newRow("more digits than the client's Code cell takes")
            << u"customers"_s << "Nr;Kurzbezeichnung;Name\n1000001;NEU;Neu\n"_ba
            << QStringList{u"Zeile 2, Spalte Nr: \"1000001\" hat mehr als 6 Ziffern: mehr nimmt die Spalte \"Code\" "
                           "des Programms nicht"_s};
        // The message shows the control bytes as \x escapes, so printing it cannot act on the
        // terminal.
        QTest::newRow("control bytes are shown as escapes")
            << u"main-groups"_s << "Nr;Bezeichnung\n30;\"\x1b]0;Titel\x07\x1b[2J\"\n"_ba
            << QStringList{u"Zeile 2, Spalte Bezeichnung: \"\\x1b]0;Titel\\x07\\x1b[2J\" enthält ein Steuerzeichen "
                           "(Zeilenumbruch, Tabulator ...)"_s};
        // Each date column is checked on its own; both are reported for the same line.
        QTest::newRow("a date in no form")
            << u"heading"_s << "Bezeichnung;Wirtschaftsjahr;Beginn;Ende\nX;2026;32.1.2026;2026-13-01\n"_ba
            << QStringList{u"Zeile 2, Spalte Beginn: \"32.1.2026\" ist kein Datum (TT.MM.JJJJ, T.M.JJJJ, TT.MM.JJ oder "
                           "JJJJ-MM-TT)"_s,
                           u"Zeile 2, Spalte Ende: \"2026-13-01\" ist kein Datum (TT.MM.JJJJ, T.M.JJJJ, TT.MM.JJ oder "
                           "JJJJ-MM-TT)"_s};
        // The heading kind takes exactly one row beneath the header.
        QTest::newRow("a heading of two rows")
            << u"heading"_s << "Bezeichnung;Wirtschaftsjahr;Beginn;Ende\nX;2026;1.1.2026;31.12.2026\nY;2027;1.1.2027;31.12.2027\n"_ba
            << QStringList{u"Die Datei darf unter der Kopfzeile nur eine Zeile haben, nicht 2"_s};
        // " (replace)" in the kind's name selects --replace; the file lacks 100001, which filter 1
        // still holds, so nothing is removed.
        QTest::newRow("--replace would remove an article a filter holds")
            << u"articles (replace)"_s << head + "100002;Blumenerde 40 l;20;2001;;10;N;A\n"
            << QStringList{u"Artikel 100001 fehlt in der Datei, steht aber noch im Filter 1"_s};
    }

    void refusesBadFilesWritingNothing()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, errors);
        // A warning from QString::arg, for instance a message with a missing placeholder, fails
        // the test.
        QTest::failOnWarning(QRegularExpression(u"QString::arg"_s));
        // Everything up to the server entries is imported, so the files can refer to articles,
        // suppliers, groups and filters.
        importBefore(u"server-entries"_s);
        const bool replace = kind.endsWith(u" (replace)"_s);
        // The kind's name without the " (replace)" suffix.
        const QString name = kind.section(u' ', 0, 0);
        // The row counts of these tables are compared before and after the import.
        const QStringList tables{u"artikel"_s, u"partner"_s, u"hauptgruppe"_s, u"filter_eintrag"_s};
        QList<qint64> before;
        for (const QString& table : tables)
            before.append(rows(table));
        // The export is a snapshot of the kind; Latin-1 keeps every byte, so the comparison is
        // byte for byte.
        const QString changes = QString::fromLatin1(exported(name));

        const Outcome outcome = import(name, file, false, replace);

        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.errors, errors);
        // No table gained or lost a row.
        for (qsizetype i = 0; i < tables.size(); ++i)
            QCOMPARE(rows(tables.at(i)), before.at(i));
        // The kind's content is unchanged, so no row was altered.
        QCOMPARE(QString::fromLatin1(exported(name)), changes);
    }

    // A file that names more suppliers than the import keeps in mind: the one that is
    // missing, the last, is still found and reported; a file of rising numbers that names
    // a few known ones passes.
    void referencesAreCheckedHoweverManyValuesTheFileNames()
    {
        importBefore(u"articles"_s);
        // 1001 suppliers, 80000 to 81000, each one named by an article.
        constexpr int kSuppliers = 1001;
        QByteArray suppliers = "Nr;Kurzbezeichnung;Name\n";
        QByteArray articles = "Nr;Bezeichnung;Lieferant\n";
        for (int i = 0; i < kSuppliers; ++i) {
            const QByteArray nr = QByteArray::number(80000 + i);
            suppliers += nr + ";L" + nr + ";Lieferant " + nr + "\n";
            articles += QByteArray::number(200000 + i) + ";Artikel;" + nr + "\n";
        }
        QVERIFY(import(u"suppliers"_s, suppliers).ok);
        articles += "300000;Artikel;" + QByteArray::number(80000 + kSuppliers) + "\n";
        QCOMPARE(import(u"articles"_s, articles).errors,
                 QStringList{u"Zeile %1, Spalte Lieferant: Lieferant %2 gibt es nicht"_s.arg(kSuppliers + 2)
                                 .arg(80000 + kSuppliers)});
        // A few known suppliers named again and again, in a file of rising article numbers.
        const Outcome few =
            import(u"articles"_s, "Nr;Bezeichnung;Lieferant\n1;A;80000\n2;B;80001\n3;C;80000\n");
        QVERIFY2(few.ok, qPrintable(few.errors.join(u'\n')));
        QCOMPARE(few.counts, u"3 neu, 0 geändert, 0 entfernt"_s);
    }

    // A description a spreadsheet program would run is exported as text, and the export
    // imported again changes nothing.
    void exportedFormulasAreTextAndComeBackUnchanged()
    {
        importBefore(u"articles"_s);
        // Descriptions that begin with =, +, -, @, and one with an apostrophe before =.
        const Outcome imported = import(u"articles"_s, "Nr;Bezeichnung\n1;\"=HYPERLINK(\"\"http://x.example\"\")\"\n"
                                                       "2;+49 89 1234\n3;-20 % Rabatt\n4;@SUMME(1)\n5;'=1+1\n");
        QVERIFY2(imported.ok, qPrintable(imported.errors.join(u'\n')));
        const QByteArray file = exported(u"articles"_s);
        // The export writes each of them with an apostrophe in front; the first field stays quoted
        // because it holds quotes.
        QVERIFY2(file.contains("\r\n1;\"'=HYPERLINK(\"\"http://x.example\"\")\";") &&
                     file.contains("\r\n2;'+49 89 1234;") && file.contains("\r\n3;'-20 % Rabatt;") &&
                     file.contains("\r\n4;'@SUMME(1);") && file.contains("\r\n5;'=1+1;"),
                 file.constData());
        // The apostrophes the export added are dropped again on import, so nothing changes.
        QCOMPARE(import(u"articles"_s, file).counts, u"0 neu, 0 geändert, 0 entfernt"_s);
        // An apostrophe before a formula in a file is the export's: it is not stored.
        QCOMPARE(texts(u"SELECT bezeichnung FROM artikel WHERE nr = 5"_s), QStringList{u"=1+1"_s});
    }

    // What spreadsheet programs write is taken: empty columns at the end, leading zeros,
    // German dates.
    void takesWhatSpreadsheetsWrite_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("stored");
        // Empty columns at the end, and a row made only of separators, are ignored.
        QTest::newRow("empty columns at the end")
            << u"main-groups"_s << "Nr;Bezeichnung;;\r\n30;Eisen;;\r\n40;Holz\r\n;;;\r\n"_ba
            << u"SELECT bezeichnung FROM hauptgruppe WHERE hgrp >= 30 ORDER BY hgrp"_s
            << QStringList{u"Eisen"_s, u"Holz"_s};
        // 0010002 is stored as customer 10002; the text "NULL" is kept as text.
        QTest::newRow("leading zeros do not count")
            << u"customers"_s << "Nr;Kurzbezeichnung;Name\n0010002;NULL;Null\n"_ba
            << u"SELECT kbez FROM partner WHERE nr = 10002"_s << QStringList{u"NULL"_s};
        // Each pair of date spellings stores the same value, with both dates written as
        // TT.MM.JJJJ.
        for (const char* dates : {"1.1.2026;31.12.26", "01.01.26;2026-12-31", "2026-01-01;31.12.2026"}) {
            QTest::addRow("dates %s", dates)
                << u"heading"_s << "Bezeichnung;Wirtschaftsjahr;Beginn;Ende\nBl\xC3\xBCm;2026;"_ba + dates + "\n"
                << u"SELECT wert FROM einstellung WHERE schluessel = 'FA0'"_s
                << QStringList{u"Bl}m`2026`01.01.2026`31.12.2026"_s};
        }
    }

    void takesWhatSpreadsheetsWrite()
    {
        QFETCH(QString, kind);
        QFETCH(QByteArray, file);
        QFETCH(QString, query);
        QFETCH(QStringList, stored);
        // The articles' prerequisites are imported first.
        importBefore(u"articles"_s);
        const Outcome outcome = import(kind, file);
        QVERIFY2(outcome.ok, qPrintable(outcome.errors.join(u'\n')));
        QCOMPARE(texts(query), stored);
    }

    // A file that is not text, or UTF-8 with a stray byte, is refused before anything is
    // read into the database; one that holds no UTF-8 beyond ASCII is Windows-1252.
    void tellsTheFilesEncoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error"); // %1: the file
        QTest::addColumn<bool>("utf8");
        QTest::newRow("UTF-8 with a stray byte")
            << "Nr;Bezeichnung\n100010;Gie\xC3\x9F" "kanne\n100011;Gie\xDF" "kanne gr\xC3\xBCn\n"_ba
            << u"Zeile 3, Spalte 11: das Byte 0xdf ist kein UTF-8, die übrige Datei aber schon; bitte die Stelle "
               "berichtigen oder die Datei als UTF-8 speichern"_s
            << true;
        QTest::newRow("a workbook (xlsx, ods)") << "PK\x03\x04\x14\x00\x06\x00"_ba
                                              << u"%1: keine CSV-Datei (Tabellenformat?) – bitte als CSV speichern"_s << true;
        QTest::newRow("an old workbook (xls)") << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\x00\x00"_ba
                                             << u"%1: keine CSV-Datei (Tabellenformat?) – bitte als CSV speichern"_s << true;
        // No UTF-8 beyond ASCII: read as Windows-1252.
        QTest::newRow("Windows-1252") << "Nr;Bezeichnung\n100010;Gie\xDF" "kanne\n"_ba << QString() << false;
        QTest::newRow("UTF-8") << "Nr;Bezeichnung\n100010;Gie\xC3\x9F" "kanne\n"_ba << QString() << true;
    }

    void tellsTheFilesEncoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QFETCH(bool, utf8);
        const QString path = m_dir.filePath(u"datei.csv"_s);
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size());
        out.close();
        const InputFile input(path);
        // Messages with %1 name the file's path.
        QCOMPARE(input.error(), error.contains(u"%1"_s) ? error.arg(path) : error);
        if (error.isEmpty())
            QCOMPARE(input.encoding() == csv::Encoding::Utf8, utf8);
    }

    void dryRunCountsWithoutWriting()
    {
        importBefore(u"articles"_s);
        // The company's article file; everything before the articles has been imported.
        const QByteArray file = test::companyFiles().at(9).file;
        QCOMPARE(import(u"articles"_s, file, true).counts, u"2 neu, 0 geändert, 0 entfernt"_s);
        // The dry run counts two new articles yet writes none.
        QCOMPARE(rows(u"artikel"_s), 0);
    }

    void replaceRemovesWhatTheFileLacks()
    {
        importBefore(u"server-entries"_s);
        // The filter gives article 100001 up first; then the file may drop it.
        QVERIFY(import(u"filter-entries"_s, "Typ;Filter;Nr\nA;1;100002\nK;1;10001\n", false, true).ok);
        const Outcome outcome =
            import(u"articles"_s, "Nr;Bezeichnung\n100002;Blumenerde 40 l\n100003;Torf\n", false, true);
        QVERIFY2(outcome.ok, qPrintable(outcome.errors.join(u'\n')));
        QCOMPARE(outcome.counts, u"1 neu, 0 geändert, 1 entfernt"_s);
        QCOMPARE(rows(u"artikel"_s), 2);
        // Columns the file leaves out keep their values in existing rows.
        QCOMPARE(test::scalar(m_database, u"SELECT hgrp FROM artikel WHERE nr = 100002"_s), 20);
    }

    // Every change an import makes to a filter counts and is recorded as the import's, so
    // a colleague who had the filter open is asked before saving over it.
    void filterImportCountsAndRecordsItsChanges()
    {
        importBefore(u"filters"_s);
        // The company's filters file.
        QVERIFY(import(u"filters"_s, test::companyFiles().at(11).file).ok);
        QVERIFY(import(u"filter-entries"_s, "Typ;Filter;Nr\nK;1;10001\n").ok);
        // Sign-on needs a password set first.
        QVERIFY(setUserPassword(m_database, u"2"_s, u"M]L"_s, u"kasse"_s, PasswordCost::minimum()));
        auto service = openStoreService(m_database, {PasswordCost::minimum(), {}});
        auto session = service->openSession(u"KORVEX"_s);
        session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s);
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        // The first three '|'-separated fields of Stand: count, code and name.
        const auto stand = [&] {
            return filter->call(u"Stand"_s, {u"2"_s, u"1"_s, u"A"_s}).toString().section(u'|', 0, 2);
        };
        // The import that created filter A1 recorded itself as the last change.
        QCOMPARE(stand(), u"1|IMPORT|Import"_s);

        // With --replace and only A1 named KASSE, A1 is renamed (changed) and K1 is removed, its
        // entry 10001 along with it.
        const Outcome replaced = import(u"filters"_s, "Typ;Nr;Bezeichnung\nA;1;KASSE\n", false, true);
        QVERIFY2(replaced.ok, qPrintable(replaced.errors.join(u'\n')));
        QCOMPARE(replaced.counts, u"0 neu, 1 geändert, 1 entfernt"_s);
        QCOMPARE(historyAfter(0),
                 QStringList({u"A1 angelegt  KASSE FREISING"_s, u"K1 angelegt  STAMMKUNDEN"_s,
                              u"K1 hinzugefügt 10001"_s, u"A1 umbenannt  KASSE"_s, u"K1 entfernt 10001"_s,
                              u"K1 gelöscht"_s}));
        // A1 counts 2 (created, renamed) and K1 counts 3.
        QCOMPARE(stands(), QStringList({u"A1 2"_s, u"K1 3"_s}));
        // Every history row carries code IMPORT and name Import.
        QCOMPARE(test::scalar(m_database,
                              u"SELECT COUNT(*) FROM filter_verlauf WHERE code <> 'IMPORT' OR name <> 'Import'"_s),
                 0);
        QCOMPARE(stand(), u"2|IMPORT|Import"_s);
        // A save based on the count before the import is refused, naming the import.
        QString refusal;
        try {
            filter->call(u"aendern"_s, {u"2"_s, u"1"_s, u"A"_s, u"1"_s, u""_s, u"100001"_s});
        } catch (const ServiceError& e) {
            refusal = QString::number(e.number()) + u' ' + e.description();
        }
        // The refusal carries FilterChanged and names Import as the one who changed the filter.
        QVERIFY2(refusal.startsWith(QString::number(FilterChanged)) && refusal.contains(u" von Import "_s),
                 qPrintable(refusal));

        // The same file again changes nothing, so nothing counts.
        QVERIFY(import(u"filters"_s, "Typ;Nr;Bezeichnung\nA;1;KASSE\n", false, true).ok);
        // The same file again: neither the counts nor the history change.
        QCOMPARE(stands(), QStringList({u"A1 2"_s, u"K1 3"_s}));
        QCOMPARE(historyAfter(0).size(), 6);
    }

    void filterEntriesImportCountsTheFiltersItChanges_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("dryRun");
        QTest::addColumn<QStringList>("stands");
        QTest::addColumn<QStringList>("history");
        // The counts after the setup in the test.
        const QStringList unchanged{u"A1 2"_s, u"A2 1"_s, u"K1 2"_s};
        // Only A2 gains 100001; the other lines name entries the filters already hold.
        QTest::newRow("adds, skipping what the filters hold")
            << "Typ;Filter;Nr\nA;2;100001\nA;1;100002\nK;1;10001\n"_ba << false << false
            << QStringList{u"A1 2"_s, u"A2 2"_s, u"K1 2"_s} << QStringList{u"A2 hinzugefügt 100001"_s};
        // K1 loses 10001, which the file lacks, so only K1's count rises.
        QTest::newRow("--replace removes what the file lacks")
            << "Typ;Filter;Nr\nA;1;100002\nA;1;100001\n"_ba << true << false
            << QStringList{u"A1 2"_s, u"A2 1"_s, u"K1 3"_s} << QStringList{u"K1 entfernt 10001"_s};
        const QByteArray both = "Typ;Filter;Nr\nA;1;100001\nA;2;100002\nA;2;100001\nK;1;10001\n";
        QTest::newRow("--replace adds to one filter and removes from another")
            << both << true << false << QStringList{u"A1 3"_s, u"A2 2"_s, u"K1 2"_s}
            << QStringList{u"A2 hinzugefügt 100002"_s, u"A2 hinzugefügt 100001"_s, u"A1 entfernt 100002"_s};
        // The dry run leaves the counts and history as they were.
        QTest::newRow("--dry-run") << both << true << true << unchanged << QStringList();
        // The entries the filters already hold change nothing, even with --replace.
        QTest::newRow("the entries the filters hold")
            << test::companyFiles().at(12).file << true << false << unchanged << QStringList();
    }

    void filterEntriesImportCountsTheFiltersItChanges()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, replace);
        QFETCH(bool, dryRun);
        QFETCH(QStringList, stands);
        QFETCH(QStringList, history);
        importBefore(u"filters"_s);
        // Three filters: A1, K1, and A2, which starts empty.
        QVERIFY(import(u"filters"_s, "Typ;Nr;Bezeichnung\nA;1;KASSE\nK;1;STAMMKUNDEN\nA;2;LEER\n").ok);
        // The company's entries file fills the filters.
        QVERIFY(import(u"filter-entries"_s, test::companyFiles().at(12).file).ok);
        QCOMPARE(this->stands(), QStringList({u"A1 2"_s, u"A2 1"_s, u"K1 2"_s}));
        // Only the history written after this id is compared.
        const qint64 before = lastHistoryId();

        const Outcome outcome = import(u"filter-entries"_s, file, dryRun, replace);

        QVERIFY2(outcome.ok, qPrintable(outcome.errors.join(u'\n')));
        QCOMPARE(this->stands(), stands);
        QCOMPARE(historyAfter(before), history);
    }

    void windows1252FileIsStoredAndServedWithItsUmlauts()
    {
        importBefore(u"filters"_s);
        // 100001 already holds this description, so only 100005 counts as new.
        const Outcome outcome = import(
            u"articles"_s, "Nr;Bezeichnung\n100001;Gie\xDFkanne gr\xFCn 10 l\n100005;\xC4pfel \x80 1\n");
        QVERIFY2(outcome.ok, qPrintable(outcome.errors.join(u'\n')));
        QCOMPARE(outcome.counts, u"1 neu, 0 geändert, 0 entfernt"_s);
        // Served through korvexd's own classes, in display form.
        QVERIFY(setUserPassword(m_database, u"2"_s, u"M]L"_s, u"kasse"_s, PasswordCost::minimum()));
        auto service = openStoreService(m_database, {PasswordCost::minimum(), {}});
        auto session = service->openSession(u"KORVEX"_s);
        session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s);
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        // Read back through korvexd's own session, the Windows-1252 text comes back in display
        // form.
        QCOMPARE(filter->call(u"GetBezeich"_s, {u"2"_s, u"A"_s, u"100001"_s}).toString(),
                 u"Gießkanne grün 10 l"_s);
        QCOMPARE(filter->call(u"GetBezeich"_s, {u"2"_s, u"A"_s, u"100005"_s}).toString(), u"Äpfel € 1"_s);
    }

    // A serving connection keeps its description look-up prepared: it must still read what
    // another connection wrote after it was prepared, and one it removed.
    void aServingSessionSeesWhatAnImportChanged()
    {
        importBefore(u"filters"_s);
        // Two articles that the session reads before the import.
        QVERIFY(import(u"articles"_s, "Nr;Bezeichnung\n100001;Gie\xC3\x9F" "kanne alt\n100005;Eimer\n").ok);
        QVERIFY(setUserPassword(m_database, u"2"_s, u"M]L"_s, u"kasse"_s, PasswordCost::minimum()));
        auto service = openStoreService(m_database, {PasswordCost::minimum(), {}});
        auto session = service->openSession(u"KORVEX"_s);
        session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s);
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        const auto describe = [&](const QString& nr) {
            return filter->call(u"GetBezeich"_s, {u"2"_s, u"A"_s, nr}).toString();
        };
        QCOMPARE(describe(u"100001"_s), u"Gießkanne alt"_s);
        QCOMPARE(describe(u"100005"_s), u"Eimer"_s);

        // --replace with only 100001: its description changes and 100005 is removed.
        const Outcome outcome =
            import(u"articles"_s, "Nr;Bezeichnung\n100001;Gie\xC3\x9F" "kanne neu\n", false, true);
        QVERIFY2(outcome.ok, qPrintable(outcome.errors.join(u'\n')));
        QCOMPARE(describe(u"100001"_s), u"Gießkanne neu"_s);
        // A removed article is described as an empty string.
        QCOMPARE(describe(u"100005"_s), QString());
    }

    // A session that saves while an import writes is told so at once (the client then
    // says "Warte auf Import …" and asks again) instead of failing after the wait; a write
    // of another kind that holds the database a moment is waited for.
    void aSaveGivesWayToAnImportAndWaitsForOtherWriters_data()
    {
        // True: the writer holds an ImportLock; false: it only writes.
        QTest::addColumn<bool>("import");
        QTest::newRow("an import writes") << true;
        QTest::newRow("another writer") << false;
    }

    void aSaveGivesWayToAnImportAndWaitsForOtherWriters()
    {
        QFETCH(bool, import);
        importBefore(u"server-entries"_s);
        QVERIFY(setUserPassword(m_database, u"2"_s, u"M]L"_s, u"kasse"_s, PasswordCost::minimum()));
        auto service = openStoreService(m_database, {PasswordCost::minimum(), {}});
        auto session = service->openSession(u"KORVEX"_s);
        session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s);
        auto filter = session->newObject(u"Filter.Auswahl"_s);
        StoreLocation location;
        QString error;
        QVERIFY(StoreLocation::parse(m_database, &location, &error));

        // holding is set once the writer is inside its transaction; release lets it finish.
        std::atomic<bool> holding = false;
        std::atomic<bool> release = false;
        std::thread writer([&] {
            SqlConnection db(location, dialectFor(location.kind));
            // Only the import rows take the lock.
            std::optional<ImportLock> lock;
            if (import)
                lock.emplace(db);
            db.transaction([&] {
                // The filters' count rows, as an import of filters takes them (SQLite: the file).
                db.runOnce(u"UPDATE filter_stand SET zaehler = zaehler WHERE firma = '2'"_s);
                holding = true;
                // The import row holds until it is released; the other writer holds at most 1,200
                // ms (120 steps of 10 ms) and then commits, so the save waits for it.
                for (int waited = 0; !release && (import || waited < 1200); waited += 10)
                    QThread::msleep(10);
            });
        });
        // The save is made only after the writer holds the rows.
        QTRY_VERIFY(holding);
        const auto save = [&] { filter->call(u"speichern"_s, {u"2"_s, u"1"_s, u"A"_s, u"100001"_s}); };
        int answer = 0;
        QString description;
        try {
            save();
        } catch (const ServiceError& e) {
            answer = e.number();
            description = e.description();
        }
        // Releasing and joining end the writer's transaction and lock before the results are
        // checked.
        release = true;
        writer.join();
        if (import) {
            QCOMPARE(answer, int(ImportRunning));
            QCOMPARE(description, u"Ein Import schreibt gerade in die Datenbank; nichts gespeichert, bitte gleich noch "
                                  "einmal"_s);
            // An exception here would fail the test, so the save must go through.
            save(); // and once the import is done, the save goes through
        } else {
            // The other writer's hold was waited out, so the save gave no error.
            QCOMPARE(answer, 0);
        }
    }

    void usersHaveNoPasswordUntilOneIsSet()
    {
        importBefore(u"filters"_s);
        auto service = openStoreService(m_database, {PasswordCost::minimum(), {}});
        auto session = service->openSession(u"KORVEX"_s);
        int refused = 0;
        // Both an empty password and "x" are refused while the user has no password.
        for (const QString& password : {QString(), u"x"_s}) {
            try {
                session->signOn(u"2"_s, u"M]L"_s, password, u"127.0.0.1"_s);
            } catch (const ServiceError& e) {
                // Only refusals with SignOnRefused are counted.
                refused += e.number() == SignOnRefused ? 1 : 0;
            }
        }
        QCOMPARE(refused, 2);
        // No user is found by a password either.
        QCOMPARE(session->userByPassword(u"2"_s, u"x"_s, u"127.0.0.1"_s), QString());
        QVERIFY(setUserPassword(m_database, u"2"_s, u"M]L"_s, u"kasse"_s, PasswordCost::minimum()));
        QCOMPARE(session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s).value(u"email"_s).toString(),
                 u"b@bluem.de"_s);
        // An import that changes the user keeps the password.
        QVERIFY(import(u"users"_s, test::companyFiles().at(10).changed).ok);
        // The password set before the import still signs on.
        QCOMPARE(session->signOn(u"2"_s, u"M]L"_s, u"kasse"_s, u"127.0.0.1"_s).value(u"email"_s).toString(),
                 u"bm@bluem.de"_s);
    }
};

QTEST_GUILESS_MAIN(TestMasterData)
#include "tst_masterdata.moc"
