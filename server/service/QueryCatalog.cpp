/*
 * Maps a class and query name to a RowsResultSet that reads its rows page by page from the store.
 * findQuery picks a parameter count and a PageRunner. The runner is a lambda that keeps a share of
 * the store, decodes the client's parameters by position each time it runs, and turns one page of
 * store items into rows plus the key the next page starts after. createQuery wraps that in a
 * result set named "class:query"; an unknown pair gives null, which the session answers with
 * UnknownQuery.
 */
#include "service/QueryCatalog.h"

#include "service/Arguments.h"
#include "service/FilterArguments.h"
#include "service/SessionContext.h"
#include "store/Store.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// Customer and supplier searches answer at most this many rows (the client lists 500).
constexpr qsizetype kPartnerSearchLimit = 1000;

using StorePtr = std::shared_ptr<Store>;

QString partnerKind(const QString& art, const QString& what)
{
    // Untrimmed and case-sensitive: only a capital K or L passes, while lower case or surrounding
    // blanks are refused.
    if (art != u"K"_s && art != u"L"_s)
        throw ServiceError(BadArguments, u"%1: Art \"%2\" unbekannt (K oder L)"_s.arg(what, art));
    return art;
}

std::optional<QString> textKey(const QVariant& after)
{
    // A null cursor key means the first page; any other key is passed on as text.
    return after.isNull() ? std::nullopt : std::optional(after.toString());
}

// A page of rows made from a page of store items; a full page may have a successor.
template <typename Item, typename RowOf, typename KeyOf>
RowsPage pageOf(const QList<Item>& items, int limit, RowOf rowOf, KeyOf keyOf)
{
    RowsPage page;
    for (const Item& item : items)
        page.rows.append(rowOf(item));
    if (!items.isEmpty())
        page.lastKey = keyOf(items.last());
    // A page as long as the limit counts as possibly followed by more, so a store holding exactly
    // limit rows costs one further, empty read. An empty page also leaves lastKey null.
    page.more = items.size() >= limit;
    return page;
}

RowsPage codePage(const QList<CodeText>& list, int limit)
{
    return pageOf(list, limit, [](const CodeText& c) { return QVariantList{c.code, c.text}; },
        [](const CodeText& c) { return QVariant(c.code); });
}

// Filter.Auswahl ArtBezeich / KundBezeich / LiefBezeich (company):
// company, filter number, description (7-bit).
PageRunner filterList(const StorePtr& store, const QString& typ, const QString& name)
{
    return [store, typ, name](const QVariantList& p, const QVariant& after, int limit) {
        // The company is trimmed before use and echoed as the first column of each row.
        const QString firma = args::text(p, 0, name).trimmed();
        return pageOf(store->filters(firma, typ, textKey(after), limit), limit,
            [&](const FilterHeader& f) { return QVariantList{firma, f.nr, f.bezeichnung}; },
            [](const FilterHeader& f) { return QVariant(f.nr); });
    };
}

// Filter.Auswahl Verlauf (company, filter, type, number "" = all): time, user code, user
// name, action, number, description, copied from; newest first.
PageRunner filterHistory(const StorePtr& store)
{
    return [store](const QVariantList& p, const QVariant& after, int limit) {
        const QString name = u"Verlauf"_s;
        const FilterRef filter = filterargs::filter(p, name);
        std::optional<qint64> nr;
        // A number that is blank after trimming means all numbers; otherwise the fourth parameter
        // must read as an integer.
        if (!args::text(p, 3, name).trimmed().isEmpty())
            nr = args::integer(p, 3, u"%1: Nummer"_s.arg(name));
        // The key here is the last row's id, passed to the store as beforeId.
        const std::optional<qint64> beforeId = after.isNull() ? std::nullopt : std::optional(after.toLongLong());
        return pageOf(store->filterHistory(filter, nr, beforeId, limit), limit,
            [](const FilterHistoryRow& h) {
                return QVariantList{h.zeit, textform::toDisplay(h.code), textform::toDisplay(h.name), h.aktion,
                    h.nr ? QString::number(*h.nr) : QString(), textform::toDisplay(h.bezeichnung), h.quelle};
            },
            [](const FilterHistoryRow& h) { return QVariant(h.id); });
    };
}

// KX.KassaSW ConnStrg (type, name prefix): id, name, address, port, namespace.
PageRunner connectionList(const StorePtr& store)
{
    return [store](const QVariantList& p, const QVariant& after, int limit) {
        const QString name = u"ConnStrg"_s;
        const qint64 typ = args::integer(p, 0, name);
        const QString prefix = args::text(p, 1, name);
        const std::optional<qint64> afterId = after.isNull() ? std::nullopt : std::optional(after.toLongLong());
        return pageOf(store->connections(typ, prefix, afterId, limit), limit,
            [](const ConnectionEntry& e) { return QVariantList{e.id, e.name, e.ip, e.port, e.nameSpace}; },
            [](const ConnectionEntry& e) { return QVariant(e.id); });
    };
}

// KX.ParKundenGruppen Gruppen (company, code "" = all, aktiv "J"/"N"/"" = all): code, text (7-bit).
PageRunner customerGroups(const StorePtr& store)
{
    return [store](const QVariantList& p, const QVariant& after, int limit) {
        const QString name = u"Gruppen"_s;
        return codePage(store->customerGroups(args::text(p, 0, name).trimmed(), args::text(p, 1, name).trimmed(),
                            args::text(p, 2, name).trimmed(), textKey(after), limit),
            limit);
    };
}

// KX.KontoSammelKontoKreis SaKontoBez (company, "K"/"L", code "" = all, reserved): code, text (7-bit).
PageRunner accountKinds(const StorePtr& store)
{
    return [store](const QVariantList& p, const QVariant& after, int limit) {
        const QString name = u"SaKontoBez"_s;
        const QString firma = args::text(p, 0, name).trimmed();
        const QString art = partnerKind(args::text(p, 1, name), name);
        const QString code = args::text(p, 2, name).trimmed();
        // The fourth parameter is read only for its check; its value is ignored.
        args::text(p, 3, name);
        return codePage(store->accountKinds(firma, art, code, textKey(after), limit), limit);
    };
}

// KX.Windows KkrSuche (company, "K"/"L", search text, group or account kind):
// number, short description (display form), name (7-bit), postcode, street (7-bit).
PageRunner partnerSearch(const StorePtr& store)
{
    return [store](const QVariantList& p, const QVariant& after, int limit) {
        const QString name = u"KkrSuche"_s;
        const QString firma = args::text(p, 0, name).trimmed();
        const QString art = partnerKind(args::text(p, 1, name), name);
        // The search text is trimmed and brought into the store's search-key form before use.
        const QString key = textform::searchKey(args::text(p, 2, name).trimmed());
        const QString group = args::text(p, 3, name).trimmed();
        std::optional<PartnerKey> afterKey;
        if (!after.isNull()) {
            const QVariantList k = after.toList();
            // A partner hit's key is a pair, search key and number, sent out as a two-element list
            // and read back here. A missing element becomes empty text or 0.
            afterKey = PartnerKey{k.value(0).toString(), k.value(1).toLongLong()};
        }
        return pageOf(store->searchPartners(firma, art, key, group, afterKey, limit), limit,
            [](const PartnerHit& h) {
                const PartnerRecord& r = h.partner;
                return QVariantList{QString::number(r.nr), textform::toDisplay(r.kbez), r.name, r.plz, r.strasse};
            },
            [](const PartnerHit& h) { return QVariant(QVariantList{h.key.searchKey, h.key.nr}); });
    };
}

struct QueryDef {
    qsizetype paramCount;
    PageRunner run;
    // By default there is no cap beyond what the store holds; only KkrSuche sets one.
    qsizetype maxRows = RowsResultSet::kNoRowLimit;
};

std::optional<QueryDef> findQuery(const StorePtr& store, const QString& className, const QString& queryName)
{
    // Both names compare exactly, case included.
    const auto is = [&](const char16_t* c, const char16_t* q) {
        return className == QStringView(c) && queryName == QStringView(q);
    };
    if (is(u"Filter.Auswahl", u"ArtBezeich"))
        return QueryDef{1, filterList(store, u"A"_s, queryName)};
    if (is(u"Filter.Auswahl", u"KundBezeich"))
        return QueryDef{1, filterList(store, u"K"_s, queryName)};
    if (is(u"Filter.Auswahl", u"LiefBezeich"))
        return QueryDef{1, filterList(store, u"L"_s, queryName)};
    if (is(u"Filter.Auswahl", u"Verlauf"))
        return QueryDef{4, filterHistory(store)};
    if (is(u"KX.KassaSW", u"ConnStrg"))
        return QueryDef{2, connectionList(store)};
    if (is(u"KX.ParKundenGruppen", u"Gruppen"))
        return QueryDef{3, customerGroups(store)};
    if (is(u"KX.KontoSammelKontoKreis", u"SaKontoBez"))
        return QueryDef{4, accountKinds(store)};
    // Partner search stops after kPartnerSearchLimit rows in all, however many pages the store
    // could give.
    if (is(u"KX.Windows", u"KkrSuche"))
        return QueryDef{4, partnerSearch(store), kPartnerSearchLimit};
    return std::nullopt;
}

} // namespace

std::unique_ptr<ServiceResultSet> createQuery(const std::shared_ptr<SessionContext>& session,
    const QString& className, const QString& queryName)
{
    auto def = findQuery(session->store, className, queryName);
    if (!def)
        return nullptr;
    // The name "class:query" heads the result set's error texts, and the parameter count is
    // checked on each execute.
    return std::make_unique<RowsResultSet>(className + u':' + queryName, def->paramCount, std::move(def->run),
        def->maxRows);
}

} // namespace korvexd
