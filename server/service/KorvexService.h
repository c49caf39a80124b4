#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Store;

// Serves the namespace "KORVEX" from one store; every session shares the store.
class KorvexService final : public Service {
public:
    explicit KorvexService(std::shared_ptr<Store> store);

    bool hasNamespace(const QString& name) const override;
    std::unique_ptr<ServiceSession> openSession(const QString& nameSpace) override;

private:
    std::shared_ptr<Store> m_store;
};

} // namespace korvexd
