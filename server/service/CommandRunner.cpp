/*
 * Carries out a parsed command line in a session and returns the text it writes back. runXecute
 * wraps the whole run in callStore, because most kinds read the store. Other kinds only change the
 * session's company, branch and personnel fields. List answers come from answers::codeList, and
 * single texts are turned into display form.
 */
#include "service/CommandRunner.h"

#include "service/Answers.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "store/Store.h"
#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

// The digits of a numeric command argument as the number they mean ("007" is 7).
qint64 numeric(const QString& digits)
{
    // toLongLong reads the digits as base 10, so leading zeros drop out.
    return digits.toLongLong();
}

// The heading is the second "`" field of the FA0 setting, for example "x`Main Street`y" gives
// "Main Street". A missing setting gives "".
QString heading(Store& store)
{
    // ^FA(0): the installation's heading record, fields separated by "`".
    return textform::toDisplay(store.setting(u"FA0"_s).value_or(QString()).section(u'`', 1, 1));
}

QString answerOf(SessionContext& session, const XecuteCommand& command)
{
    Store& store = *session.store;
    const QStringList& v = command.values;
    switch (command.kind) {
    case XecuteCommand::Kind::SetSession:
        // Storing the number's text normalizes the company and branch, so "007" is kept as "7".
        session.firma = QString::number(numeric(v.at(0)));
        session.filiale = QString::number(numeric(v.at(1)));
        session.personal = v.at(2);
        return QString();
    case XecuteCommand::Kind::ClearScreen:
        return QString();
    case XecuteCommand::Kind::Heading:
        return heading(store);
    case XecuteCommand::Kind::ArticleFirst:
        return session.articleSearch.first(store, session.requireFirma(), v);
    case XecuteCommand::Kind::ArticleNext:
        return session.articleSearch.next(store);
    case XecuteCommand::Kind::MainGroups:
        return answers::codeList(store.mainGroups(session.requireFirma()));
    case XecuteCommand::Kind::SubGroups:
        return answers::codeList(store.subGroups(session.requireFirma(), numeric(v.at(0))));
    case XecuteCommand::Kind::Departments:
        return answers::codeList(store.departments(session.requireFirma()));
    case XecuteCommand::Kind::SupplierName:
        // A supplier without a description answers "", not an error.
        return textform::toDisplay(store.description(session.requireFirma(), u"L"_s, numeric(v.at(0))).value_or(QString()));
    }
    // Reached only for a kind the switch does not handle.
    return QString();
}

} // namespace

QString runXecute(SessionContext& session, const XecuteCommand& command)
{
    return callStore([&] { return answerOf(session, command); }); // most commands read the store
}

} // namespace korvexd
