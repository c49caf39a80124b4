/*
 * Reads and checks the filter arguments of Filter.Auswahl's calls from a QVariantList. Each helper
 * takes the text at an index through args::text, trims a company, filter number or description,
 * bounds its length through args::storableText, and throws BadArguments naming the method for a
 * value it refuses. filter combines company (0), number (1) and type (2) into a FilterRef.
 * numberList and listText turn entry-number lists to and from text joined by kEntrySeparator.
 */
#include "service/FilterArguments.h"

#include "service/Answers.h"
#include "service/Arguments.h"
#include "service/Service.h"

#include <QSet>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::filterargs {
namespace {

constexpr qsizetype kMaxFilterNumber = 20;
constexpr qsizetype kMaxDescription = 100;

[[noreturn]] void bad(const QString& message)
{
    throw ServiceError(BadArguments, message);
}

} // namespace

QString company(const QVariantList& args, const QString& method)
{
    // The company is held to the same 20-character limit as a filter number.
    return args::storableText(args::text(args, 0, method).trimmed(), kMaxFilterNumber, u"Firma"_s);
}

QString filterNumber(const QVariantList& args, qsizetype i, const QString& method, bool required)
{
    const QString nr = args::storableText(args::text(args, i, method).trimmed(), kMaxFilterNumber, u"Filternummer"_s);
    // An empty number is refused only when required; otherwise the empty text is returned as it
    // is.
    if (required && nr.isEmpty())
        bad(u"%1: Filternummer fehlt"_s.arg(method));
    return nr;
}

QString newFilterNumber(const QVariantList& args, qsizetype i, const QString& method)
{
    const QString nr = filterNumber(args, i, method, true);
    if (!args::numberIn(nr))
        bad(u"%1: Filternummer \"%2\" ist keine Zahl"_s.arg(method, nr));
    // The trimmed text is returned, not the parsed value, so the number keeps the form the client
    // sent.
    return nr;
}

FilterRef filter(const QVariantList& args, const QString& method)
{
    // The number at 1 is required; the type at 2 goes to args::filterType untrimmed.
    return {company(args, method), args::filterType(args::text(args, 2, method)), filterNumber(args, 1, method, true)};
}

QString description(const QVariantList& args, qsizetype i, const QString& method)
{
    const QString text = args::storableText(args::text(args, i, method).trimmed(), kMaxDescription, u"Bezeichnung"_s);
    if (text.isEmpty())
        bad(u"%1: Bezeichnung fehlt"_s.arg(method));
    return text;
}

QList<qint64> numberList(const QVariantList& args, qsizetype i, const QString& method)
{
    const QString text = args::text(args, i, method);
    QList<qint64> numbers;
    QSet<qint64> seen;
    // Example: items "5", "7", "" and "5" give [5, 7]. The blank item is skipped, and seen drops
    // the second 5, so first occurrences keep their order.
    for (const QStringView item : QStringView(text).split(kEntrySeparator)) {
        if (item.trimmed().isEmpty())
            continue;
        const auto nr = args::numberIn(item.toString());
        if (!nr)
            bad(u"%1: \"%2\" ist keine Nummer"_s.arg(method, item.left(30).toString()));
        if (!seen.contains(*nr)) {
            seen.insert(*nr);
            numbers.append(*nr);
        }
    }
    return numbers;
}

QString listText(const QList<qint64>& numbers)
{
    QStringList texts;
    texts.reserve(numbers.size());
    for (const qint64 nr : numbers)
        texts.append(QString::number(nr));
    // An empty list gives an empty string, which numberList reads back as an empty list.
    return texts.join(kEntrySeparator);
}

} // namespace korvexd::filterargs
