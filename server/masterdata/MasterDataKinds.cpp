/*
 * Builds the fixed catalogue of kinds of master data. Each Kind names its table, whether it is per
 * company, its fields in file column order, references its values must resolve, dependents that
 * block dropping a row still in use, and the key order the export pages by. Small helpers set one
 * field's type, length and flags, and makeKinds assembles the list. kinds() builds the list once
 * in a function-local static, so pointers from kindNamed stay valid for the program's life. The
 * SQL snippets here use t for the kind's table, d for a dependent table and r for a referenced
 * one.
 */
#include "masterdata/MasterDataKinds.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// Sets only header, column, type and length; every other member keeps Field's default, and texts
// default to 100 characters.
Field make(const QString& header, const QString& column, FieldType type, int maxLength = 100)
{
    Field f;
    f.header = header;
    f.column = column;
    f.type = type;
    f.maxLength = maxLength;
    return f;
}

Kind kindOf(const QString& name, bool perCompany, const QString& table)
{
    Kind k;
    k.name = name;
    k.perCompany = perCompany;
    k.table = table;
    return k;
}

// A key defaults to an 18-digit number, the same length number() uses.
Field key(const QString& header, const QString& column, FieldType type = FieldType::Number,
          int maxLength = 18)
{
    Field f = make(header, column, type, maxLength);
    f.key = true;
    return f;
}

Field text(const QString& header, const QString& column, int maxLength = 100)
{
    Field f = make(header, column, FieldType::Text, maxLength);
    return f;
}

// A column the file may leave out: new rows then get absentValue, existing rows keep theirs.
Field optional(Field f, const QString& absentValue = QString())
{
    f.required = false;
    f.mayBeEmpty = true;
    f.absentValue = absentValue;
    return f;
}

// An article's, customer's or supplier's number: it must fit the client's "Code" cell.
Field codeKey()
{
    // kCodeDigits bounds the number's length instead of the 18 a plain key gets.
    return key(u"Nr"_s, u"nr"_s, FieldType::Number, kCodeDigits);
}

Field number(const QString& header, const QString& column)
{
    Field f = make(header, column, FieldType::Number, 18);
    return f;
}

Field flag(const QString& header, const QString& column, const QString& letters)
{
    Field f = make(header, column, FieldType::Flag, 1);
    f.letters = letters;
    return f;
}

// Unlike optional, this leaves mayBeEmpty as flag() left it, so only required and absentValue
// change.
Field optionalFlag(const QString& header, const QString& column, const QString& letters,
                   const QString& absentValue)
{
    Field f = flag(header, column, letters);
    f.required = false;
    f.absentValue = absentValue;
    return f;
}

// A one-column reference; condition filters the referenced rows through alias r, as in "r.art =
// 'L'", and the last member starts false.
Reference reference(const QString& column, const QString& table, const QString& targetColumn,
                    const QString& what, const QString& condition = QString())
{
    return {{column}, {targetColumn}, table, condition, what, false};
}

Dependent inFilters(const QString& typ, const QString& what)
{
    // Finds filters of type typ holding t.nr; f.nr fills %2, the filter's number, while %1 takes
    // the number missing from the file, e.g. "Artikel %1 fehlt in der Datei, steht aber noch im
    // Filter %2".
    return {
        u"JOIN filter f ON f.firma = t.firma AND f.typ = '%1' JOIN filter_eintrag e ON e.filter_id = f.id AND e.nr = t.nr"_s
            .arg(typ),
        u"f.nr"_s, false, what + u" %1 fehlt in der Datei, steht aber noch im Filter %2"_s};
}

Dependent usedBy(const QString& table, const QString& column, const QString& targetColumn,
                 const QString& message, const QString& condition = QString())
{
    // Example: usedBy("personal", "abtnr", "abtnr", …) joins "personal d ON d.firma = t.firma AND
    // d.abtnr = t.abtnr", and %2 in the message is filled with how many rows are still using the
    // value.
    QString join = u"JOIN %1 d ON d.firma = t.firma AND d.%2 = t.%3"_s.arg(table, column, targetColumn);
    if (!condition.isEmpty())
        join += u" AND "_s + condition;
    return {join, QString(), true, message};
}

QList<Kind> makeKinds()
{
    QList<Kind> list;

    Kind companies = kindOf(u"companies"_s, false, u"firma"_s);
    companies.fields = {key(u"Firma"_s, u"firma"_s, FieldType::Digits, 20), text(u"Name"_s, u"name"_s)};
    for (const QString& table :
         {u"filiale"_s, u"abteilung"_s, u"personal"_s, u"artikel"_s, u"partner"_s, u"filter"_s})
        companies.dependents.append(
            {u"JOIN %1 d ON d.firma = t.firma"_s.arg(table), QString(), true,
             u"Firma %1 fehlt in der Datei, hat aber noch Daten (%2 Zeilen in %3)"_s.arg(u"%1"_s, u"%2"_s,
                                                                                         table)});
    companies.order = u"firma"_s;
    list.append(companies);

    Kind branches = kindOf(u"branches"_s, true, u"filiale"_s);
    branches.fields = {key(u"Filiale"_s, u"fil"_s, FieldType::Digits, 20), text(u"Name"_s, u"name"_s)};
    branches.order = u"fil"_s;
    list.append(branches);

    Kind departments = kindOf(u"departments"_s, true, u"abteilung"_s);
    departments.fields = {key(u"Nr"_s, u"abtnr"_s), text(u"Bezeichnung"_s, u"bezeichnung"_s),
                          number(u"Hauptabteilung"_s, u"habtnr"_s)};
    // habtnr refers back into abteilung itself; of all references built here, only this one gets
    // alsoInFile set.
    Reference main = reference(u"habtnr"_s, u"abteilung"_s, u"abtnr"_s, u"Hauptabteilung"_s);
    main.alsoInFile = true;
    departments.references = {main};
    departments.dependents = {usedBy(u"personal"_s, u"abtnr"_s, u"abtnr"_s,
                                     u"Abteilung %1 fehlt in der Datei, hat aber noch %2 Benutzer"_s),
                              usedBy(u"artikel"_s, u"abtnr"_s, u"abtnr"_s,
                                     u"Abteilung %1 fehlt in der Datei, hat aber noch %2 Artikel"_s)};
    departments.order = u"abtnr"_s;
    list.append(departments);

    Kind mainGroups = kindOf(u"main-groups"_s, true, u"hauptgruppe"_s);
    mainGroups.fields = {key(u"Nr"_s, u"hgrp"_s), text(u"Bezeichnung"_s, u"bezeichnung"_s)};
    mainGroups.dependents = {usedBy(u"untergruppe"_s, u"hgrp"_s, u"hgrp"_s,
                                    u"Hauptgruppe %1 fehlt in der Datei, hat aber noch %2 Untergruppen"_s),
                             usedBy(u"artikel"_s, u"hgrp"_s, u"hgrp"_s,
                                    u"Hauptgruppe %1 fehlt in der Datei, hat aber noch %2 Artikel"_s)};
    mainGroups.order = u"hgrp"_s;
    list.append(mainGroups);

    Kind subGroups = kindOf(u"sub-groups"_s, true, u"untergruppe"_s);
    subGroups.fields = {key(u"Nr"_s, u"ugrp"_s), number(u"Hauptgruppe"_s, u"hgrp"_s),
                        text(u"Bezeichnung"_s, u"bezeichnung"_s)};
    subGroups.references = {reference(u"hgrp"_s, u"hauptgruppe"_s, u"hgrp"_s, u"Hauptgruppe"_s)};
    subGroups.dependents = {usedBy(u"artikel"_s, u"ugrp"_s, u"ugrp"_s,
                                   u"Untergruppe %1 fehlt in der Datei, hat aber noch %2 Artikel"_s)};
    subGroups.order = u"ugrp"_s;
    list.append(subGroups);

    // The customer search sends the first two characters of the chosen group.
    Kind customerGroups = kindOf(u"customer-groups"_s, true, u"kundengruppe"_s);
    // The code is limited to two characters, which is also the length of a customer's Gruppe
    // below.
    customerGroups.fields = {key(u"Code"_s, u"code"_s, FieldType::Text, 2),
                             text(u"Bezeichnung"_s, u"bezeichnung"_s),
                             optionalFlag(u"Aktiv"_s, u"aktiv"_s, u"JN"_s, u"J"_s)};
    customerGroups.dependents = {usedBy(u"partner"_s, u"gruppe"_s, u"code"_s,
                                        u"Kundengruppe %1 fehlt in der Datei, hat aber noch %2 Kunden"_s,
                                        u"d.art = 'K'"_s)};
    customerGroups.order = u"code"_s;
    list.append(customerGroups);

    Kind accountKinds = kindOf(u"account-kinds"_s, true, u"kontokreis"_s);
    // art, letters K or L, is made a key, so a row is known by art and code together, and the
    // export's keyset becomes "art, code".
    Field art = flag(u"Art"_s, u"art"_s, u"KL"_s);
    art.key = true;
    accountKinds.fields = {art, key(u"Code"_s, u"code"_s, FieldType::Text, 20),
                           text(u"Bezeichnung"_s, u"bezeichnung"_s)};
    accountKinds.dependents = {usedBy(u"partner"_s, u"gruppe"_s, u"code"_s,
                                      u"Kontokreis %1 fehlt in der Datei, hat aber noch %2 Lieferanten"_s,
                                      u"d.art = 'L' AND t.art = 'L'"_s)};
    accountKinds.order = u"art, code"_s;
    list.append(accountKinds);

    Kind articles = kindOf(u"articles"_s, true, u"artikel"_s);
    articles.fields = {codeKey(),
                       text(u"Bezeichnung"_s, u"bezeichnung"_s),
                       optional(number(u"Hauptgruppe"_s, u"hgrp"_s)),
                       optional(number(u"Untergruppe"_s, u"ugrp"_s)),
                       optional(number(u"Lieferant"_s, u"lnr"_s)),
                       optional(number(u"Abteilung"_s, u"abtnr"_s)),
                       optionalFlag(u"Aktiv"_s, u"aktiv"_s, u"JNZ"_s, u"J"_s),
                       optionalFlag(u"Gelistet"_s, u"gelistet"_s, u"JNABC"_s, u"J"_s)};
    articles.derived = {{u"such_bez"_s, u"bezeichnung"_s}};
    articles.references = {reference(u"hgrp"_s, u"hauptgruppe"_s, u"hgrp"_s, u"Hauptgruppe"_s),
                           reference(u"ugrp"_s, u"untergruppe"_s, u"ugrp"_s, u"Untergruppe"_s),
                           reference(u"lnr"_s, u"partner"_s, u"nr"_s, u"Lieferant"_s, u"r.art = 'L'"_s),
                           reference(u"abtnr"_s, u"abteilung"_s, u"abtnr"_s, u"Abteilung"_s)};
    articles.dependents = {inFilters(u"A"_s, u"Artikel"_s)};
    articles.order = u"nr"_s;
    list.append(articles);

    // Customers and suppliers share the partner table and differ only in art; the values carry
    // their quotes because the export puts them into the SQL as written.
    for (const bool customers : {true, false}) {
        Kind partners = kindOf(customers ? u"customers"_s : u"suppliers"_s, true, u"partner"_s);
        partners.fixedColumns = {u"art"_s};
        partners.fixedValues = {customers ? u"'K'"_s : u"'L'"_s};
        partners.fields = {codeKey(),
                           text(u"Kurzbezeichnung"_s, u"kbez"_s, 20),
                           text(u"Name"_s, u"name"_s),
                           optional(text(u"PLZ"_s, u"plz"_s, 10)),
                           optional(text(u"Ort"_s, u"ort"_s)),
                           optional(text(u"Strasse"_s, u"strasse"_s)),
                           optional(text(u"Gruppe"_s, u"gruppe"_s, customers ? 2 : 20))};
        partners.derived = {{u"such_kbez"_s, u"kbez"_s}, {u"such_name"_s, u"name"_s}};
        partners.references = {
            customers
                ? reference(u"gruppe"_s, u"kundengruppe"_s, u"code"_s, u"Kundengruppe"_s)
                : reference(u"gruppe"_s, u"kontokreis"_s, u"code"_s, u"Kontokreis"_s, u"r.art = 'L'"_s)};
        partners.dependents = {
            inFilters(customers ? u"K"_s : u"L"_s, customers ? u"Kunde"_s : u"Lieferant"_s)};
        if (!customers)
            partners.dependents.append(
                usedBy(u"artikel"_s, u"lnr"_s, u"nr"_s,
                       u"Lieferant %1 fehlt in der Datei, liefert aber noch %2 Artikel"_s));
        partners.order = u"nr"_s;
        list.append(partners);
    }

    Kind users = kindOf(u"users"_s, true, u"personal"_s);
    Field fax = optional(text(u"Fax"_s, u"fax"_s, 40));
    // Fax and email are not columns of personal; the export reads them from persbasis, joined on
    // firma and pnr.
    fax.inTable = false;
    Field email = optional(text(u"EMail"_s, u"email"_s));
    email.inTable = false;
    users.fields = {key(u"Code"_s, u"code"_s, FieldType::Text, 30),
                    text(u"Name"_s, u"pname"_s),
                    number(u"Personalnummer"_s, u"pnr"_s),
                    number(u"Abteilung"_s, u"abtnr"_s),
                    optional(text(u"Durchwahl"_s, u"dw"_s, 20)),
                    optional(text(u"Gruppe"_s, u"bergrp"_s, 20)),
                    // Only "J" signs on; "j" and "n" are kept as written (the demo's KLE).
                    optionalFlag(u"Aktiv"_s, u"aktiv"_s, u"JNjn"_s, u"J"_s),
                    fax,
                    email};
    users.references = {reference(u"abtnr"_s, u"abteilung"_s, u"abtnr"_s, u"Abteilung"_s)};
    users.special = Special::Users;
    users.order = u"code"_s;
    list.append(users);

    Kind filters = kindOf(u"filters"_s, true, u"filter"_s);
    // The same typ field is reused as the first key of filter-entries below.
    Field typ = flag(u"Typ"_s, u"typ"_s, u"AKL"_s);
    typ.key = true;
    filters.fields = {typ, key(u"Nr"_s, u"nr"_s, FieldType::Digits, 20),
                      optional(text(u"Bezeichnung"_s, u"bezeichnung"_s))};
    filters.order = u"typ, nr"_s;
    list.append(filters);

    Kind entries = kindOf(u"filter-entries"_s, true, u"filter_eintrag"_s);
    Field filter = key(u"Filter"_s, u"filter_nr"_s, FieldType::Digits, 20);
    entries.fields = {typ, filter, key(u"Nr"_s, u"nr"_s)};
    // No order is set: the export pages filter entries with its own query, keyed by type, filter
    // number and position.
    entries.special = Special::FilterEntries;
    list.append(entries);

    // The server list of the clients' sign-in and the tills; an entry is known by its name.
    Kind servers = kindOf(u"server-entries"_s, false, u"kassasw"_s);
    Field typeNumber = make(u"Typ"_s, u"typ"_s, FieldType::Integer, 18);
    servers.fields = {key(u"Name"_s, u"name"_s, FieldType::Text, 100),
                      make(u"Firma"_s, u"firma"_s, FieldType::Digits, 20),
                      make(u"Filiale"_s, u"fil"_s, FieldType::Digits, 20),
                      text(u"Adresse"_s, u"ip"_s),
                      optional(make(u"Port"_s, u"port"_s, FieldType::Digits, 5), u"1973"_s),
                      optional(text(u"Namensraum"_s, u"namespace"_s), u"KORVEX"_s),
                      optional(typeNumber, u"0"_s)};
    servers.order = u"id"_s;
    list.append(servers);

    // The heading ^FA(0) of the installation: name`fiscal year`first day`last day.
    Kind heading = kindOf(u"heading"_s, false, u"einstellung"_s);
    // The field order matches the backtick-separated pieces the export splits, piece i going to
    // field i.
    heading.fields = {
        text(u"Bezeichnung"_s, u"bezeichnung"_s), make(u"Wirtschaftsjahr"_s, u"jahr"_s, FieldType::Year),
        make(u"Beginn"_s, u"beginn"_s, FieldType::Date), make(u"Ende"_s, u"ende"_s, FieldType::Date)};
    heading.special = Special::Heading;
    list.append(heading);
    return list;
}

} // namespace

const QList<Kind>& kinds()
{
    // Built on the first call; the language initialises a function-local static only once, even
    // when several threads get there first.
    static const QList<Kind> list = makeKinds();
    return list;
}

// The header names in field order, which is the column order the export writes and the import's
// message lists.
QStringList headersOf(const Kind& kind)
{
    QStringList list;
    for (const Field& field : kind.fields)
        list.append(field.header);
    return list;
}

// An exact, case-sensitive match on the kind's name; nullptr for an unknown name.
const Kind* kindNamed(const QString& name)
{
    for (const Kind& kind : kinds()) {
        if (kind.name == name)
            return &kind;
    }
    return nullptr;
}

} // namespace korvexd::masterdata
