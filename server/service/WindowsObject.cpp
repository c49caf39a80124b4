#include "service/WindowsObject.h"

#include "service/Arguments.h"
#include "service/CommandRunner.h"
#include "service/ObjectErrors.h"
#include "service/SessionContext.h"
#include "service/XecuteCommand.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

WindowsObject::WindowsObject(std::shared_ptr<SessionContext> session)
    : MethodObject(u"KX.Windows"_s)
    , m_session(std::move(session))
{
}

QVariant WindowsObject::call(const QString& method, const QVariantList& args)
{
    if (method != u"Xecute"_s)
        errors::unknownMethod(className(), method);
    args::expectCount(args, 1, method);
    if (args.at(0).typeId() != QMetaType::QString)
        throw ServiceError(BadArguments, u"Xecute: Befehlszeile als Text erwartet"_s);
    const XecuteCommand command = parseXecute(args.at(0).toString());
    // The sign-in sets up the session and reads the heading before anyone signed on.
    const bool forSignIn = command.kind == XecuteCommand::Kind::SetSession
        || command.kind == XecuteCommand::Kind::ClearScreen || command.kind == XecuteCommand::Kind::Heading;
    if (!forSignIn)
        m_session->requireSignedOn();
    return runXecute(*m_session, command);
}

} // namespace korvexd
