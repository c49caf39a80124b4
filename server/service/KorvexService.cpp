#include "service/KorvexService.h"

#include "service/Authenticator.h"
#include "service/Backend.h"
#include "service/KorvexSession.h"
#include "service/StoreCall.h"
#include "store/SqlStore.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

KorvexService::KorvexService(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator)
    : m_store(std::move(store))
    , m_authenticator(std::move(authenticator))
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
    return std::make_unique<KorvexSession>(m_store, m_authenticator);
}

std::unique_ptr<Service> openStoreService(const QString& database, const ServiceSettings& settings)
{
    return callStore([&]() -> std::unique_ptr<Service> {
        auto store = std::make_shared<SqlStore>(database, settings.passwordCost);
        SignOnLimits limits;
        limits.freeFailures = settings.signOnFreeFailures;
        auto authenticator = std::make_shared<Authenticator>(store, settings.passwordCost, settings.log,
                                                             SignOnThrottle({}, limits));
        return std::make_unique<KorvexService>(std::move(store), std::move(authenticator));
    });
}

} // namespace korvexd
