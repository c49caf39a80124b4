/*
 * Exposes one stored connection entry of class KX.KassaSW to the client as an object with
 * properties, saved back through the store. Reads and writes change only the copy held in m_entry.
 * save checks that the session is signed on and writes the entry in one store call. sys_ID is
 * read-only, Type takes an integer, and the six text fields share one lookup.
 */
#include "service/ConnectionEntryObject.h"

#include "service/Arguments.h"
#include "service/ObjectErrors.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "store/Store.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

const QString kClass = u"KX.KassaSW"_s;
constexpr qsizetype kMaxText = 100;

} // namespace

ConnectionEntryObject::ConnectionEntryObject(std::shared_ptr<SessionContext> session, ConnectionEntry entry)
    : m_session(std::move(session))
    , m_entry(std::move(entry))
{
}

// Property getting and setting share this name-to-field map, so both accept the same six text
// names; the match is case-sensitive and an unknown name gives null.
QString* ConnectionEntryObject::textField(const QString& name)
{
    if (name == u"Name"_s)
        return &m_entry.name;
    if (name == u"Firma"_s)
        return &m_entry.firma;
    if (name == u"FIL"_s)
        return &m_entry.fil;
    if (name == u"ip"_s)
        return &m_entry.ip;
    if (name == u"PORT"_s)
        return &m_entry.port;
    if (name == u"NAMESPACE"_s)
        return &m_entry.nameSpace;
    return nullptr;
}

QVariant ConnectionEntryObject::property(const QString& name)
{
    if (name == u"sys_ID"_s)
        return m_entry.id;
    if (name == u"Type"_s)
        return m_entry.typ;
    if (const QString* field = textField(name))
        return *field;
    errors::unknownProperty(kClass, name);
}

void ConnectionEntryObject::setProperty(const QString& name, const QVariant& value)
{
    // sys_ID identifies the row save updates, so it cannot be set.
    if (name == u"sys_ID"_s)
        errors::readOnlyProperty(kClass, name);
    if (name == u"Type"_s) {
        m_entry.typ = args::integer(value, name);
        return;
    }
    // A text field takes text, an integer or null, at most 100 characters, with no control
    // characters; a rejected value leaves the field as it was.
    QString* field = textField(name);
    if (!field)
        errors::unknownProperty(kClass, name);
    *field = args::storableText(args::text(value, name), kMaxText, name);
}

// The class has no methods, so every call is refused as unknown.
QVariant ConnectionEntryObject::call(const QString& method, const QVariantList&)
{
    errors::unknownMethod(kClass, method);
}

void ConnectionEntryObject::save()
{
    m_session->requireSignedOn();
    // A false result means no row with this sys_ID exists any more, for example "KX.KassaSW 7
    // existiert nicht mehr".
    if (!callStore([&] { return m_session->store->updateConnection(m_entry); }))
        throw ServiceError(UnknownObject, u"%1 %2 existiert nicht mehr"_s.arg(kClass).arg(m_entry.id));
}

} // namespace korvexd
