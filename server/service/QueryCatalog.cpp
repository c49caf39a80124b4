#include "service/QueryCatalog.h"

#include "service/Arguments.h"
#include "service/SessionContext.h"
#include "store/Store.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Customer and supplier searches answer at most this many rows (the client lists 500).
constexpr int kPartnerSearchLimit = 1000;

using StorePtr = std::shared_ptr<Store>;

QString partnerKind(const QString& art, const QString& what)
{
    if (art != u"K"_s && art != u"L"_s)
        throw ServiceError(BadArguments, u"%1: Art \"%2\" unbekannt (K oder L)"_s.arg(what, art));
    return art;
}

Rows codeRows(const QList<CodeText>& list)
{
    Rows rows;
    for (const CodeText& item : list)
        rows.append({item.code, item.text});
    return rows;
}

// Filter.Auswahl ArtBezeich / KundBezeich / LiefBezeich (company):
// company, filter number, description (7-bit).
QueryRunner filterList(const StorePtr& store, const QString& typ, const QString& name)
{
    return [store, typ, name](const QVariantList& p) {
        const QString firma = args::text(p, 0, name).trimmed();
        Rows rows;
        for (const FilterHeader& filter : store->filters(firma, typ))
            rows.append({firma, filter.nr, filter.bezeichnung});
        return rows;
    };
}

// KX.KassaSW ConnStrg (type, name prefix): id, name, address, port, namespace.
QueryRunner connectionList(const StorePtr& store)
{
    return [store](const QVariantList& p) {
        const QString name = u"ConnStrg"_s;
        const qint64 typ = args::integer(p, 0, name);
        const QString prefix = args::text(p, 1, name);
        Rows rows;
        for (const ConnectionEntry& e : store->connections(typ)) {
            if (e.name.startsWith(prefix, Qt::CaseInsensitive))
                rows.append({e.id, e.name, e.ip, e.port, e.nameSpace});
        }
        return rows;
    };
}

// KX.ParKundenGruppen Gruppen (company, code "" = all, aktiv "J"/"N"/"" = all): code, text (7-bit).
QueryRunner customerGroups(const StorePtr& store)
{
    return [store](const QVariantList& p) {
        const QString name = u"Gruppen"_s;
        return codeRows(store->customerGroups(args::text(p, 0, name).trimmed(), args::text(p, 1, name).trimmed(),
            args::text(p, 2, name).trimmed()));
    };
}

// KX.KontoSammelKontoKreis SaKontoBez (company, "K"/"L", code "" = all, reserved): code, text (7-bit).
QueryRunner accountKinds(const StorePtr& store)
{
    return [store](const QVariantList& p) {
        const QString name = u"SaKontoBez"_s;
        const QString firma = args::text(p, 0, name).trimmed();
        const QString art = partnerKind(args::text(p, 1, name), name);
        const QString code = args::text(p, 2, name).trimmed();
        args::text(p, 3, name);
        return codeRows(store->accountKinds(firma, art, code));
    };
}

// KX.Windows KkrSuche (company, "K"/"L", search text, group or account kind):
// number, short description (display form), name (7-bit), postcode, street (7-bit).
QueryRunner partnerSearch(const StorePtr& store)
{
    return [store](const QVariantList& p) {
        const QString name = u"KkrSuche"_s;
        const QString firma = args::text(p, 0, name).trimmed();
        const QString art = partnerKind(args::text(p, 1, name), name);
        const QString key = textform::searchKey(args::text(p, 2, name).trimmed());
        const QString group = args::text(p, 3, name).trimmed();
        Rows rows;
        for (const PartnerRecord& r : store->searchPartners(firma, art, key, group, kPartnerSearchLimit))
            rows.append({QString::number(r.nr), textform::toDisplay(r.kbez), r.name, r.plz, r.strasse});
        return rows;
    };
}

struct QueryDef {
    qsizetype paramCount;
    QueryRunner run;
};

std::optional<QueryDef> findQuery(const StorePtr& store, const QString& className, const QString& queryName)
{
    const auto is = [&](const char16_t* c, const char16_t* q) {
        return className == QStringView(c) && queryName == QStringView(q);
    };
    if (is(u"Filter.Auswahl", u"ArtBezeich"))
        return QueryDef{1, filterList(store, u"A"_s, queryName)};
    if (is(u"Filter.Auswahl", u"KundBezeich"))
        return QueryDef{1, filterList(store, u"K"_s, queryName)};
    if (is(u"Filter.Auswahl", u"LiefBezeich"))
        return QueryDef{1, filterList(store, u"L"_s, queryName)};
    if (is(u"KX.KassaSW", u"ConnStrg"))
        return QueryDef{2, connectionList(store)};
    if (is(u"KX.ParKundenGruppen", u"Gruppen"))
        return QueryDef{3, customerGroups(store)};
    if (is(u"KX.KontoSammelKontoKreis", u"SaKontoBez"))
        return QueryDef{4, accountKinds(store)};
    if (is(u"KX.Windows", u"KkrSuche"))
        return QueryDef{4, partnerSearch(store)};
    return std::nullopt;
}

} // namespace

std::unique_ptr<ServiceResultSet> createQuery(const std::shared_ptr<SessionContext>& session,
    const QString& className, const QString& queryName)
{
    auto def = findQuery(session->store, className, queryName);
    if (!def)
        return nullptr;
    return std::make_unique<RowsResultSet>(className + u':' + queryName, def->paramCount, std::move(def->run));
}

} // namespace korvexd
