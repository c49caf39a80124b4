#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Authenticator;
class Store;

// Serves the namespace "KORVEX" from one store; every session shares the store and the
// password check (with its count of failures).
class KorvexService final : public Service {
public:
    KorvexService(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator);

    bool hasNamespace(const QString& name) const override;
    std::unique_ptr<ServiceSession> openSession(const QString& nameSpace) override;
    std::unique_ptr<ThreadConnection> connectThread() override; // the store's connection of the thread

private:
    std::shared_ptr<Store> m_store;
    std::shared_ptr<Authenticator> m_authenticator;
};

} // namespace korvexd
