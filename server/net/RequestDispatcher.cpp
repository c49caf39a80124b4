/*
 * Serves one greeted session's requests: run maps each operation to its service session or to an
 * object or result set in the handle table, answerOf turns every exception into an error answer,
 * and serveAnswer frames the result with its log lines. serve is the path for a worker.
 * serveAtOnce tries only Call through callAtOnce and returns nullopt when the object cannot answer
 * from memory, so that the caller passes the request on to serve. Each served answer carries
 * heldBytes, so the session can update its memory account.
 */
#include "RequestDispatcher.h"

#include "protocol/Frame.h"
#include "protocol/Protocol.h"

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
    // When the answer's value cannot be encoded, the answer is replaced by an InternalError answer
    // that names the value's type, and only then is *untravellable filled.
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
    // A failed request is logged with its operation's name, error number and description; its
    // error answer still goes to the client.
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
    // A ServiceError keeps its own number; any other std::exception, or anything else thrown,
    // becomes InternalError, so no exception leaves dispatch or serveAtOnce.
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

Answer RequestDispatcher::dispatch(const Request& request)
{
    return answerOf([&] { return run(request); });
}

ServedAnswer RequestDispatcher::serve(const Request& request)
{
    // dispatch never throws, so framed always gets an answer, error or not.
    return framed(request.op, dispatch(request));
}

ServedAnswer RequestDispatcher::framed(Op op, const Answer& answer) const
{
    ServedAnswer served = serveAnswer(op, answer);
    // Read after the request has run, so it counts handles opened or closed by this request.
    served.heldBytes = heldBytes();
    return served;
}

std::optional<ServedAnswer> RequestDispatcher::serveAtOnce(const Request& request)
{
    // Only Call may be answered from memory; every other operation is left to a worker.
    if (request.op != Op::Call)
        return std::nullopt;
    // atOnce stays true when the handle lookup or callAtOnce throws, so a bad handle or a failing
    // call is refused here at once instead of going to a worker.
    bool atOnce = true;
    const Answer answer = answerOf([&] {
        std::optional<QVariant> value = m_handles.object(request.handle).callAtOnce(request.name, request.args);
        atOnce = value.has_value();
        return atOnce ? Answer::withValue(*value) : Answer::done();
    });
    if (!atOnce)
        return std::nullopt;
    return framed(request.op, answer);
}

qint64 RequestDispatcher::keep(std::unique_ptr<ServiceObject> object)
{
    // A null object from the service becomes an InternalError answer (through answerOf) instead of
    // a handle to nothing.
    if (!object)
        throw serviceReturnedNothing();
    return m_handles.addObject(std::move(object));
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
        // Hello belongs to the handshake before this dispatcher exists; a greeted session sending
        // it again gets BadRequest.
        throw ServiceError(BadRequest, u"Ungültige Anfrage: die Sitzung ist schon angemeldet"_s);
    case Op::Open:
        // ensureRoom runs before the service is asked, so the handle table's check comes before
        // any object is made.
        m_handles.ensureRoom();
        return Answer::withHandle(keep(m_session->openObject(r.className, r.id)));
    case Op::New:
        m_handles.ensureRoom();
        return Answer::withHandle(keep(m_session->newObject(r.className)));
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
        // Column numbers start at 1 and must fit the int the result set takes: 0 and 2147483648
        // are both refused with BadArguments.
        if (r.columnNumber < 1 || r.columnNumber > std::numeric_limits<int>::max())
            throw ServiceError(BadArguments, u"Spaltennummer %1 ungültig (ab 1)"_s.arg(r.columnNumber));
        return Answer::withValue(resultSet.column(int(r.columnNumber)));
    }
    case Op::Rows: {
        ServiceResultSet& resultSet = m_handles.resultSet(r.handle);
        if (r.maxRows < 1)
            throw ServiceError(BadArguments, u"Zeilenzahl %1 ungültig (ab 1)"_s.arg(r.maxRows));
        // Below 1 is refused; above MaxRowsPerAnswer the count is cut to it, so one answer never
        // carries more rows than that.
        return Answer::withRows(resultSet.nextRows(std::min<qint64>(r.maxRows, MaxRowsPerAnswer)));
    }
    case Op::SignOn:
        // The peer address goes with both password operations, so failed checks can be counted by
        // client address.
        return Answer::withIdentity(m_session->signOn(r.company, r.user, r.password, m_peerAddress));
    case Op::UserByPassword:
        return Answer::withValue(m_session->userByPassword(r.company, r.password, m_peerAddress));
    }
    // Every operation above returns or throws, so the switch is never left.
    Q_UNREACHABLE();
}

} // namespace korvexd
