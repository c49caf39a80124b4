#include "service/KorvexSession.h"

#include "service/FilterObject.h"
#include "service/QueryCatalog.h"
#include "service/SessionContext.h"
#include "service/StoredObjects.h"
#include "service/WindowsObject.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

const QStringList kClasses = {u"KX.Windows"_s, u"KX.ParPersEdv"_s, u"KX.ParPersAbt"_s, u"KX.PersBasis"_s,
    u"KX.KassaSW"_s, u"KX.ParKundenGruppen"_s, u"KX.KontoSammelKontoKreis"_s, u"Filter.Auswahl"_s};

void requireKnownClass(const QString& className)
{
    if (!kClasses.contains(className))
        throw ServiceError(UnknownClass, u"<CLASS DOES NOT EXIST> Klasse %1 unbekannt"_s.arg(className.left(80)));
}

} // namespace

KorvexSession::KorvexSession(std::shared_ptr<Store> store)
    : m_context(std::make_shared<SessionContext>())
{
    m_context->store = std::move(store);
}

KorvexSession::~KorvexSession() = default;

std::unique_ptr<ServiceObject> KorvexSession::openObject(const QString& className, const QString& id)
{
    requireKnownClass(className);
    const auto& store = m_context->store;
    if (className == u"KX.ParPersEdv"_s)
        return openPerson(store, id);
    if (className == u"KX.ParPersAbt"_s)
        return openDepartment(store, id);
    if (className == u"KX.PersBasis"_s)
        return openPersBasis(store, id);
    if (className == u"KX.KassaSW"_s)
        return openConnectionEntry(store, id);
    throw ServiceError(UnknownObject, u"%1 hat keine gespeicherten Objekte"_s.arg(className));
}

std::unique_ptr<ServiceObject> KorvexSession::newObject(const QString& className)
{
    requireKnownClass(className);
    if (className == u"KX.Windows"_s)
        return std::make_unique<WindowsObject>(m_context);
    if (className == u"Filter.Auswahl"_s)
        return std::make_unique<FilterObject>(m_context->store);
    throw ServiceError(UnknownClass, u"Von %1 werden keine neuen Objekte angelegt"_s.arg(className));
}

std::unique_ptr<ServiceResultSet> KorvexSession::createResultSet(const QString& className, const QString& query)
{
    requireKnownClass(className);
    auto resultSet = createQuery(m_context, className, query);
    if (!resultSet)
        throw ServiceError(UnknownQuery, u"<QUERY DOES NOT EXIST> %1 hat keine Abfrage %2"_s.arg(className, query.left(80)));
    return resultSet;
}

} // namespace korvexd
