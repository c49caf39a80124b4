#pragma once

#include "HandleTable.h"

#include "protocol/Answer.h"
#include "protocol/Request.h"
#include "service/Service.h"

#include <QStringList>

#include <memory>
#include <optional>

namespace korvexd {

// An answer made ready for the wire (on the worker that ran the request, so that the
// network thread only writes it).
struct ServedAnswer {
    QByteArray frame;
    QStringList errors;   // for the session's log, which counts and limits them
    qint64 heldBytes = -1; // what the session's handles hold afterwards; -1: unchanged
};

// The framed answer. A value that cannot travel becomes an InternalError answer, and
// *untravellable (when given) says so for the log; otherwise it is left alone.
QByteArray answerFrame(const korvex::protocol::Answer& answer, QString* untravellable = nullptr);

// The framed answer to a request of operation op, with its log lines: a failure, and a
// value that could not travel.
ServedAnswer serveAnswer(korvex::protocol::Op op, const korvex::protocol::Answer& answer);

// What one greeted session runs its requests against: its service session and its open
// handles. Opens and closes handles, forwards to objects and result sets, and turns every
// failure into an error answer; never throws, so nothing escapes into a worker or the
// event loop.
//
// Used by one thread at a time: the requests of a session run one after the other, each
// on whichever worker takes it. It is held by a shared pointer, by the connection and by
// the request running, so that a connection closing mid-request leaves the request what
// it uses; the last holder destroys it.
class RequestDispatcher final {
public:
    // peerAddress: the client's IP address, which the sign-on counts failures by.
    RequestDispatcher(std::unique_ptr<ServiceSession> session, int maxHandles, QString peerAddress);
    Q_DISABLE_COPY_MOVE(RequestDispatcher)

    korvex::protocol::Answer dispatch(const korvex::protocol::Request& request);
    // dispatch(), framed, with what the handles hold afterwards.
    ServedAnswer serve(const korvex::protocol::Request& request);
    // serve() for a request that an object answers from memory (ServiceObject::callAtOnce),
    // or one refused at once; nullopt: the request must be served (on a worker).
    std::optional<ServedAnswer> serveAtOnce(const korvex::protocol::Request& request);

    // Memory the open handles hold (see HandleTable::heldBytes).
    qint64 heldBytes() const { return m_handles.heldBytes(); }

private:
    korvex::protocol::Answer run(const korvex::protocol::Request& request);
    // serveAnswer() with what the handles hold afterwards.
    ServedAnswer framed(korvex::protocol::Op op, const korvex::protocol::Answer& answer) const;
    qint64 keep(std::unique_ptr<ServiceObject> object);
    qint64 keep(std::unique_ptr<ServiceResultSet> resultSet);

    std::unique_ptr<ServiceSession> m_session;
    HandleTable m_handles; // after the session, so it goes first: its objects may refer to the session
    const QString m_peerAddress;
};

} // namespace korvexd
