/*
 * Puts a check in front of session objects and result sets, so each request is tested against the
 * session before it reaches them. Both wrappers record at construction the sign-on they were
 * opened under, or none if the session was anonymous. isOpen compares that record with the
 * session's current sign-on. admitted runs first on every request: once that sign-on is over it
 * drops the wrapped object and throws UnknownHandle, and otherwise it hands the request's Demand
 * to the session. heldBytes reports zero for a closed handle.
 */
#include "service/Gate.h"

#include "service/SessionContext.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

[[noreturn]] void closedWithSignOn()
{
    throw ServiceError(UnknownHandle,
        u"Handle ist geschlossen: die Anmeldung, unter der es geöffnet wurde, ist beendet"_s);
}

// Builds the name used only in a refusal's text: "Klasse.Name" for get and set, "Klasse.Name()"
// for a call and "Klasse speichern" for a save. The last return covers a value outside the switch.
QString operationName(DeclaredObject::Operation operation, const QString& className, const QString& name)
{
    switch (operation) {
    case DeclaredObject::Operation::Get:
    case DeclaredObject::Operation::Set:
        return className + u'.' + name;
    case DeclaredObject::Operation::Call:
        return className + u'.' + name + u"()"_s;
    case DeclaredObject::Operation::Save:
        return className + u" speichern"_s;
    }
    return className;
}

} // namespace

std::optional<quint64> currentSignOn(const SessionContext& session)
{
    if (!session.signedOn)
        return std::nullopt;
    // signOns serves as the sign-on's identity, so it must change with each new sign-on for
    // signOnLasts to close older handles.
    return session.signOns;
}

bool signOnLasts(const SessionContext& session, const std::optional<quint64>& signOn)
{
    // An anonymous handle lasts whatever the session does. One opened under sign-on n lasts only
    // while the session is signed on and signOns is still n; for example, a handle opened at 3 is
    // closed once the session reaches 4.
    return !signOn || (session.signedOn && session.signOns == *signOn);
}

GatedObject::GatedObject(std::shared_ptr<SessionContext> session, QString className,
    std::unique_ptr<DeclaredObject> object)
    : m_session(std::move(session))
    , m_className(std::move(className))
    , m_object(std::move(object))
    , m_signOn(currentSignOn(*m_session))
{
}

DeclaredObject& GatedObject::admitted(DeclaredObject::Operation operation, const QString& name,
    const QVariantList& values)
{
    if (!isOpen()) {
        // The object is released at the first request after its sign-on has ended. Later requests
        // find m_object null, and isOpen already reports false.
        m_object.reset();
        closedWithSignOn();
    }
    const Demand demand = m_object->demand(operation, name, values);
    if (!m_session->admits(demand)) // the operation's name only for the refusal's text
        m_session->admit(demand, operationName(operation, m_className, name.left(80)));
    return *m_object;
}

QVariant GatedObject::property(const QString& name)
{
    return admitted(DeclaredObject::Operation::Get, name, {}).property(name);
}

void GatedObject::setProperty(const QString& name, const QVariant& value)
{
    admitted(DeclaredObject::Operation::Set, name, {value}).setProperty(name, value);
}

QVariant GatedObject::call(const QString& method, const QVariantList& args)
{
    return admitted(DeclaredObject::Operation::Call, method, args).call(method, args);
}

void GatedObject::save()
{
    admitted(DeclaredObject::Operation::Save, QString(), {}).save();
}

qint64 GatedObject::heldBytes() const
{
    // A closed object is never reached, and one that has been released holds nothing.
    return isOpen() ? m_object->heldBytes() : 0;
}

bool GatedObject::isOpen() const
{
    return m_object && signOnLasts(*m_session, m_signOn);
}

GatedResultSet::GatedResultSet(std::shared_ptr<SessionContext> session, QString name, Access access, qsizetype company,
    std::unique_ptr<ServiceResultSet> resultSet)
    : m_session(std::move(session))
    , m_name(std::move(name))
    , m_access(access)
    , m_company(company)
    , m_resultSet(std::move(resultSet))
    , m_signOn(currentSignOn(*m_session))
{
}

ServiceResultSet& GatedResultSet::admitted(const Demand& demand)
{
    if (!isOpen()) {
        m_resultSet.reset();
        closedWithSignOn();
    }
    // Unlike GatedObject, every request goes straight to admit, with the query's name as the text.
    m_session->admit(demand, m_name);
    return *m_resultSet;
}

void GatedResultSet::execute(const QVariantList& params)
{
    // Only execute passes its parameters, so only it can be checked against the company at
    // m_company. Row requests demand access alone.
    admitted(demandOf(m_access, m_company, params)).execute(params);
}

bool GatedResultSet::next()
{
    return admitted(Demand{m_access, {}}).next();
}

QVariant GatedResultSet::column(int oneBased)
{
    return admitted(Demand{m_access, {}}).column(oneBased);
}

QVariantList GatedResultSet::currentRow()
{
    return admitted(Demand{m_access, {}}).currentRow();
}

QList<QVariantList> GatedResultSet::nextRows(qsizetype max)
{
    return admitted(Demand{m_access, {}}).nextRows(max);
}

qint64 GatedResultSet::heldBytes() const
{
    return isOpen() ? m_resultSet->heldBytes() : 0;
}

bool GatedResultSet::isOpen() const
{
    return m_resultSet && signOnLasts(*m_session, m_signOn);
}

} // namespace korvexd
