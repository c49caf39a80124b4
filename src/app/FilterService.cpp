/*
 * Wraps the server object Filter.Auswahl. Each call opens a scoped database access, creates the
 * object, puts the session's company before the arguments and returns the answer as text. The
 * writes (aendern, anlegen, umbenennen, kopieren, entfernen) must answer a Stand, "count|user
 * code|user name|time", which FilterStand::parse reads; any other answer throws ProtocolViolation.
 * Lists of numbers travel as one text joined by a single separator character.
 */
#include "FilterService.h"

#include "db/client/DbClient.h"
#include "db/core/ConvertText.h"
#include "db/core/KorvexError.h"
#include "protocol/ErrorNumber.h"
#include "db/core/TextUtil.h"
#include "db/session/ScopedDbAccess.h"
#include "db/session/cacheapi.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

const QChar ListSeparator = QChar(0xFF);

} // namespace

std::optional<FilterStand> FilterStand::parse(const QString& answer)
{
    FilterStand stand;
    bool number = false;
    // Fields are counted from 1. A lone "12" parses as a number but is still refused because it
    // holds no '|'; "12|ab|Name|…" gives count 12.
    stand.count = FieldOf(answer, u"|"_s, 1).toLongLong(&number);
    if (!number || !answer.contains(u'|'))
        return std::nullopt;
    stand.userCode = FieldOf(answer, u"|"_s, 2);
    stand.userName = FieldOf(answer, u"|"_s, 3);
    // A time that does not parse stays invalid, and when() then gives an empty text.
    stand.time = QDateTime::fromString(FieldOf(answer, u"|"_s, 4), Qt::ISODateWithMs);
    return stand;
}

QString FilterStand::who() const
{
    return userName.isEmpty() ? userCode : userName;
}

QString FilterStand::when() const
{
    return time.isValid() ? time.toLocalTime().toString(u"dd.MM.yyyy HH:mm"_s) : QString();
}

FilterService::FilterService(cacheapi& api)
    : m_api(api)
{
}

QString FilterService::joinList(const QStringList& items)
{
    return items.join(ListSeparator);
}

QStringList FilterService::splitList(const QString& list)
{
    // Empty parts are skipped, so an empty text or a doubled separator adds no empty number.
    return list.split(ListSeparator, Qt::SkipEmptyParts);
}

QString FilterService::call(const QString& method, const QVariantList& args)
{
    // The access lives only until this call returns.
    ScopedDbAccess access(m_api, false, false);
    const std::unique_ptr<DbObject> filter = m_api.factory().newObject(u"Filter.Auswahl"_s);
    QVariantList withCompany{m_api.session().Firma};
    withCompany.append(args);
    return filter->call(method, withCompany).toString();
}

std::optional<FilterStand> FilterService::stand(const QString& typ, const QString& filter)
{
    try {
        // A server without the method gives nullopt, the same as an answer that is no Stand; every
        // other server error goes on to the caller.
        return FilterStand::parse(call(u"Stand"_s, {filter, typ}));
    } catch (const KorvexError& error) {
        if (error.number() == protocol::UnknownMethod)
            return std::nullopt;
        throw;
    }
}

// A write's answer; one that is no Stand means the write's outcome is unknown.
FilterStand FilterService::written(const QString& method, const QString& answer)
{
    const std::optional<FilterStand> stand = FilterStand::parse(answer);
    if (!stand)
        throw KorvexError(KorvexError::ProtocolViolation,
                          u"Filter.Auswahl %1: unerwartete Antwort \"%2\""_s.arg(method, answer.left(80)));
    return *stand;
}

FilterSaveResult FilterService::save(const QString& typ, const QString& filter, std::optional<qint64> expectedCount,
                                     const QStringList& removals, const QStringList& additions)
{
    // No expected count sends an empty text; 42 sends "42".
    const QVariant expected = expectedCount ? QVariant(QString::number(*expectedCount)) : QVariant(QString());
    const QString answer = call(u"aendern"_s, {filter, typ, expected, joinList(removals), joinList(additions)});
    // The braced list is evaluated left to right, so a missing Stand throws before fields 5 and 6
    // are split into the result's two lists.
    return {written(u"aendern"_s, answer), splitList(FieldOf(answer, u"|"_s, 5)),
            splitList(FieldOf(answer, u"|"_s, 6))};
}

QStringList FilterService::held(const QString& typ, const QString& filter, const QStringList& numbers)
{
    // An empty list makes no server call and opens no access.
    if (numbers.isEmpty())
        return {};
    return splitList(call(u"Vorhanden"_s, {filter, typ, joinList(numbers)}));
}

QString FilterService::nextNumber(const QString& typ)
{
    // The answer is returned as it comes, unchecked.
    return call(u"NaechsteNummer"_s, {typ});
}

FilterStand FilterService::create(const QString& typ, const QString& filter, const QString& description)
{
    // Only the description goes through ConvertText, as in rename and copy; number and type are
    // sent unchanged.
    return written(u"anlegen"_s, call(u"anlegen"_s, {filter, typ, ConvertText(description, u"GUIKORVEX"_s, false)}));
}

FilterStand FilterService::rename(const QString& typ, const QString& filter, const QString& description)
{
    return written(u"umbenennen"_s,
                   call(u"umbenennen"_s, {filter, typ, ConvertText(description, u"GUIKORVEX"_s, false)}));
}

FilterStand FilterService::copy(const QString& typ, const QString& filter, const QString& newFilter,
                                const QString& newDescription)
{
    return written(u"kopieren"_s, call(u"kopieren"_s, {filter, typ, newFilter,
                                                        ConvertText(newDescription, u"GUIKORVEX"_s, false)}));
}

FilterStand FilterService::remove(const QString& typ, const QString& filter)
{
    // Like the other writes, an answer that is no Stand throws.
    return written(u"entfernen"_s, call(u"entfernen"_s, {filter, typ}));
}

} // namespace korvex
