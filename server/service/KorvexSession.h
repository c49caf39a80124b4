#pragma once

#include "service/Service.h"

#include <memory>

namespace korvexd {

class Authenticator;
class Store;
class TillPublisher;
struct SessionContext;

// One client connection: dispatches class names to the objects and queries served.
// Until it signs on, the session serves only what the sign-in needs: the connection
// entries (read), the heading and session commands of KX.Windows, and the sign-on.
class KorvexSession final : public ServiceSession {
public:
    KorvexSession(std::shared_ptr<Store> store, std::shared_ptr<Authenticator> authenticator,
                  std::shared_ptr<const TillPublisher> tills = {});
    ~KorvexSession() override;
    Q_DISABLE_COPY_MOVE(KorvexSession)

    std::unique_ptr<ServiceObject> openObject(const QString& className, const QString& id) override;
    std::unique_ptr<ServiceObject> newObject(const QString& className) override;
    std::unique_ptr<ServiceResultSet> createResultSet(const QString& className, const QString& query) override;
    QVariantMap signOn(const QString& company, const QString& user, const QString& password,
                       const QString& peerAddress) override;
    QString userByPassword(const QString& company, const QString& password, const QString& peerAddress) override;

private:
    std::shared_ptr<SessionContext> m_context;
    std::shared_ptr<Authenticator> m_authenticator;
    std::shared_ptr<const TillPublisher> m_tills;
};

} // namespace korvexd
