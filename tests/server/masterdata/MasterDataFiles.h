/*
 * Holds test data for the master-data import of korvexd. companyFiles returns one KindFile per
 * kind of master data, fifteen in all, in the order they are imported, because later files refer
 * to rows of earlier ones: the articles name sub-group 1001 and supplier 70001. Each entry pairs a
 * UTF-8 CSV file with the summary expected after importing it, and a second file changing one row
 * with the summary expected after that.
 */
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// A company that is not the demo, as files of every kind in the order they import:
// company 2, a garden centre. Each kind also has a file that changes one of its rows.
namespace korvexd::test {

// The summaries count new, changed and removed rows, in the form "n neu, n geändert, n entfernt".
struct KindFile {
    // The name of the kind of master data, in lowercase with hyphens.
    QString kind;
    QByteArray file;
    QString firstCounts; // importing file into the company as the kinds before it left it
    QByteArray changed;  // the file with one row changed (filter entries: some again, nothing new)
    // The summary after importing changed on top of file.
    QString changedCounts;
};

// The list is built once, on first call, as a function-local static whose initialisation C++ makes
// thread-safe. Callers get a reference to that one list.
inline const QList<KindFile>& companyFiles()
{
    // Several changed files leave out rows or columns yet expect "0 entfernt". The changed
    // branches file omits branch 0, and the changed filter entries drop the "K" row and count
    // nothing at all, so rows and columns missing from a file are not removals. The departments
    // file spells its headers in other case, and the main-groups file swaps its columns, yet each
    // still counts one change. The customers file quotes a street holding the separator, and the
    // second article leaves its supplier empty.
    static const QList<KindFile> files = {
        {QStringLiteral("companies"), "Firma;Name\n2;G\xC3\xA4rtnerei Bl\xC3\xBCm GmbH\n",
         QStringLiteral("1 neu, 0 geändert, 0 entfernt"), "Firma;Name\n2;Bl\xC3\xBCm Garten GmbH\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("branches"), "Filiale;Name\n0;Hauptfiliale M\xC3\xBCnchen\n1;Freising\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Filiale;Name\n1;Freising Nord\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("departments"),
         "Nr;Bezeichnung;Hauptabteilung\n1;Verkauf;1\n10;Garten & Pflanzen;1\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "nr;BEZEICHNUNG;Hauptabteilung\n10;Garten;1\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("main-groups"), "Nr;Bezeichnung\n10;Gartenger\xC3\xA4te\n20;Erden & D\xC3\xBCnger\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Bezeichnung;Nr\nErden;20\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("sub-groups"),
         "Nr;Hauptgruppe;Bezeichnung\n1001;10;Handger\xC3\xA4te\n2001;20;Blumenerde\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Nr;Hauptgruppe;Bezeichnung\n2001;20;Erde\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("customer-groups"),
         "Code;Bezeichnung;Aktiv\n01;Privatkunden;J\n09;Gesperrte Kunden;N\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Code;Bezeichnung\n09;Gesperrt\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("account-kinds"),
         "Art;Code;Bezeichnung\nL;1;Warenlieferanten Inland\nK;1;Kunden Inland\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Art;Code;Bezeichnung\nL;1;Lieferanten Inland\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("suppliers"),
         "Nr;Kurzbezeichnung;Name;PLZ;Ort;Strasse;Gruppe\n70001;GR\xC3\x9CNLAND;Gr\xC3\xBCnland "
         "GmbH;80331;M\xC3\xBCnchen;Hauptstra\xC3\x9F"
         "e 1;1\n",
         QStringLiteral("1 neu, 0 geändert, 0 entfernt"),
         "Nr;Kurzbezeichnung;Name;Ort\n70001;GR\xC3\x9CNLAND;Gr\xC3\xBCnland AG;Freising\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("customers"),
         "Nr;Kurzbezeichnung;Name;PLZ;Ort;Strasse;Gruppe\n10001;M\xC3\x9CLLER;M\xC3\xBCller, "
         "J\xC3\xBCrgen;80333;M\xC3\xBCnchen;\"Weg 2; Hinterhaus\";01\n",
         QStringLiteral("1 neu, 0 geändert, 0 entfernt"),
         "Nr;Kurzbezeichnung;Name;Gruppe\n10001;M\xC3\x9CLLER;M\xC3\xBCller, J\xC3\xBCrgen;09\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("articles"),
         "Nr;Bezeichnung;Hauptgruppe;Untergruppe;Lieferant;Abteilung;Aktiv;Gelistet\n"
         "100001;Gie\xC3\x9F"
         "kanne gr\xC3\xBCn 10 l;10;1001;70001;10;J;J\n100002;Blumenerde 40 l;20;2001;;10;N;A\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Nr;Bezeichnung;Aktiv\n100002;Blumenerde 40 l;Z\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("users"),
         "Code;Name;Personalnummer;Abteilung;Durchwahl;Gruppe;Aktiv;Fax;EMail\nM\xC3\x9CL;Bj\xC3\xB6rn "
         "M\xC3\xBCller;2001;10;12;VERKAUF;J;089 1;b@bluem.de\n",
         QStringLiteral("1 neu, 0 geändert, 0 entfernt"),
         "Code;Name;Personalnummer;Abteilung;EMail\nM\xC3\x9CL;Bj\xC3\xB6rn "
         "M\xC3\xBCller;2001;10;bm@bluem.de\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("filters"), "Typ;Nr;Bezeichnung\nA;1;KASSE FREISING\nK;1;STAMMKUNDEN\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"), "Typ;Nr;Bezeichnung\nA;1;KASSE\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("filter-entries"), "Typ;Filter;Nr\nA;1;100002\nA;1;100001\nK;1;10001\n",
         QStringLiteral("3 neu, 0 geändert, 0 entfernt"), "Typ;Filter;Nr\nA;1;100002\nA;1;100001\n",
         QStringLiteral("0 neu, 0 geändert, 0 entfernt")},
        {QStringLiteral("server-entries"),
         "Name;Firma;Filiale;Adresse;Port;Namensraum;Typ\nZentrale "
         "M\xC3\xBCnchen;2;0;127.0.0.1;1973;KORVEX;0\nKasse 1;2;0;127.0.0.9;1973;KASSE;1\n",
         QStringLiteral("2 neu, 0 geändert, 0 entfernt"),
         "Name;Firma;Filiale;Adresse\nKasse 1;2;1;127.0.0.9\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
        {QStringLiteral("heading"),
         "Bezeichnung;Wirtschaftsjahr;Beginn;Ende\nG\xC3\xA4rtnerei Bl\xC3\xBCm "
         "GmbH;2026;01.01.2026;31.12.2026\n",
         QStringLiteral("1 neu, 0 geändert, 0 entfernt"),
         "Bezeichnung;Wirtschaftsjahr;Beginn;Ende\nBl\xC3\xBCm;2027;01.01.2027;31.12.2027\n",
         QStringLiteral("0 neu, 1 geändert, 0 entfernt")},
    };
    // A reference into the static list, valid for the rest of the program.
    return files;
}

} // namespace korvexd::test
