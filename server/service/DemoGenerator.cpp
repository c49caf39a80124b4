/*
 * Fills an emptied store with the demo company through StoreWriter, in a fixed order: company and
 * users, code lists, suppliers, customers, articles, then filters. One constant-seeded Random is
 * passed through the supplier, customer and article steps, and each value drawn depends on every
 * draw before it, so reordering steps or draws changes all the data after them. Each step returns
 * what later ones need: supplier numbers per main group give articles their supplier, while
 * article samples, customer lists and EU suppliers fill the filters.
 */
#include "service/DemoGenerator.h"

#include "service/DemoCatalog.h"
#include "store/StoreWriter.h"
#include "store/TextForm.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

const QString kFirma = u"1"_s;
// The i-th article, customer or supplier written gets the first number plus i, so the filters can
// name entries by arithmetic, as numbers() does.
constexpr qint64 kFirstArticle = 100001;
constexpr qint64 kFirstCustomer = 10001;
constexpr qint64 kFirstSupplier = 70001;

// splitmix64: tiny and identical on every platform, unlike the std distributions.
class Random final {
public:
    explicit Random(quint64 seed) : m_state(seed) { }

    // Each call adds a fixed increment to the state and mixes the result, so one seed always gives
    // the same sequence.
    quint64 next()
    {
        quint64 z = (m_state += 0x9e3779b97f4a7c15ULL);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
        return z ^ (z >> 31);
    }
    // n must be above zero; every caller passes 100, 120 or the size of a non-empty list. For
    // example, below(100) gives 0 to 99, which percent() and the weighted rolls rely on.
    qsizetype below(qsizetype n) { return qsizetype(next() % quint64(n)); }
    bool percent(int p) { return below(100) < p; }
    template <typename List>
    const auto& pick(const List& list) { return list.at(below(list.size())); }

private:
    quint64 m_state;
};

QString seven(const QString& display)
{
    return textform::toSevenBit(display);
}

// Short descriptions are upper case, as the suite keeps them, and at most 20 characters.
QString shortText(const QString& display)
{
    // The cut to 20 comes before trimming, so a cut that ends on a space leaves fewer than 20
    // characters; the seven-bit conversion runs last, on the cut text.
    return seven(display.toUpper().left(20).trimmed());
}

void writeCompany(StoreWriter& w)
{
    w.setSetting(u"FA0"_s, u"KORVEX Garten- und Heimwerkermarkt GmbH`2025`01.01.2025`31.12.2025"_s);
    w.addCompany(kFirma, u"KORVEX Garten- und Heimwerkermarkt GmbH"_s);
    w.addBranch(kFirma, u"0"_s, seven(u"Hauptfiliale München"_s));
    w.addBranch(kFirma, u"1"_s, seven(u"Filiale Nord Freising"_s));
    for (const demo::Department& d : demo::departments())
        w.addDepartment({kFirma, d.abtnr, seven(d.name), d.habtnr});

    struct User {
        QString code, passwort, aktiv, name;
        qint64 pnr, abtnr;
        QString dw, bergrp, fax, email;
    };
    // Each user is code, password, active flag, name, personnel number, department, dw, bergrp,
    // fax and e-mail. The personnel number links the addPerson record to its addPersBasis record,
    // and only the first user has bergrp ADMIN.
    const QList<User> users = {
        {u"DEM"_s, u"demo"_s, u"J"_s, u"Jürgen Weiß"_s, 1001, 90, u"1"_s, u"ADMIN"_s, u"089 4711-190"_s, u"j.weiss@korvex-demo.de"_s},
        {u"MÜL"_s, u"kasse"_s, u"J"_s, u"Björn Müller"_s, 1002, 10, u"0"_s, u"VERKAUF"_s, u"089 4711-110"_s, u"b.mueller@korvex-demo.de"_s},
        {u"ALT"_s, u"alt"_s, u"N"_s, u"Anneliese Großmann"_s, 1003, 91, u"0"_s, u"EINKAUF"_s, u"089 4711-191"_s, u"a.grossmann@korvex-demo.de"_s},
        {u"KLE"_s, u"klein"_s, u"j"_s, u"Käthe Klein"_s, 1004, 30, u"0"_s, u"VERKAUF"_s, u""_s, u"k.klein@korvex-demo.de"_s},
    };
    for (const User& u : users) {
        w.addPerson({kFirma, seven(u.code), QString(), u.aktiv, seven(u.name), u.pnr, u.abtnr, u.dw, u.bergrp}, u.passwort);
        w.addPersBasis({kFirma, u.pnr, u.fax, seven(u.email)});
    }

    w.addConnection({1, seven(u"Zentrale München (lokal)"_s), kFirma, u"0"_s, u"127.0.0.1"_s, u"1973"_s, u"KORVEX"_s, 0});
    w.addConnection({2, u"Filiale Nord Freising"_s, kFirma, u"1"_s, u"127.0.0.2"_s, u"1973"_s, u"KORVEX"_s, 0});
    w.addConnection({3, u"Schulungssystem"_s, kFirma, u"0"_s, u"localhost"_s, u"1974"_s, u"KORVEXTEST"_s, 0});
    w.addConnection({4, u"Kasse 1 Hauptfiliale"_s, kFirma, u"0"_s, u"127.0.0.3"_s, u"1973"_s, u"KASSE"_s, 1});
}

void writeCodeLists(StoreWriter& w)
{
    for (const demo::MainGroup& g : demo::mainGroups()) {
        w.addMainGroup(kFirma, g.hgrp, seven(g.name));
        for (const demo::SubGroup& s : g.subGroups)
            w.addSubGroup(kFirma, g.hgrp, s.ugrp, seven(s.name));
    }
    // Groups 01 to 06 are written with true and 09 with false. writeCustomers uses 01 for private
    // customers, 02 to 06 for business ones and 09 for about 3 of every 100.
    const QList<std::pair<QString, QString>> customerGroups = {{u"01"_s, u"Privatkunden"_s},
        {u"02"_s, u"Gewerbekunden"_s}, {u"03"_s, u"Handwerksbetriebe"_s}, {u"04"_s, u"Garten- und Landschaftsbau"_s},
        {u"05"_s, u"Öffentliche Hand"_s}, {u"06"_s, u"Wiederverkäufer"_s}};
    for (const auto& [code, text] : customerGroups)
        w.addCustomerGroup(kFirma, code, seven(text), true);
    w.addCustomerGroup(kFirma, u"09"_s, seven(u"Gesperrte Kunden"_s), false);

    // writeSuppliers stores one of these L kinds on each supplier and chooses the supplier's place
    // list by it.
    w.addAccountKind(kFirma, u"K"_s, u"1"_s, seven(u"Kunden Inland"_s));
    w.addAccountKind(kFirma, u"K"_s, u"2"_s, seven(u"Kunden EU"_s));
    w.addAccountKind(kFirma, u"K"_s, u"3"_s, seven(u"Kunden Drittländer"_s));
    w.addAccountKind(kFirma, u"L"_s, u"1"_s, seven(u"Warenlieferanten Inland"_s));
    w.addAccountKind(kFirma, u"L"_s, u"2"_s, seven(u"Warenlieferanten EU"_s));
    w.addAccountKind(kFirma, u"L"_s, u"3"_s, seven(u"Warenlieferanten Drittländer"_s));
    w.addAccountKind(kFirma, u"L"_s, u"4"_s, seven(u"Dienstleister und Kosten"_s));
}

QString streetLine(Random& rnd)
{
    return seven(rnd.pick(demo::streets()) + u' ' + QString::number(1 + rnd.below(120)));
}

struct SupplierFacts {
    // Indexed by position in mainGroups(), not by hgrp. Suppliers of kind 4 are left out, so
    // articles never get them.
    QList<QList<qint64>> byGroup; // per main group (index as in the catalog): suppliers of goods
    QList<qint64> eu;
};

SupplierFacts writeSuppliers(StoreWriter& w, Random& rnd, int count)
{
    const auto& groups = demo::mainGroups();
    SupplierFacts facts;
    facts.byGroup.resize(groups.size());
    const QStringList legal = {u"GmbH"_s, u"GmbH & Co. KG"_s, u"KG"_s, u"AG"_s, u"e.K."_s};
    for (int i = 0; i < count; ++i) {
        // Suppliers go round the main groups in turn: with 13 suppliers, group index 0 gets
        // suppliers 0 and 12, and every other group gets one.
        const qsizetype group = i % groups.size();
        const QString surname = rnd.pick(demo::surnames());
        const QString trade = groups.at(group).supplierTrade;
        const int roll = int(rnd.below(100));
        // A roll of 0 to 69 gives kind 1, 70 to 84 kind 2, 85 to 89 kind 3 and 90 to 99 kind 4,
        // that is 70, 15, 5 and 10 of 100.
        const QString kind = roll < 70 ? u"1"_s : roll < 85 ? u"2"_s : roll < 90 ? u"3"_s : u"4"_s;
        const auto& places = kind == u"2"_s ? demo::euPlaces() : kind == u"3"_s ? demo::foreignPlaces() : demo::domesticPlaces();
        const demo::Place& place = rnd.pick(places);
        const QString prefix = rnd.percent(15) ? u"Gebr. "_s : QString();
        const QString name = (prefix + surname + u' ' + trade + u' ' + rnd.pick(legal)).left(60);
        const qint64 nr = kFirstSupplier + i;
        w.addPartner({kFirma, u"L"_s, nr, shortText(surname + u' ' + trade), seven(name), place.plz,
            seven(place.ort), streetLine(rnd), kind});
        if (kind != u"4"_s)
            facts.byGroup[group].append(nr);
        if (kind == u"2"_s)
            facts.eu.append(nr);
    }
    return facts;
}

struct CustomerFacts {
    QList<qint64> inMunich;
    QList<qint64> business;
};

CustomerFacts writeCustomers(StoreWriter& w, Random& rnd, int count)
{
    CustomerFacts facts;
    const QStringList businessGroups = {u"02"_s, u"03"_s, u"04"_s, u"05"_s, u"06"_s};
    for (int i = 0; i < count; ++i) {
        const QString surname = rnd.pick(demo::surnames());
        const bool business = rnd.percent(40);
        QString name;
        QString kbez;
        QString group;
        if (business) {
            const QString trade = rnd.pick(demo::customerTrades());
            name = trade + u' ' + surname + (rnd.percent(50) ? u" GmbH"_s : QString());
            kbez = surname + u' ' + trade;
            group = rnd.pick(businessGroups);
        } else {
            const QString first = rnd.pick(demo::firstNames());
            name = surname + u", "_s + first;
            kbez = surname + u' ' + first;
            group = u"01"_s;
        }
        // Drawn after the business choice, so a customer in group 09 may still be in the business
        // list.
        if (rnd.percent(3))
            group = u"09"_s;
        // The percent draw comes first and then one pick, so each customer uses the same number of
        // draws here, whichever list wins.
        const demo::Place& place = rnd.percent(95) ? rnd.pick(demo::domesticPlaces()) : rnd.pick(demo::euPlaces());
        const qint64 nr = kFirstCustomer + i;
        w.addPartner({kFirma, u"K"_s, nr, shortText(kbez), seven(name.left(60)), place.plz, seven(place.ort),
            streetLine(rnd), group});
        // Compared in display form, before the seven-bit conversion, against the catalog's
        // spelling.
        if (place.ort == u"München"_s)
            facts.inMunich.append(nr);
        if (business)
            facts.business.append(nr);
    }
    return facts;
}

// Writes the articles and returns, per main group, the first numbers written in it.
QHash<qint64, QList<qint64>> writeArticles(StoreWriter& w, Random& rnd, int count,
    const QList<QList<qint64>>& suppliersByGroup)
{
    const auto& groups = demo::mainGroups();
    const auto& sets = demo::attributeSets();
    QHash<qint64, QList<qint64>> sample;
    for (int i = 0; i < count; ++i) {
        // The group is drawn per article, so groups get uneven counts; g indexes suppliersByGroup,
        // while hgrp keys the returned sample.
        const qsizetype g = rnd.below(groups.size());
        const demo::MainGroup& group = groups.at(g);
        const demo::SubGroup& sub = rnd.pick(group.subGroups);
        const QString text = rnd.pick(sub.products) + u' ' + rnd.pick(sets.at(sub.attributesA)) + u' '
            + rnd.pick(sets.at(sub.attributesB));
        ArticleRecord a;
        a.firma = kFirma;
        a.nr = kFirstArticle + i;
        a.bezeichnung = seven(text.left(60));
        a.hgrp = group.hgrp;
        a.ugrp = sub.ugrp;
        // The draw for the 2 of 100 articles without a supplier is made only when the group has
        // suppliers, so the supplier count also shifts every later draw.
        if (!suppliersByGroup.value(g).isEmpty() && !rnd.percent(2))
            a.lnr = rnd.pick(suppliersByGroup.at(g));
        a.abtnr = group.abtnr;
        const int aktiv = int(rnd.below(100));
        a.aktiv = aktiv < 85 ? u"J"_s : aktiv < 95 ? u"N"_s : u"Z"_s;
        const int listed = int(rnd.below(100));
        a.gelistet = listed < 60 ? u"J"_s : listed < 70 ? u"N"_s : listed < 85 ? u"A"_s : listed < 95 ? u"B"_s : u"C"_s;
        w.addArticle(a);
        // Keeps the first 200 article numbers of each main group, in write order, for the filters.
        QList<qint64>& groupSample = sample[group.hgrp];
        if (groupSample.size() < 200)
            groupSample.append(a.nr);
    }
    return sample;
}

void addFilter(StoreWriter& w, const QString& typ, const QString& nr, const QString& text, const QList<qint64>& entries)
{
    // The filter text is stored upper case and seven-bit, and its entries hang on the id that
    // addFilter returns.
    const qint64 id = w.addFilter(kFirma, typ, nr, seven(text.toUpper()));
    for (const qint64 entry : entries)
        w.addFilterEntry(id, entry);
}

QList<qint64> firstOf(const QList<qint64>& list, qsizetype n)
{
    return list.mid(0, std::min(n, list.size()));
}

// For example, numbers(100008, 3, 7) gives 100008, 100015 and 100022; a count of zero or less
// gives an empty list.
QList<qint64> numbers(qint64 first, qsizetype count, qsizetype step = 1)
{
    QList<qint64> list;
    for (qsizetype i = 0; i < count; ++i)
        list.append(first + i * step);
    return list;
}

void writeFilters(StoreWriter& w, const DemoSize& size, const QHash<qint64, QList<qint64>>& articlesByGroup,
    const CustomerFacts& customers, const SupplierFacts& suppliers)
{
    const qsizetype big = std::min(size.bigFilterEntries, size.articles);
    // Spreads the big filter evenly over all articles. With 1000 articles and 100 entries the
    // stride is 10, giving 100001, 100011, up to 100991. When no entries are asked for, big is 0
    // or less and the filter is empty.
    const qsizetype stride = big > 0 ? std::max<qsizetype>(1, size.articles / big) : 1;
    addFilter(w, u"A"_s, u"1"_s, u"Kassensortiment Hauptfiliale"_s, numbers(kFirstArticle, big, stride));
    // value() gives an empty list for a main group without articles, so that part of the filter
    // just adds nothing.
    addFilter(w, u"A"_s, u"2"_s, u"Gartensaison Frühjahr"_s,
        firstOf(articlesByGroup.value(10), 15) + firstOf(articlesByGroup.value(20), 15) + firstOf(articlesByGroup.value(30), 10));
    // Takes every seventh article from 100008, at most 12 and at most an eighth of the articles.
    // With 40 articles this gives 5 entries, 100008 to 100036, all within 100001 to 100040.
    addFilter(w, u"A"_s, u"3"_s, u"Aktionsartikel KW 12"_s, numbers(kFirstArticle + 7, std::min<qsizetype>(12, size.articles / 8), 7));
    addFilter(w, u"A"_s, u"4"_s, u"Grillsaison"_s, firstOf(articlesByGroup.value(110), 25));
    addFilter(w, u"A"_s, u"5"_s, u"Neuer Filter (leer)"_s, {});

    addFilter(w, u"K"_s, u"1"_s, u"Stammkunden München"_s, firstOf(customers.inMunich, 30));
    addFilter(w, u"K"_s, u"2"_s, u"Gewerbekunden Rabattstufe B"_s, firstOf(customers.business, 25));
    // The first 60 customer numbers, or all of them when there are fewer; a negative size gives
    // none.
    addFilter(w, u"K"_s, u"3"_s, u"Weihnachtspost"_s, numbers(kFirstCustomer, std::min(60, size.customers), 1));
    addFilter(w, u"K"_s, u"4"_s, u"Ohne Zuordnung"_s, {});

    addFilter(w, u"L"_s, u"1"_s, u"Hauptlieferanten"_s, numbers(kFirstSupplier, std::min(15, size.suppliers), 1));
    addFilter(w, u"L"_s, u"2"_s, u"EU-Lieferanten"_s, suppliers.eu);
    addFilter(w, u"L"_s, u"3"_s, u"Gesperrte Lieferanten"_s, {});
}

} // namespace

void writeDemoData(StoreWriter& writer, const DemoSize& size)
{
    // The fixed seed makes the data depend only on size. Negative sizes are written as zero
    // partners or articles here.
    Random rnd(20250101);
    writeCompany(writer);
    writeCodeLists(writer);
    const SupplierFacts suppliers = writeSuppliers(writer, rnd, std::max(0, size.suppliers));
    const CustomerFacts customers = writeCustomers(writer, rnd, std::max(0, size.customers));
    const auto articlesByGroup = writeArticles(writer, rnd, std::max(0, size.articles), suppliers.byGroup);
    writeFilters(writer, size, articlesByGroup, customers, suppliers);
}

} // namespace korvexd
