#pragma once

#include "HandleTable.h"

#include "protocol/Answer.h"
#include "protocol/Request.h"
#include "service/Service.h"

#include <QStringList>

#include <memory>

namespace korvexd {

// An answer made ready for the wire (by the thread that ran the request, so that the
// network thread only writes it).
struct ServedAnswer {
    QByteArray frame;
    QStringList errors;   // for the session's log, which counts and limits them
    qint64 heldBytes = -1; // what the session's handles hold afterwards; -1: unchanged
    qint64 errorNumber = 0; // of an error answer
};

// The framed answer. A value that cannot travel becomes an InternalError answer, and
// *untravellable (when given) says so for the log; otherwise it is left alone.
QByteArray answerFrame(const korvex::protocol::Answer& answer, QString* untravellable = nullptr);

// The framed answer to a request of operation op, with its log lines: a failure, and a
// value that could not travel.
ServedAnswer serveAnswer(korvex::protocol::Op op, const korvex::protocol::Answer& answer);

// Where a request runs; RequestDispatcher::laneOf decides it (docs/server-threads.md).
enum class Lane {
    NetworkThread, // answered in its turn on the session's network thread
    Worker,        // on a worker; the session reads nothing more until it is answered
    PasswordCheck, // in the password checks' own lane, as on a worker
};

// What one greeted session runs its requests against: its service session and its open
// handles. Says where a request runs (laneOf) and runs it (serve): opens and closes
// handles, forwards to objects and result sets, and turns every failure into an error
// answer; never throws, so nothing escapes into a thread or an event loop.
//
// It has one owner at a time: the session's ClientSession, which hands it over with a
// request that runs elsewhere (RequestJob) and gets it back with the answer (Delivery).
// Whoever holds it when the session has ended destroys it, and the service session with it.
class RequestDispatcher final {
public:
    // peerAddress: the client's IP address, which the sign-on counts failures by.
    RequestDispatcher(std::unique_ptr<ServiceSession> session, int maxHandles, QString peerAddress);
    Q_DISABLE_COPY_MOVE(RequestDispatcher)

    // Where the request runs. Looks at the operation and the handle only: nothing of it
    // runs yet, so nothing is done twice.
    Lane laneOf(const korvex::protocol::Request& request) const;

    // Runs the request (on whatever thread laneOf named): the framed answer, with what
    // the handles hold afterwards.
    ServedAnswer serve(const korvex::protocol::Request& request);

    // Memory the open handles hold (see HandleTable::heldBytes).
    qint64 heldBytes() const { return m_handles.heldBytes(); }

private:
    korvex::protocol::Answer run(const korvex::protocol::Request& request);
    bool rowsHeld(qint64 handle, qint64 count) const;
    qint64 keep(const QString& className, std::unique_ptr<ServiceObject> object);
    qint64 keep(std::unique_ptr<ServiceResultSet> resultSet);

    std::unique_ptr<ServiceSession> m_session;
    HandleTable m_handles; // after the session, so it goes first: its objects may refer to the session
    const QString m_peerAddress;
};

} // namespace korvexd
