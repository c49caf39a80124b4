#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Store;
struct SessionContext;

// One client connection: dispatches class names to the objects and queries served.
class KorvexSession final : public ServiceSession {
public:
    explicit KorvexSession(std::shared_ptr<Store> store);
    ~KorvexSession() override;
    Q_DISABLE_COPY_MOVE(KorvexSession)

    std::unique_ptr<ServiceObject> openObject(const QString& className, const QString& id) override;
    std::unique_ptr<ServiceObject> newObject(const QString& className) override;
    std::unique_ptr<ServiceResultSet> createResultSet(const QString& className, const QString& query) override;

private:
    std::shared_ptr<SessionContext> m_context;
};

} // namespace korvexd
