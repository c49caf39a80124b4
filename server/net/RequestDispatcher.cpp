#include "RequestDispatcher.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"

#include <QScopeGuard>

#include <algorithm>
#include <limits>

using namespace Qt::Literals::StringLiterals;
using korvex::protocol::Answer;
using korvex::protocol::MaxRowsPerAnswer;
using korvex::protocol::Op;
using korvex::protocol::Request;

namespace korvexd {

namespace {

ServiceError serviceReturnedNothing()
{
    return ServiceError(InternalError, u"Interner Serverfehler: der Dienst lieferte kein Objekt"_s);
}

} // namespace

QByteArray answerFrame(const Answer& answer, QString* untravellable)
{
    QString badValue;
    auto body = korvex::protocol::encodeAnswer(answer, &badValue);
    if (!body) {
        if (untravellable)
            *untravellable = u"the service answered a value of type %1, which cannot travel"_s.arg(badValue);
        body = korvex::protocol::encodeAnswer(Answer::error(
            InternalError, u"Interner Serverfehler: Antwortwert vom Typ %1 ist nicht übertragbar"_s.arg(badValue)));
    }
    return korvex::protocol::encodeFrame(*body);
}

ServedAnswer serveAnswer(Op op, const Answer& answer)
{
    ServedAnswer served;
    served.errorNumber = answer.ok() ? 0 : answer.errorNumber;
    if (!answer.ok())
        served.errors.append(u"%1 failed: error %2 %3"_s.arg(opName(op)).arg(answer.errorNumber).arg(answer.description));
    QString untravellable;
    served.frame = answerFrame(answer, &untravellable);
    if (!untravellable.isEmpty())
        served.errors.append(untravellable);
    return served;
}

RequestDispatcher::RequestDispatcher(std::unique_ptr<ServiceSession> session, int maxHandles, QString peerAddress)
    : m_session(std::move(session))
    , m_handles(maxHandles)
    , m_peerAddress(std::move(peerAddress))
{
}

namespace {

// What work answers, or the error it threw as an answer.
template <typename Work>
Answer answerOf(Work&& work)
{
    try {
        return work();
    } catch (const ServiceError& e) {
        return Answer::error(e.number(), e.description());
    } catch (const std::exception& e) {
        return Answer::error(InternalError, u"Interner Serverfehler: "_s + QString::fromUtf8(e.what()));
    } catch (...) {
        return Answer::error(InternalError, u"Interner Serverfehler"_s);
    }
}

} // namespace

// Where a request runs, the one place that decides it:
//  - password checks (signon, userbypassword) in a lane of their own, so that guessing
//    cannot crowd out the other requests;
//  - on the session's network thread what needs no more than memory or one indexed read
//    of the store: the handle operations (new, query, get, set, close, column), opening a
//    stored object by its key, rows a result set holds already, the calls the service
//    names quick, and requests refused at once (an unknown or wrong handle);
//  - everything else on a worker: saves, executing a query, rows a result set must still
//    read, and every other call (searches, writes, commands), as all of them may take
//    long or wait on the database's locks.
Lane RequestDispatcher::laneOf(const Request& r) const
{
    switch (r.op) {
    case Op::SignOn:
    case Op::UserByPassword:
        return Lane::PasswordCheck;
    case Op::Save:
        return m_handles.classOf(r.handle) ? Lane::Worker : Lane::NetworkThread;
    case Op::Execute:
        return m_handles.findResultSet(r.handle) ? Lane::Worker : Lane::NetworkThread;
    case Op::Call: {
        const QString* className = m_handles.classOf(r.handle);
        return !className || m_session->isQuickCall(*className, r.name) ? Lane::NetworkThread : Lane::Worker;
    }
    case Op::Next:
        return rowsHeld(r.handle, 1) ? Lane::NetworkThread : Lane::Worker;
    case Op::Rows:
        return rowsHeld(r.handle, std::clamp<qint64>(r.maxRows, 1, MaxRowsPerAnswer)) ? Lane::NetworkThread : Lane::Worker;
    case Op::Hello:
    case Op::Open:
    case Op::New:
    case Op::Query:
    case Op::Get:
    case Op::Set:
    case Op::Close:
    case Op::Column:
        return Lane::NetworkThread;
    }
    return Lane::Worker;
}

// True also when handle is no result set: the error is answered at once.
bool RequestDispatcher::rowsHeld(qint64 handle, qint64 count) const
{
    const ServiceResultSet* resultSet = m_handles.findResultSet(handle);
    return !resultSet || resultSet->holdsRows(count);
}

ServedAnswer RequestDispatcher::serve(const Request& request)
{
    ServedAnswer served = serveAnswer(request.op, answerOf([&] { return run(request); }));
    served.heldBytes = heldBytes();
    return served;
}

qint64 RequestDispatcher::keep(const QString& className, std::unique_ptr<ServiceObject> object)
{
    if (!object)
        throw serviceReturnedNothing();
    return m_handles.addObject(className, std::move(object));
}
qint64 RequestDispatcher::keep(std::unique_ptr<ServiceResultSet> resultSet)
{
    if (!resultSet)
        throw serviceReturnedNothing();
    return m_handles.addResultSet(std::move(resultSet));
}

Answer RequestDispatcher::run(const Request& r)
{
    switch (r.op) {
    case Op::Hello:
        throw ServiceError(BadRequest, u"Ungültige Anfrage: die Sitzung ist schon angemeldet"_s);
    case Op::Open:
        m_handles.ensureRoom();
        return Answer::withHandle(keep(r.className, m_session->openObject(r.className, r.id)));
    case Op::New:
        m_handles.ensureRoom();
        return Answer::withHandle(keep(r.className, m_session->newObject(r.className)));
    case Op::Query:
        m_handles.ensureRoom();
        return Answer::withHandle(keep(m_session->createResultSet(r.className, r.query)));
    case Op::Get:
        return Answer::withValue(m_handles.object(r.handle).property(r.name));
    case Op::Set:
        m_handles.object(r.handle).setProperty(r.name, r.value);
        return Answer::done();
    case Op::Call:
        return Answer::withValue(m_handles.object(r.handle).call(r.name, r.args));
    case Op::Save:
        m_handles.object(r.handle).save();
        return Answer::done();
    case Op::Close:
        m_handles.close(r.handle);
        return Answer::done();
    case Op::Execute:
        m_handles.resultSet(r.handle).execute(r.args);
        return Answer::done();
    case Op::Next:
        return Answer::withValue(m_handles.resultSet(r.handle).next());
    case Op::Column: {
        ServiceResultSet& resultSet = m_handles.resultSet(r.handle);
        if (r.columnNumber < 1 || r.columnNumber > std::numeric_limits<int>::max())
            throw ServiceError(BadArguments, u"Spaltennummer %1 ungültig (ab 1)"_s.arg(r.columnNumber));
        return Answer::withValue(resultSet.column(int(r.columnNumber)));
    }
    case Op::Rows: {
        ServiceResultSet& resultSet = m_handles.resultSet(r.handle);
        if (r.maxRows < 1)
            throw ServiceError(BadArguments, u"Zeilenzahl %1 ungültig (ab 1)"_s.arg(r.maxRows));
        return Answer::withRows(resultSet.nextRows(std::min<qint64>(r.maxRows, MaxRowsPerAnswer)));
    }
    case Op::SignOn: {
        // A sign-on, refused or not, ends the identity before it: the handles opened
        // under that one are closed with it.
        const auto dropEnded = qScopeGuard([this] { m_handles.dropClosed(); });
        return Answer::withIdentity(m_session->signOn(r.company, r.user, r.password, m_peerAddress));
    }
    case Op::UserByPassword:
        return Answer::withValue(m_session->userByPassword(r.company, r.password, m_peerAddress));
    }
    Q_UNREACHABLE();
}

} // namespace korvexd
