#include "service/KorvexSession.h"

#include "service/Authenticator.h"
#include "service/FilterObject.h"
#include "service/Gate.h"
#include "service/QueryCatalog.h"
#include "service/SessionContext.h"
#include "service/StoredObjects.h"
#include "service/WindowsObject.h"

#include <QStringList>

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

const QStringList kClasses = {u"KX.Windows"_s, u"KX.ParPersEdv"_s, u"KX.ParPersAbt"_s, u"KX.PersBasis"_s,
    u"KX.KassaSW"_s, u"KX.ParKundenGruppen"_s, u"KX.KontoSammelKontoKreis"_s, u"Filter.Auswahl"_s};

// The calls that need no more than memory and one indexed read of the store: the grid's
// entry reads (from the entries read ahead, else one read of the next few by the
// filter's key) and the description of a typed number. Everything else may search,
// write or wait on the database's locks.
const QStringList kQuickFilterCalls = {u"ArtPosLesen"_s, u"KundPosLesen"_s, u"LiefPosLesen"_s, u"GetBezeich"_s};

// A class whose stored objects are opened by id, with what opening one demands: who may,
// and whether the id names the company ("<company>||<key>").
struct StoredClass {
    QStringView name;
    Access access;
    bool idNamesCompany;
    std::unique_ptr<DeclaredObject> (*open)(const SessionPtr& session, const QString& id);
};

const std::array<StoredClass, 4> kStoredClasses{{
    // The sign-in's server list: readable before anyone signed on.
    {u"KX.KassaSW", Access::Anyone, false, openConnectionEntry},
    {u"KX.ParPersEdv", Access::SignedOn, true, openPerson},
    {u"KX.ParPersAbt", Access::SignedOn, true, openDepartment},
    {u"KX.PersBasis", Access::SignedOn, true, openPersBasis},
}};

// A class of which "new" makes an object, and who may.
struct NewClass {
    QStringView name;
    Access access;
    std::unique_ptr<DeclaredObject> (*make)(const SessionPtr& session, const std::shared_ptr<const TillPublisher>& tills);
};

const std::array<NewClass, 2> kNewClasses{{
    {u"KX.Windows", Access::Anyone,
        [](const SessionPtr& s, const std::shared_ptr<const TillPublisher>&) -> std::unique_ptr<DeclaredObject> {
            return std::make_unique<WindowsObject>(s);
        }},
    {u"Filter.Auswahl", Access::SignedOn,
        [](const SessionPtr& s, const std::shared_ptr<const TillPublisher>& tills) -> std::unique_ptr<DeclaredObject> {
            return std::make_unique<FilterObject>(s, tills);
        }},
}};

void requireKnownClass(const QString& className)
{
    if (!kClasses.contains(className))
        throw ServiceError(UnknownClass, u"<CLASS DOES NOT EXIST> Klasse %1 unbekannt"_s.arg(className.left(80)));
}

template <typename Entry, std::size_t N>
const Entry* find(const std::array<Entry, N>& table, const QString& className)
{
    for (const Entry& entry : table) {
        if (entry.name == className)
            return &entry;
    }
    return nullptr;
}

} // namespace

KorvexSession::KorvexSession(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator,
                             std::shared_ptr<const TillPublisher> tills)
    : m_context(std::make_shared<SessionContext>())
    , m_authenticator(std::move(authenticator))
    , m_tills(std::move(tills))
{
    m_context->store = std::move(store);
}

KorvexSession::~KorvexSession() = default;

std::unique_ptr<ServiceObject> KorvexSession::openObject(const QString& className, const QString& id)
{
    requireKnownClass(className);
    const StoredClass* stored = find(kStoredClasses, className);
    if (!stored) {
        // Outside the sign-in: an anonymous session learns nothing about it.
        m_context->admit(Demand{Access::SignedOn, {}}, className + u" öffnen"_s);
        throw ServiceError(UnknownObject, u"%1 hat keine gespeicherten Objekte"_s.arg(className));
    }
    Demand demand{stored->access, {}};
    if (const QString company = companyOfId(id); stored->idNamesCompany && !company.isEmpty())
        demand.companies.append(company);
    m_context->admit(demand, className + u" öffnen"_s);
    return std::make_unique<GatedObject>(m_context, className, stored->open(m_context, id));
}

std::unique_ptr<ServiceObject> KorvexSession::newObject(const QString& className)
{
    requireKnownClass(className);
    const NewClass* made = find(kNewClasses, className);
    if (!made)
        throw ServiceError(UnknownClass, u"Von %1 werden keine neuen Objekte angelegt"_s.arg(className));
    m_context->admit(Demand{made->access, {}}, className + u" anlegen"_s);
    return std::make_unique<GatedObject>(m_context, className, made->make(m_context, m_tills));
}

std::unique_ptr<ServiceResultSet> KorvexSession::createResultSet(const QString& className, const QString& query)
{
    requireKnownClass(className);
    std::optional<ServedQuery> served = createQuery(m_context->store, className, query);
    const QString name = className + u':' + query.left(80);
    m_context->admit(Demand{served ? served->access : Access::SignedOn, {}}, name);
    if (!served)
        throw ServiceError(UnknownQuery, u"<QUERY DOES NOT EXIST> %1 hat keine Abfrage %2"_s.arg(className, query.left(80)));
    return std::make_unique<GatedResultSet>(m_context, name, served->access, served->company, std::move(served->rows));
}

QVariantMap KorvexSession::signOn(const QString& company, const QString& user, const QString& password,
                                  const QString& peerAddress)
{
    // Whatever happens, the session is no longer signed on as before: a refused attempt
    // on a signed-on session signs it off, and what was opened or started under the
    // identity before goes with it.
    ++m_context->signOns;
    m_context->signedOn.reset();
    m_context->articleSearch = ArticleSearch();
    Authenticator::Outcome outcome = m_authenticator->signOn(company, user, password, peerAddress);
    m_context->signedOn = outcome.user;
    return outcome.identity;
}

bool KorvexSession::isQuickCall(const QString& className, const QString& method) const
{
    return className == u"Filter.Auswahl"_s && kQuickFilterCalls.contains(method);
}

QString KorvexSession::userByPassword(const QString& company, const QString& password, const QString& peerAddress)
{
    return m_authenticator->userByPassword(company, password, peerAddress);
}

} // namespace korvexd
