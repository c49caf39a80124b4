/*
 * Holds the fixed word lists of the demo company as function-local statics, each built on its
 * first call and then returned by reference for the rest of the run. The generator combines them:
 * a main group names the department that owns its articles and its sub-groups, and each sub-group
 * names two attribute sets by Attributes enumerator. The name, street and place lists feed the
 * suppliers and customers. The lists keep display spelling with umlauts and ß, and the generator
 * converts every text it stores to the seven-bit form.
 */
#include "service/DemoCatalog.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::demo {
namespace {

// The enumerators are positions in attributeSets(), in the same order as its ten lists: Size is 0
// and the first list, Material is 8 and the ninth. A sub-group's attributesA and attributesB are
// written with these names, so they index the right list; inserting or reordering a list needs the
// same change here.
enum Attributes { Size, Colour, Volume, Pack, Dimensions, Power, Weight, Pot, Material, Length };

} // namespace

const QList<QStringList>& attributeSets()
{
    // Built once, on the first call, and C++ runs that first initialisation only once even when
    // two threads call at the same time. No list is empty, which the generator's random pick
    // needs, because it takes an index modulo the list's size.
    static const QList<QStringList> sets = {
        {u"klein"_s, u"mittel"_s, u"groß"_s, u"XL"_s, u"Profi"_s, u"Comfort"_s, u"Classic"_s},
        {u"grün"_s, u"weiß"_s, u"schwarz"_s, u"rot"_s, u"blau"_s, u"anthrazit"_s, u"braun"_s, u"grau"_s},
        {u"1 l"_s, u"2,5 l"_s, u"5 l"_s, u"10 l"_s, u"20 l"_s, u"40 l"_s, u"70 l"_s},
        {u"5 Stück"_s, u"10 Stück"_s, u"25 Stück"_s, u"50 Stück"_s, u"100 Stück"_s, u"200 Stück"_s},
        {u"3,5 x 30 mm"_s, u"4 x 40 mm"_s, u"5 x 60 mm"_s, u"6 x 80 mm"_s, u"8 x 100 mm"_s, u"10 x 120 mm"_s},
        {u"18 V"_s, u"230 V"_s, u"500 W"_s, u"750 W"_s, u"1200 W"_s, u"1800 W"_s},
        {u"1 kg"_s, u"2,5 kg"_s, u"5 kg"_s, u"10 kg"_s, u"15 kg"_s, u"25 kg"_s},
        {u"Topf 12 cm"_s, u"Topf 17 cm"_s, u"Topf 23 cm"_s, u"Container 3 l"_s, u"Container 7,5 l"_s},
        {u"Edelstahl"_s, u"Kunststoff"_s, u"Holz"_s, u"verzinkt"_s, u"Messing"_s, u"Gusseisen"_s, u"Keramik"_s},
        {u"1 m"_s, u"2 m"_s, u"3 m"_s, u"5 m"_s, u"10 m"_s, u"15 m"_s, u"25 m"_s},
    };
    return sets;
}

const QList<MainGroup>& mainGroups()
{
    // Each entry is hgrp, name, the department abtnr that owns its articles, the supplier trade
    // and the sub-groups; every abtnr used here is one of departments(). Sub-group numbers are the
    // main group number times 100 plus a running index: group 10 has 1001 to 1003, and group 100
    // has 10001 and 10002. The generator's filters look groups up by hgrp 10, 20, 30 and 110, so
    // renumbering those leaves the filters with fewer or no entries.
    static const QList<MainGroup> groups = {
        {10, u"Gartengeräte"_s, 10, u"Gartengeräte"_s,
            {{1001, u"Handgeräte"_s, {u"Spaten"_s, u"Schaufel"_s, u"Rechen"_s, u"Gartenschere"_s, u"Heckenschere"_s, u"Unkrautstecher"_s}, Material, Size},
                {1002, u"Bewässerung"_s, {u"Gießkanne"_s, u"Gartenschlauch"_s, u"Rasensprenger"_s, u"Schlauchwagen"_s, u"Regentonne"_s}, Colour, Volume},
                {1003, u"Rasenpflege"_s, {u"Rasenmäher"_s, u"Rasentrimmer"_s, u"Vertikutierer"_s, u"Laubbläser"_s, u"Rasenkantenschere"_s}, Power, Size}}},
        {20, u"Erden & Dünger"_s, 10, u"Erden & Substrate"_s,
            {{2001, u"Blumenerde"_s, {u"Blumenerde"_s, u"Kübelpflanzenerde"_s, u"Anzuchterde"_s, u"Rhododendronerde"_s}, Volume, Size},
                {2002, u"Dünger"_s, {u"Rasendünger"_s, u"Blaukorn-Dünger"_s, u"Tomatendünger"_s, u"Hornspäne"_s, u"Rosendünger"_s}, Weight, Size}}},
        {30, u"Pflanzen"_s, 10, u"Baumschule"_s,
            {{3001, u"Zierpflanzen"_s, {u"Rosenstock"_s, u"Geranie"_s, u"Hortensie"_s, u"Lavendel"_s, u"Buchsbaum"_s, u"Kräutertopf"_s}, Pot, Colour},
                {3002, u"Obstgehölze"_s, {u"Apfelbaum"_s, u"Kirschbaum"_s, u"Johannisbeere"_s, u"Stachelbeere"_s, u"Himbeere"_s}, Pot, Size}}},
        {40, u"Werkzeug"_s, 30, u"Werkzeuge"_s,
            {{4001, u"Handwerkzeug"_s, {u"Hammer"_s, u"Schraubendreher"_s, u"Zange"_s, u"Wasserwaage"_s, u"Säge"_s, u"Meißel"_s}, Size, Material},
                {4002, u"Elektrowerkzeug"_s, {u"Bohrmaschine"_s, u"Akkuschrauber"_s, u"Stichsäge"_s, u"Winkelschleifer"_s, u"Schwingschleifer"_s}, Power, Size}}},
        {50, u"Befestigung"_s, 30, u"Befestigungstechnik"_s,
            {{5001, u"Schrauben"_s, {u"Holzschraube"_s, u"Spanplattenschraube"_s, u"Maschinenschraube"_s, u"Schlüsselschraube"_s}, Dimensions, Pack},
                {5002, u"Dübel & Nägel"_s, {u"Dübel"_s, u"Nägel"_s, u"Stahlnägel"_s, u"Hakenschraube"_s, u"Kabelschelle"_s}, Dimensions, Pack}}},
        {60, u"Farben & Lacke"_s, 40, u"Farbenwerk"_s,
            {{6001, u"Wandfarben"_s, {u"Wandfarbe"_s, u"Fassadenfarbe"_s, u"Latexfarbe"_s, u"Grundierung"_s}, Colour, Volume},
                {6002, u"Lacke & Lasuren"_s, {u"Holzlasur"_s, u"Buntlack"_s, u"Klarlack"_s, u"Heizkörperlack"_s}, Colour, Volume},
                {6003, u"Malerzubehör"_s, {u"Pinsel"_s, u"Farbroller"_s, u"Abdeckfolie"_s, u"Malerkrepp"_s, u"Spachtel"_s}, Size, Pack}}},
        {70, u"Elektro & Licht"_s, 70, u"Elektrogroßhandel"_s,
            {{7001, u"Leuchtmittel"_s, {u"LED-Glühbirne"_s, u"Leuchtstoffröhre"_s, u"Halogenstrahler"_s}, Power, Pack},
                {7002, u"Installation"_s, {u"Verlängerungskabel"_s, u"Steckdosenleiste"_s, u"Schalter"_s, u"Bewegungsmelder"_s, u"Zeitschaltuhr"_s}, Length, Colour}}},
        {80, u"Sanitär"_s, 70, u"Sanitärtechnik"_s,
            {{8001, u"Armaturen"_s, {u"Spültischarmatur"_s, u"Duschkopf"_s, u"Brausegarnitur"_s, u"Waschtischarmatur"_s}, Material, Size},
                {8002, u"Sanitärzubehör"_s, {u"Siphon"_s, u"Dichtungsring"_s, u"Abflussreiniger"_s, u"WC-Sitz"_s}, Size, Colour}}},
        {90, u"Haushalt"_s, 50, u"Haushaltswaren"_s,
            {{9001, u"Küche"_s, {u"Küchenmesser"_s, u"Schneidebrett"_s, u"Topfset"_s, u"Pfanne"_s, u"Rührschüssel"_s}, Material, Size},
                {9002, u"Reinigung"_s, {u"Mülleimer"_s, u"Besen"_s, u"Schrubber"_s, u"Wäscheständer"_s, u"Eimer"_s}, Colour, Size}}},
        {100, u"Tierbedarf"_s, 60, u"Tiernahrung"_s,
            {{10001, u"Hund & Katze"_s, {u"Hundefutter"_s, u"Katzenstreu"_s, u"Hundeleine"_s, u"Kratzbaum"_s, u"Futternapf"_s}, Weight, Size},
                {10002, u"Vögel & Gartentiere"_s, {u"Vogelfutter"_s, u"Vogelhäuschen"_s, u"Nistkasten"_s, u"Igelhaus"_s, u"Meisenknödel"_s}, Size, Weight}}},
        {110, u"Grill & Freizeit"_s, 10, u"Grillgeräte"_s,
            {{11001, u"Grills"_s, {u"Holzkohlegrill"_s, u"Gasgrill"_s, u"Elektrogrill"_s, u"Kugelgrill"_s}, Colour, Size},
                {11002, u"Grillzubehör"_s, {u"Grillkohle"_s, u"Grillzange"_s, u"Grillrost"_s, u"Anzündwürfel"_s, u"Grillhandschuh"_s}, Material, Weight}}},
        {120, u"Holz & Baustoffe"_s, 20, u"Holzhandel"_s,
            {{12001, u"Holz"_s, {u"Rahmenholz"_s, u"Dachlatte"_s, u"Leimholzplatte"_s, u"Terrassendiele"_s, u"Sperrholzplatte"_s}, Length, Material},
                {12002, u"Baustoffe"_s, {u"Zement"_s, u"Fliesenkleber"_s, u"Mörtel"_s, u"Gipskartonplatte"_s, u"Pflasterstein"_s}, Weight, Size}}},
    };
    return groups;
}

const QList<Department>& departments()
{
    // Each entry is abtnr, name and habtnr, the number of the department above it. Departments 1
    // and 9 name themselves and every other one sits under 1 or 9, so the tree has two levels.
    static const QList<Department> list = {
        {1, u"Verkauf"_s, 1}, {9, u"Zentrale Dienste"_s, 9}, {10, u"Garten & Pflanzen"_s, 1},
        {20, u"Holz & Baustoffe"_s, 1}, {30, u"Werkzeug & Eisenwaren"_s, 1}, {40, u"Farben & Tapeten"_s, 1},
        {50, u"Haushalt & Küche"_s, 1}, {60, u"Zoo & Tierbedarf"_s, 1}, {70, u"Elektro & Sanitär"_s, 1},
        {90, u"Verwaltung"_s, 9}, {91, u"Einkauf"_s, 9}, {92, u"Lager & Logistik"_s, 9},
    };
    return list;
}

const QStringList& surnames()
{
    // Surnames for suppliers and customers, one picked per partner, so repeats are expected at
    // larger sizes. Changing this list's length or order changes which names the same seed yields.
    static const QStringList list = {u"Müller"_s, u"Schröder"_s, u"Köhler"_s, u"Bäuerle"_s, u"Weiß"_s,
        u"Schäfer"_s, u"Jäger"_s, u"Mühlbauer"_s, u"Krüger"_s, u"Günther"_s, u"Schmid"_s, u"Hofmann"_s,
        u"Fischer"_s, u"Wagner"_s, u"Becker"_s, u"Schulz"_s, u"Groß"_s, u"Löffler"_s, u"Brückner"_s,
        u"Hübner"_s, u"Zöllner"_s, u"Büttner"_s, u"Möller"_s, u"Vogel"_s, u"Lehmann"_s, u"Strauß"_s,
        u"Dürr"_s, u"Kühn"_s, u"Ottmüller"_s, u"Huber"_s, u"Maier"_s, u"Rößler"_s, u"Sommer"_s,
        u"Kößler"_s, u"Wörle"_s, u"Pfäffle"_s};
    return list;
}

const QStringList& firstNames()
{
    // Used only for private customers, whose name is formed as surname, comma, first name.
    static const QStringList list = {u"Jürgen"_s, u"Björn"_s, u"Jörg"_s, u"Günter"_s, u"Sören"_s,
        u"Anna"_s, u"Käthe"_s, u"Bärbel"_s, u"Elke"_s, u"Lütfiye"_s, u"Maria"_s, u"Thomas"_s,
        u"Sabine"_s, u"Michael"_s, u"Ursula"_s, u"Andreas"_s, u"Gisela"_s, u"Stefan"_s, u"Renée"_s,
        u"Hans-Jörg"_s, u"Annegret"_s, u"Matthias"_s, u"Brigitte"_s, u"Dörte"_s};
    return list;
}

const QStringList& customerTrades()
{
    // Trades of business customers: the generator builds the name as trade and surname, adding a
    // legal form half of the time.
    static const QStringList list = {u"Gärtnerei"_s, u"Malerbetrieb"_s, u"Bäckerei"_s, u"Schreinerei"_s,
        u"Garten- und Landschaftsbau"_s, u"Hausverwaltung"_s, u"Gaststätte"_s, u"Elektro"_s,
        u"Sanitär"_s, u"Baugeschäft"_s, u"Blumenhaus"_s, u"Tierarztpraxis"_s};
    return list;
}

const QStringList& streets()
{
    // The generator appends a house number from 1 to 120 to a street picked here.
    static const QStringList list = {u"Hauptstraße"_s, u"Bahnhofstraße"_s, u"Gartenweg"_s,
        u"Schillerstraße"_s, u"Goethestraße"_s, u"Mühlenweg"_s, u"Königsallee"_s, u"Lindenstraße"_s,
        u"Brückenstraße"_s, u"Am Mühlbach"_s, u"Kirchplatz"_s, u"Schloßallee"_s, u"Rosenstraße"_s,
        u"Wiesengrund"_s, u"Talstraße"_s, u"Birkenweg"_s, u"Buchenhöhe"_s, u"Marktplatz"_s,
        u"Jägerstraße"_s, u"Äußere Münchener Straße"_s, u"Fürstenrieder Straße"_s, u"Grünwalder Weg"_s};
    return list;
}

const QList<Place>& domesticPlaces()
{
    // Postcode and town inside the country. The generator compares the town with the exact display
    // form of München to collect customers for the Munich filter, so that spelling must match the
    // entries here.
    static const QList<Place> list = {{u"80331"_s, u"München"_s}, {u"80469"_s, u"München"_s},
        {u"81667"_s, u"München"_s}, {u"85354"_s, u"Freising"_s}, {u"85221"_s, u"Dachau"_s},
        {u"82008"_s, u"Unterhaching"_s}, {u"86150"_s, u"Augsburg"_s}, {u"93047"_s, u"Regensburg"_s},
        {u"90402"_s, u"Nürnberg"_s}, {u"97070"_s, u"Würzburg"_s}, {u"50667"_s, u"Köln"_s},
        {u"20095"_s, u"Hamburg"_s}, {u"70173"_s, u"Stuttgart"_s}, {u"01067"_s, u"Dresden"_s},
        {u"48143"_s, u"Münster"_s}, {u"37073"_s, u"Göttingen"_s}, {u"66111"_s, u"Saarbrücken"_s},
        {u"88045"_s, u"Friedrichshafen"_s}, {u"35390"_s, u"Gießen"_s}, {u"23552"_s, u"Lübeck"_s}};
    return list;
}

const QList<Place>& euPlaces()
{
    // Places inside the EU, used for suppliers of account kind 2 and for about 5 of every 100
    // customers.
    static const QList<Place> list = {{u"1010"_s, u"Wien"_s}, {u"6020"_s, u"Innsbruck"_s},
        {u"5020"_s, u"Salzburg"_s}, {u"1012"_s, u"Amsterdam"_s}, {u"39100"_s, u"Bozen"_s}};
    return list;
}

const QList<Place>& foreignPlaces()
{
    // Places outside the EU, used only for suppliers of account kind 3; customers never draw from
    // this list.
    static const QList<Place> list = {{u"8001"_s, u"Zürich"_s}, {u"4051"_s, u"Basel"_s},
        {u"9490"_s, u"Vaduz"_s}};
    return list;
}

} // namespace korvexd::demo
