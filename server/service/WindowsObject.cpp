/*
 * Serves the single method Xecute of KX.Windows. callDemand parses the command line to tell the
 * session check which access and company it needs, and call parses it again and runs it through
 * runXecute in the shared session.
 */
#include "service/WindowsObject.h"

#include "service/Arguments.h"
#include "service/CommandRunner.h"
#include "service/SessionContext.h"
#include "service/XecuteCommand.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

WindowsObject::WindowsObject(std::shared_ptr<SessionContext> session)
    : MethodObject(u"KX.Windows"_s)
    , m_session(std::move(session))
{
}

XecuteCommand WindowsObject::command(const QVariantList& args)
{
    const QString method = u"Xecute"_s;
    args::expectCount(args, 1, method);
    // Only a string argument is accepted; a number is not converted.
    if (args.at(0).typeId() != QMetaType::QString)
        throw ServiceError(BadArguments, u"Xecute: Befehlszeile als Text erwartet"_s);
    return parseXecute(args.at(0).toString());
}

Demand WindowsObject::callDemand(const QString& method, const QVariantList& args) const
{
    if (method != u"Xecute"_s)
        errors::unknownMethod(className(), method);
    const XecuteCommand line = command(args);
    Demand demand{line.access, {}};
    // An empty company adds none, so the demand then names no company to compare.
    if (const QString company = companyNamedBy(*m_session, line); !company.isEmpty())
        demand.companies.append(company);
    return demand;
}

QVariant WindowsObject::call(const QString& method, const QVariantList& args)
{
    if (method != u"Xecute"_s)
        errors::unknownMethod(className(), method);
    return runXecute(*m_session, command(args));
}

} // namespace korvexd
