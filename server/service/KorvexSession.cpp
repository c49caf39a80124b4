/*
 * Routes a client's requests by class name to the objects and queries served, deciding for each
 * one whether a sign-on is needed first. Each session owns one SessionContext holding the shared
 * store and who is signed on. Objects and result sets handed out keep a share of that context, so
 * they see sign-on changes made later through signOn. A class name outside the known list is
 * refused with UnknownClass before any sign-on check.
 */
#include "service/KorvexSession.h"

#include "service/Authenticator.h"
#include "service/FilterObject.h"
#include "service/QueryCatalog.h"
#include "service/SessionContext.h"
#include "service/StoredObjects.h"
#include "service/WindowsObject.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// The class names any request may name. A name outside this list is UnknownClass in every entry
// point, even where the later dispatch would not serve it anyway.
const QStringList kClasses = {u"KX.Windows"_s, u"KX.ParPersEdv"_s, u"KX.ParPersAbt"_s, u"KX.PersBasis"_s,
    u"KX.KassaSW"_s, u"KX.ParKundenGruppen"_s, u"KX.KontoSammelKontoKreis"_s, u"Filter.Auswahl"_s};

void requireKnownClass(const QString& className)
{
    if (!kClasses.contains(className))
        throw ServiceError(UnknownClass, u"<CLASS DOES NOT EXIST> Klasse %1 unbekannt"_s.arg(className.left(80)));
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
    const auto& store = m_context->store;
    // Connection entries are read before sign-on, so this branch comes ahead of requireSignedOn.
    if (className == u"KX.KassaSW"_s)
        return openConnectionEntry(m_context, id);
    m_context->requireSignedOn();
    if (className == u"KX.ParPersEdv"_s)
        return openPerson(store, id);
    if (className == u"KX.ParPersAbt"_s)
        return openDepartment(store, id);
    if (className == u"KX.PersBasis"_s)
        return openPersBasis(store, id);
    // Known classes without stored objects, such as KX.Windows or Filter.Auswahl, reach this error
    // only after the sign-on check has passed.
    throw ServiceError(UnknownObject, u"%1 hat keine gespeicherten Objekte"_s.arg(className));
}

std::unique_ptr<ServiceObject> KorvexSession::newObject(const QString& className)
{
    requireKnownClass(className);
    // KX.Windows objects are made without a sign-on check here; any checks on their methods are
    // left to the object.
    if (className == u"KX.Windows"_s)
        return std::make_unique<WindowsObject>(m_context);
    if (className == u"Filter.Auswahl"_s) {
        m_context->requireSignedOn();
        return std::make_unique<FilterObject>(m_context, m_tills);
    }
    throw ServiceError(UnknownClass, u"Von %1 werden keine neuen Objekte angelegt"_s.arg(className));
}

std::unique_ptr<ServiceResultSet> KorvexSession::createResultSet(const QString& className, const QString& query)
{
    requireKnownClass(className);
    // Only the ConnStrg query of KX.KassaSW runs before sign-on. For example, KX.KassaSW with any
    // other query name still needs one.
    if (className != u"KX.KassaSW"_s || query != u"ConnStrg"_s)
        m_context->requireSignedOn();
    auto resultSet = createQuery(m_context, className, query);
    if (!resultSet)
        throw ServiceError(UnknownQuery, u"<QUERY DOES NOT EXIST> %1 hat keine Abfrage %2"_s.arg(className, query.left(80)));
    return resultSet;
}

QVariantMap KorvexSession::signOn(const QString& company, const QString& user, const QString& password,
                                  const QString& peerAddress)
{
    // Whatever happens, the session is no longer signed on as before: a refused attempt
    // on a signed-on session signs it off.
    m_context->signedOn.reset();
    // When signOn throws, as on a refused password, the reset above stays in force and the
    // exception passes to the caller.
    Authenticator::Outcome outcome = m_authenticator->signOn(company, user, password, peerAddress);
    m_context->signedOn = outcome.user;
    return outcome.identity;
}

QString KorvexSession::userByPassword(const QString& company, const QString& password, const QString& peerAddress)
{
    // Only asks the shared authenticator; the session's sign-on state is neither read nor changed.
    return m_authenticator->userByPassword(company, password, peerAddress);
}

} // namespace korvexd
