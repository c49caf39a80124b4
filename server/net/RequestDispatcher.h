#pragma once

#include "HandleTable.h"

#include "db/protocol/Answer.h"
#include "db/protocol/Request.h"
#include "service/Service.h"

namespace korvexd {

// Runs the requests of one greeted session against its service session: opens and
// closes handles, forwards to objects and result sets, and turns every failure into an
// error answer. Never throws, so nothing escapes into the event loop.
class RequestDispatcher final {
public:
    // peerAddress: the client's IP address, which the sign-on counts failures by.
    RequestDispatcher(ServiceSession& session, HandleTable& handles, QString peerAddress);
    Q_DISABLE_COPY_MOVE(RequestDispatcher)

    korvex::protocol::Answer dispatch(const korvex::protocol::Request& request);

private:
    korvex::protocol::Answer run(const korvex::protocol::Request& request);
    qint64 keep(std::unique_ptr<ServiceObject> object);
    qint64 keep(std::unique_ptr<ServiceResultSet> resultSet);

    ServiceSession& m_session;
    HandleTable& m_handles;
    const QString m_peerAddress;
};

} // namespace korvexd
