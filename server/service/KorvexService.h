#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Authenticator;
class Store;
class TillPublisher;

// Serves the namespace "KORVEX" from one store; every session shares the store and the
// password check (with its count of failures).
class KorvexService final : public Service {
public:
    // tills: where article filters are published; null when nowhere.
    KorvexService(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator,
                  std::shared_ptr<const TillPublisher> tills = {});

    bool hasNamespace(const QString& name) const override;
    std::unique_ptr<ServiceSession> openSession(const QString& nameSpace) override;

private:
    std::shared_ptr<Store> m_store;
    std::shared_ptr<Authenticator> m_authenticator;
    std::shared_ptr<const TillPublisher> m_tills;
};

} // namespace korvexd
