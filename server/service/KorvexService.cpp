#include "service/KorvexService.h"

#include "service/Backend.h"
#include "service/KorvexSession.h"
#include "store/SqliteStore.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

KorvexService::KorvexService(std::shared_ptr<Store> store)
    : m_store(std::move(store))
{
}

bool KorvexService::hasNamespace(const QString& name) const
{
    return name == u"KORVEX"_s;
}

std::unique_ptr<ServiceSession> KorvexService::openSession(const QString& nameSpace)
{
    if (!hasNamespace(nameSpace))
        throw ServiceError(UnknownNamespace, u"Namespace %1 unbekannt"_s.arg(nameSpace.left(80)));
    return std::make_unique<KorvexSession>(m_store);
}

std::unique_ptr<Service> openSqliteService(const QString& databasePath)
{
    return std::make_unique<KorvexService>(std::make_shared<SqliteStore>(databasePath));
}

} // namespace korvexd
