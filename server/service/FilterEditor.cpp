/*
 * Implements FilterEditor's handlers. Each checks its argument count, reads its arguments through
 * filterargs and then runs one store call inside callStore, so a refused argument never reaches
 * the store. The handlers that change a filter pass the session's change author; stand, held and
 * nextNumber only read. m_session is the SessionContext that FilterObject also holds, and it
 * supplies the store. Answers are built from standText and listText.
 */
#include "service/FilterEditor.h"

#include "service/Answers.h"
#include "service/Arguments.h"
#include "service/FilterArguments.h"
#include "service/SessionContext.h"
#include "service/StoreCall.h"
#include "store/Store.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

QString standText(const FilterStand& stand)
{
    // Example: count 7, code "X1", name "Lager" and time T give "7|X1|Lager|T" when displayField
    // leaves code and name as they are; zeit is appended without displayField.
    return QString::number(stand.count) + u'|' + answers::displayField(stand.code) + u'|'
        + answers::displayField(stand.name) + u'|' + stand.zeit;
}

FilterEditor::FilterEditor(std::shared_ptr<SessionContext> session)
    : m_session(std::move(session))
{
}

QString FilterEditor::create(const QVariantList& args)
{
    const QString method = u"anlegen"_s;
    args::expectCount(args, 4, method);
    FilterRef filter = filterargs::filter(args, method);
    // filter() only requires a non-empty number, so it is replaced by the stricter digits-only
    // check of the number to be made.
    filter.nr = filterargs::newFilterNumber(args, 1, method);
    const QString text = filterargs::description(args, 3, method);
    return standText(
        callStore([&] { return m_session->store->createFilter(filter, text, m_session->changeAuthor()); }));
}

QString FilterEditor::rename(const QVariantList& args)
{
    const QString method = u"umbenennen"_s;
    args::expectCount(args, 4, method);
    const FilterRef filter = filterargs::filter(args, method);
    const QString text = filterargs::description(args, 3, method);
    return standText(
        callStore([&] { return m_session->store->renameFilter(filter, text, m_session->changeAuthor()); }));
}

QString FilterEditor::copy(const QVariantList& args)
{
    const QString method = u"kopieren"_s;
    args::expectCount(args, 5, method);
    const FilterRef filter = filterargs::filter(args, method);
    // The copy's number at 3 must be digits, while the source's number at 1 only needs to be
    // non-empty.
    const QString newNr = filterargs::newFilterNumber(args, 3, method);
    const QString text = filterargs::description(args, 4, method);
    return standText(
        callStore([&] { return m_session->store->copyFilter(filter, newNr, text, m_session->changeAuthor()); }));
}

QString FilterEditor::remove(const QVariantList& args)
{
    const QString method = u"entfernen"_s;
    // Takes only company, number and type, with no description.
    args::expectCount(args, 3, method);
    const FilterRef filter = filterargs::filter(args, method);
    return standText(
        callStore([&] { return m_session->store->deleteFilter(filter, m_session->changeAuthor()); }));
}

QString FilterEditor::stand(const QVariantList& args)
{
    const QString method = u"Stand"_s;
    args::expectCount(args, 3, method);
    const FilterRef filter = filterargs::filter(args, method);
    return standText(callStore([&] { return m_session->store->filterStand(filter); }));
}

QString FilterEditor::saveChanges(const QVariantList& args)
{
    const QString method = u"aendern"_s;
    args::expectCount(args, 6, method);
    const FilterRef filter = filterargs::filter(args, method);
    FilterChanges changes;
    // A blank expected count leaves expectedCount as FilterChanges sets it by default; only
    // non-blank text is parsed, and a refusal of it is labelled "erwarteter Stand".
    if (!args::text(args, 3, method).trimmed().isEmpty())
        changes.expectedCount = args::integer(args, 3, u"%1: erwarteter Stand"_s.arg(method));
    // Removals come from 4 and additions from 5, each deduplicated and kept in order by
    // numberList.
    changes.removals = filterargs::numberList(args, 4, method);
    changes.additions = filterargs::numberList(args, 5, method);
    const FilterChangesSaved saved =
        callStore([&] { return m_session->store->saveFilterChanges(filter, changes, m_session->changeAuthor()); });
    // The Stand's four fields are followed by the already-held and not-held lists, so the answer
    // has six "|"-separated fields and the last two may be empty.
    return standText(saved.stand) + u'|' + filterargs::listText(saved.alreadyHeld) + u'|'
        + filterargs::listText(saved.notHeld);
}

QString FilterEditor::held(const QVariantList& args)
{
    const QString method = u"Vorhanden"_s;
    args::expectCount(args, 4, method);
    const FilterRef filter = filterargs::filter(args, method);
    const QList<qint64> numbers = filterargs::numberList(args, 3, method);
    // Answers, joined by kEntrySeparator, the numbers the store reports for the filter.
    return filterargs::listText(callStore([&] { return m_session->store->heldNumbers(filter, numbers); }));
}

QString FilterEditor::nextNumber(const QVariantList& args)
{
    const QString method = u"NaechsteNummer"_s;
    args::expectCount(args, 2, method);
    const QString firma = filterargs::company(args, method);
    const QString typ = args::filterType(args::text(args, 1, method));
    // highest starts at 0, so a company and type with no numbers, or only unreadable ones, get
    // "1".
    qint64 highest = 0;
    const QStringList numbers = callStore([&] { return m_session->store->filterNumbersInUse(firma, typ); });
    for (const QString& nr : numbers)
        highest = std::max(highest, args::numberIn(nr).value_or(0));
    constexpr qint64 kLargest = 999'999'999'999'999'999; // 18 digits
    // Example: "3", "17" and "abc" give "18". Once the highest reaches 18 nines, the next number
    // would need 19 digits, so an empty string is answered.
    return highest >= kLargest ? QString() : QString::number(highest + 1);
}

} // namespace korvexd
