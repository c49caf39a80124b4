/*
 * Builds the service that answers the namespace KORVEX. openStoreService creates, inside
 * callStore, one SQL store, one authenticator bound to it with the sign-on limits from the
 * settings, and a till publisher only when a folder is given, then hands all three to a
 * KorvexService. Each openSession gives a new KorvexSession the same shared store, authenticator
 * and publisher, so storage and failure counts are common to all sessions.
 */
#include "service/KorvexService.h"

#include "service/Authenticator.h"
#include "service/Backend.h"
#include "service/KorvexSession.h"
#include "service/StoreCall.h"
#include "service/TillPublisher.h"
#include "store/SqlStore.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

KorvexService::KorvexService(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator,
                             std::shared_ptr<const TillPublisher> tills)
    : m_store(std::move(store))
    , m_authenticator(std::move(authenticator))
    , m_tills(std::move(tills))
{
}

bool KorvexService::hasNamespace(const QString& name) const
{
    // Exact, case-sensitive comparison: "korvex" is not served.
    return name == u"KORVEX"_s;
}

std::unique_ptr<ServiceSession> KorvexService::openSession(const QString& nameSpace)
{
    if (!hasNamespace(nameSpace))
        throw ServiceError(UnknownNamespace, u"Namespace %1 unbekannt"_s.arg(nameSpace.left(80)));
    return std::make_unique<KorvexSession>(m_store, m_authenticator, m_tills);
}

std::unique_ptr<Service> openStoreService(const QString& database, const ServiceSettings& settings,
                                          const QString& publishFolder)
{
    return callStore([&]() -> std::unique_ptr<Service> {
        auto store = std::make_shared<SqlStore>(database, settings.passwordCost);
        SignOnLimits limits;
        limits.freeFailures = settings.signOnFreeFailures;
        auto authenticator = std::make_shared<Authenticator>(store, settings.passwordCost, settings.log,
                                                             SignOnThrottle({}, limits));
        std::shared_ptr<const TillPublisher> tills;
        // An empty folder leaves tills null, which KorvexService takes as publishing nowhere.
        if (!publishFolder.isEmpty())
            tills = std::make_shared<const TillPublisher>(publishFolder);
        return std::make_unique<KorvexService>(std::move(store), std::move(authenticator), std::move(tills));
    });
}

} // namespace korvexd
