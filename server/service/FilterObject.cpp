#include "service/FilterObject.h"

#include "service/Answers.h"
#include "service/Arguments.h"
#include "service/FilterArguments.h"
#include "service/ObjectErrors.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "store/Store.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

QString readMethodType(const QString& method)
{
    if (method == u"ArtPosLesen"_s)
        return u"A"_s;
    if (method == u"KundPosLesen"_s)
        return u"K"_s;
    if (method == u"LiefPosLesen"_s)
        return u"L"_s;
    return QString();
}

FilterPosition readPosition(const QString& method, const QString& typ, const QVariantList& args)
{
    args::expectCount(args, 3, method);
    const QString cursor = args::text(args, 2, method).trimmed();
    return {filterargs::company(args, method), typ, filterargs::filterNumber(args, 1, method, false),
        cursor.isEmpty() ? 0 : args::integer(QVariant(cursor), u"Cursor"_s)};
}

// Answer: next cursor, "|", then number, line feed, description, line feed, position
// key. The cursor is the position key of the entry handed out; "|" alone ends the list.
QString entryAnswer(const std::optional<FilterEntry>& entry)
{
    if (!entry)
        return u"|"_s;
    const QString pos = QString::number(entry->pos);
    return pos + u'|' + QString::number(entry->nr) + u'\n' + answers::displayField(entry->bezeichnung) + u'\n' + pos;
}

} // namespace

FilterObject::FilterObject(std::shared_ptr<SessionContext> session)
    : MethodObject(u"Filter.Auswahl"_s)
    , m_session(std::move(session))
    , m_store(m_session->store)
    , m_readAhead(m_store, entryAnswer)
    , m_editor(m_session)
{
}

QVariant FilterObject::call(const QString& method, const QVariantList& args)
{
    if (const QString typ = readMethodType(method); !typ.isEmpty())
        return m_readAhead.take(readPosition(method, typ, args));
    if (method == u"GetBezeich"_s)
        return describe(args);
    if (auto answer = m_editor.call(method, args))
        return *answer;
    if (method == u"speichern"_s)
        addEntry(args);
    else if (method == u"loeschen"_s)
        removeEntry(args);
    else if (method == u"SortimentKassa"_s)
        handOverToTills(args);
    else
        errors::unknownMethod(className(), method);
    return QVariant();
}

std::optional<QVariant> FilterObject::callAtOnce(const QString& method, const QVariantList& args)
{
    const QString typ = readMethodType(method);
    if (typ.isEmpty())
        return std::nullopt;
    std::optional<QString> answer = m_readAhead.takeHeld(readPosition(method, typ, args));
    if (!answer)
        return std::nullopt;
    return *answer;
}

QString FilterObject::describe(const QVariantList& args)
{
    const QString method = u"GetBezeich"_s;
    args::expectCount(args, 3, method);
    const QString firma = filterargs::company(args, method);
    const QString typ = args::filterType(args::text(args, 1, method));
    const auto nr = args::numberIn(args::text(args, 2, method));
    if (!nr)
        return QString();
    return answers::displayField(callStore([&] { return m_store->description(firma, typ, *nr); }).value_or(QString()));
}

void FilterObject::addEntry(const QVariantList& args)
{
    const QString method = u"speichern"_s;
    args::expectCount(args, 4, method);
    const QString firma = filterargs::company(args, method);
    // Saving may create the filter, so only a number may name it: digits, nothing else.
    const QString filter = filterargs::newFilterNumber(args, 1, method);
    const QString typ = args::filterType(args::text(args, 2, method));
    const QString number = args::text(args, 3, method);
    if (number.trimmed().isEmpty())
        return; // a grid row left without a number: nothing to store
    const qint64 nr = args::integer(QVariant(number), u"Nummer"_s);
    if (!callStore([&] { return m_store->description(firma, typ, nr); }))
        throw ServiceError(BadArguments, u"speichern: Nummer %1 (Typ %2) ist nicht vorhanden"_s.arg(nr).arg(typ));
    callStore([&] { m_store->addFilterEntry({firma, typ, filter}, nr, m_session->changeAuthor()); });
}

void FilterObject::removeEntry(const QVariantList& args)
{
    const QString method = u"loeschen"_s;
    args::expectCount(args, 5, method);
    const QString firma = filterargs::company(args, method);
    const QString filter = filterargs::filterNumber(args, 1, method, true);
    const QString typ = args::filterType(args::text(args, 2, method));
    const qint64 pos = args::integer(args, 3, u"Positionsschlüssel"_s);
    const qint64 nr = args::integer(args, 4, u"Nummer"_s);
    callStore([&] { m_store->removeFilterEntry({firma, typ, filter}, pos, nr, m_session->changeAuthor()); });
}

void FilterObject::handOverToTills(const QVariantList& args)
{
    const QString method = u"SortimentKassa"_s;
    args::expectCount(args, 2, method);
    const QString firma = filterargs::company(args, method);
    const QString filter = filterargs::filterNumber(args, 1, method, true);
    callStore([&] { m_store->recordTillHandover(firma, filter, QDateTime::currentDateTimeUtc()); });
}

} // namespace korvexd
