#include "service/FilterObject.h"

#include "service/Arguments.h"
#include "service/ObjectErrors.h"
#include "service/StoreCall.h"
#include "store/Store.h"
#include "store/TextForm.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

constexpr qsizetype kMaxFilterNumber = 20;

QString company(const QVariantList& args, const QString& method)
{
    return args::storableText(args::company(args, 0, method), kMaxFilterNumber, u"Firma"_s);
}

// The filter number as typed in the client's combo; blanks around do not count.
QString filterNumber(const QVariantList& args, qsizetype i, const QString& method, bool required)
{
    const QString nr = args::storableText(args::text(args, i, method).trimmed(), kMaxFilterNumber, u"Filternummer"_s);
    if (required && nr.isEmpty())
        throw ServiceError(BadArguments, u"%1: Filternummer fehlt"_s.arg(method));
    return nr;
}

// A row of a filter answer travels between "|" and line feeds.
QString rowText(const QString& sevenBit)
{
    return textform::withoutSeparators(textform::toDisplay(sevenBit), u"|"_s);
}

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
    return {company(args, method), typ, filterNumber(args, 1, method, false),
        cursor.isEmpty() ? 0 : args::integer(QVariant(cursor), u"Cursor"_s)};
}

// Answer: next cursor, "|", then number, line feed, description, line feed, position
// key. The cursor is the position key of the entry handed out; "|" alone ends the list.
QString entryAnswer(const std::optional<FilterEntry>& entry)
{
    if (!entry)
        return u"|"_s;
    const QString pos = QString::number(entry->pos);
    return pos + u'|' + QString::number(entry->nr) + u'\n' + rowText(entry->bezeichnung) + u'\n' + pos;
}

} // namespace

FilterObject::FilterObject(std::shared_ptr<Store> store)
    : MethodObject(u"Filter.Auswahl"_s)
    , m_store(std::move(store))
    , m_readAhead(m_store, entryAnswer)
{
}

const std::array<Method<FilterObject>, 7>& FilterObject::methods()
{
    using Args = const QVariantList&;
    static const std::array<Method<FilterObject>, 7> table{{
        {u"ArtPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"A"_s, u"ArtPosLesen"_s, a); }},
        {u"KundPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"K"_s, u"KundPosLesen"_s, a); }},
        {u"LiefPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"L"_s, u"LiefPosLesen"_s, a); }},
        {u"GetBezeich", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.describe(a); }},
        {u"speichern", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant {
             f.addEntry(a);
             return QVariant();
         }},
        {u"loeschen", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant {
             f.removeEntry(a);
             return QVariant();
         }},
        {u"SortimentKassa", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant {
             f.handOverToTills(a);
             return QVariant();
         }},
    }};
    return table;
}

QVariant FilterObject::call(const QString& method, const QVariantList& args)
{
    return methodOf(methods(), method).run(*this, args);
}

Demand FilterObject::callDemand(const QString& method, const QVariantList& args) const
{
    const Method<FilterObject>& m = methodOf(methods(), method);
    return demandOf(m.access, m.company, args);
}

QString FilterObject::readEntry(const QString& typ, const QString& method, const QVariantList& args)
{
    return m_readAhead.take(readPosition(method, typ, args));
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
    const QString firma = company(args, method);
    const QString typ = args::filterType(args::text(args, 1, method));
    const auto nr = args::numberIn(args::text(args, 2, method));
    if (!nr)
        return QString();
    return rowText(callStore([&] { return m_store->description(firma, typ, *nr); }).value_or(QString()));
}

void FilterObject::addEntry(const QVariantList& args)
{
    const QString method = u"speichern"_s;
    args::expectCount(args, 4, method);
    const QString firma = company(args, method);
    const QString filter = filterNumber(args, 1, method, true);
    // Saving may create the filter, so only a number may name it: digits, nothing else.
    if (!args::numberIn(filter))
        throw ServiceError(BadArguments, u"speichern: Filternummer \"%1\" ist keine Zahl"_s.arg(filter));
    const QString typ = args::filterType(args::text(args, 2, method));
    const QString number = args::text(args, 3, method);
    if (number.trimmed().isEmpty())
        return; // a grid row left without a number: nothing to store
    const qint64 nr = args::integer(QVariant(number), u"Nummer"_s);
    if (!callStore([&] { return m_store->description(firma, typ, nr); }))
        throw ServiceError(BadArguments, u"speichern: Nummer %1 (Typ %2) ist nicht vorhanden"_s.arg(nr).arg(typ));
    callStore([&] { m_store->addFilterEntry(firma, typ, filter, nr); });
}

void FilterObject::removeEntry(const QVariantList& args)
{
    const QString method = u"loeschen"_s;
    args::expectCount(args, 5, method);
    const QString firma = company(args, method);
    const QString filter = filterNumber(args, 1, method, true);
    const QString typ = args::filterType(args::text(args, 2, method));
    const qint64 pos = args::integer(args, 3, u"Positionsschlüssel"_s);
    const qint64 nr = args::integer(args, 4, u"Nummer"_s);
    callStore([&] { m_store->removeFilterEntry(firma, typ, filter, pos, nr); });
}

void FilterObject::handOverToTills(const QVariantList& args)
{
    const QString method = u"SortimentKassa"_s;
    args::expectCount(args, 2, method);
    const QString firma = company(args, method);
    const QString filter = filterNumber(args, 1, method, true);
    callStore([&] { m_store->recordTillHandover(firma, filter, QDateTime::currentDateTimeUtc()); });
}

} // namespace korvexd
