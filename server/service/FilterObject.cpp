#include "service/FilterObject.h"

#include "service/Answers.h"
#include "service/Arguments.h"
#include "service/FilterArguments.h"
#include "service/ObjectErrors.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "service/TillPublisher.h"
#include "store/Store.h"
#include "store/TextForm.h"

#include <QDateTime>

#include <algorithm>
#include <charconv>

using namespace Qt::Literals::StringLiterals;

namespace korvexd {
namespace {

FilterPosition readPosition(const QString& method, const QString& typ, const QVariantList& args)
{
    args::expectCount(args, 3, method);
    const QString cursor = args::text(args, 2, method).trimmed();
    return {filterargs::company(args, method), typ, filterargs::filterNumber(args, 1, method, false),
        cursor.isEmpty() ? 0 : args::integer(QVariant(cursor), u"Cursor"_s)};
}

// Appends the digits of a number: no string of its own for each.
void appendNumber(QString& out, qint64 number)
{
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.append(QLatin1StringView(digits, end - digits));
}

// Answer: next cursor, "|", then number, line feed, description, line feed, position
// key. The cursor is the position key of the entry handed out; "|" alone ends the list.
void appendEntryAnswer(QString& out, const std::optional<FilterEntry>& entry)
{
    if (!entry) {
        out += u'|';
        return;
    }
    appendNumber(out, entry->pos);
    out += u'|';
    appendNumber(out, entry->nr);
    out += u'\n';
    textform::appendDisplay(out, entry->bezeichnung, u'|');
    out += u'\n';
    appendNumber(out, entry->pos);
}

QString entryAnswer(const std::optional<FilterEntry>& entry)
{
    QString answer;
    appendEntryAnswer(answer, entry);
    return answer;
}

// A block of entries: the answers that as many reads one entry each would give, in order,
// joined by "|"; after the filter's last entry the end's answer ("|") closes the block.
// All of them come from one store query, so a block shows the filter as it was then.
QString blockAnswer(const QList<FilterEntry>& entries, bool endsTheFilter)
{
    QString block;
    block.reserve(entries.size() * 48 + 2);
    for (const FilterEntry& entry : entries) {
        if (!block.isEmpty())
            block += u'|';
        appendEntryAnswer(block, entry);
    }
    if (endsTheFilter) {
        if (!block.isEmpty())
            block += u'|';
        appendEntryAnswer(block, std::nullopt);
    }
    return block;
}

} // namespace

FilterObject::FilterObject(std::shared_ptr<SessionContext> session, std::shared_ptr<const TillPublisher> tills)
    : MethodObject(u"Filter.Auswahl"_s)
    , m_session(std::move(session))
    , m_store(m_session->store)
    , m_tills(std::move(tills))
    , m_readAhead(m_store, entryAnswer)
    , m_editor(m_session)
{
}

const std::array<Method<FilterObject>, 16>& FilterObject::methods()
{
    using Args = const QVariantList&;
    static const std::array<Method<FilterObject>, 16> table{{
        {u"ArtPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"A"_s, u"ArtPosLesen"_s, a); }},
        {u"KundPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"K"_s, u"KundPosLesen"_s, a); }},
        {u"LiefPosLesen", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.readEntry(u"L"_s, u"LiefPosLesen"_s, a); }},
        {u"PosLesenBlock", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.readBlock(a); }},
        {u"GetBezeich", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.describe(a); }},
        {u"speichern", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant {
             f.addEntry(a);
             return QVariant();
         }},
        {u"loeschen", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant {
             f.removeEntry(a);
             return QVariant();
         }},
        {u"SortimentKassa", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.handOverToTills(a); }},
        // The filter management: FilterEditor's handlers, behind the same gate.
        {u"anlegen", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.m_editor.create(a); }},
        {u"umbenennen", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.m_editor.rename(a); }},
        {u"kopieren", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.m_editor.copy(a); }},
        {u"entfernen", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.removeFilter(a); }},
        {u"Stand", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.m_editor.stand(a); }},
        {u"aendern", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.m_editor.saveChanges(a); }},
        {u"Vorhanden", Access::SignedOn, 0, [](FilterObject& f, Args a) -> QVariant { return f.m_editor.held(a); }},
        {u"NaechsteNummer", Access::SignedOn, 0,
            [](FilterObject& f, Args a) -> QVariant { return f.m_editor.nextNumber(a); }},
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

QString FilterObject::readBlock(const QVariantList& args)
{
    const QString method = u"PosLesenBlock"_s;
    args::expectCount(args, 5, method);
    const QString typ = args::filterType(args::text(args, 2, method));
    const QString cursor = args::text(args, 3, method).trimmed();
    const FilterPosition at{filterargs::company(args, method), typ,
        filterargs::filterNumber(args, 1, method, false),
        cursor.isEmpty() ? 0 : args::integer(QVariant(cursor), u"Cursor"_s)};
    const qint64 asked = args::integer(args, 4, u"Anzahl"_s);
    if (asked < 1)
        throw ServiceError(BadArguments, u"%1: Anzahl %2 ungültig (ab 1)"_s.arg(method).arg(asked));
    const int count = int(std::min<qint64>(asked, kMostPerBlock));
    const QList<FilterEntry> entries =
        callStore([&] { return m_store->filterEntriesAfter(at.firma, at.typ, at.filter, at.after, count); });
    return blockAnswer(entries, entries.size() < count);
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

// Answers the number of entries published to the tills' folder, or null when korvexd
// publishes nowhere (the hand-over is only recorded). A filter that is not there answers
// UnknownFilter, after its file, if any, has left the tills' folder.
QVariant FilterObject::handOverToTills(const QVariantList& args)
{
    const QString method = u"SortimentKassa"_s;
    args::expectCount(args, 2, method);
    const QString firma = filterargs::company(args, method);
    const QString filter = filterargs::filterNumber(args, 1, method, true);
    std::optional<qint64> published;
    if (m_tills) {
        // Both name a folder and a file of the tills' folder. The gate made sure the company is
        // the signed-on one, not that it is fit to name a folder: the store takes any text.
        if (!args::numberIn(firma))
            throw ServiceError(BadArguments, u"SortimentKassa: Firma \"%1\" ist keine Zahl"_s.arg(firma));
        if (!args::numberIn(filter))
            throw ServiceError(BadArguments, u"SortimentKassa: Filternummer \"%1\" ist keine Zahl"_s.arg(filter));
        published = callStore([&] { return m_tills->publish(*m_store, firma, filter); });
    }
    callStore([&] { m_store->recordTillHandover(firma, filter, QDateTime::currentDateTimeUtc(), published); });
    return published ? QVariant(*published) : QVariant();
}

// A deleted article filter leaves the tills' folder with it: the tills stop selling it.
QString FilterObject::removeFilter(const QVariantList& args)
{
    const QString stand = m_editor.remove(args);
    const FilterRef filter = filterargs::filter(args, u"entfernen"_s);
    if (m_tills && filter.typ == u"A"_s && args::numberIn(filter.firma) && args::numberIn(filter.nr))
        callStore([&] { return m_tills->publish(*m_store, filter.firma, filter.nr); });
    return stand;
}

} // namespace korvexd
