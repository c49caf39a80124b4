#include "FilterEntryReader.h"

#include "db/client/DbClient.h"
#include "db/core/KorvexError.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

KorvexError badBlock(const QString& why)
{
    return KorvexError(KorvexError::ProtocolViolation, u"Ungültige Antwort des Servers auf PosLesenBlock: "_s + why);
}

} // namespace

QList<FilterEntryReader::AnswerView> FilterEntryReader::splitBlock(QStringView block, int count)
{
    // An empty answer, as an empty single read's, ends the filter.
    if (block.isEmpty())
        return {AnswerView{}};
    // Every entry's answer holds exactly one "|" (rows never do): the fields alternate
    // cursor and row.
    QList<AnswerView> answers;
    answers.reserve(qMin<qsizetype>(count, block.size() / 4 + 1));
    // std::find rather than indexOf: an entry's fields are short, and indexOf's set-up
    // costs more than the search itself there.
    const char16_t* const end = block.utf16() + block.size();
    for (const char16_t* at = block.utf16();;) {
        const char16_t* const bar = std::find(at, end, u'|');
        if (bar == end)
            throw badBlock(u"ungerade Feldzahl %1"_s.arg(answers.size() * 2 + 1));
        if (!answers.isEmpty() && answers.constLast().cursor.isEmpty())
            throw badBlock(u"Einträge nach dem Ende des Filters"_s);
        const char16_t* const next = std::find(bar + 1, end, u'|');
        answers.append({QStringView(at, bar), QStringView(bar + 1, next)});
        if (next == end)
            break;
        at = next + 1;
    }
    if (answers.size() > count)
        throw badBlock(u"%1 Einträge statt höchstens %2"_s.arg(answers.size()).arg(count));
    return answers;
}

QList<FilterEntryReader::Answer> FilterEntryReader::parseBlock(const QString& block, int count)
{
    QList<Answer> answers;
    for (const AnswerView& answer : splitBlock(block, count))
        answers.append({answer.cursor.toString(), answer.row.toString()});
    return answers;
}

FilterEntryReader::Block FilterEntryReader::read(DbObject& filter, const QString& firma, const QString& number,
                                                 const QString& typ, const QString& cursor, int count)
{
    if (count < 1)
        return {};
    Block block{filter.call(u"PosLesenBlock"_s, {firma, number, typ, cursor, qint64(count)}).toString(), {}};
    block.answers = splitBlock(block.text, count);
    return block;
}

} // namespace korvex
