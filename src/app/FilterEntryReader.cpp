#include "FilterEntryReader.h"

#include "db/client/DbClient.h"
#include "db/core/KorvexError.h"

#include <QStringView>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

constexpr int UnknownMethod = 5004;

KorvexError badBlock(const QString& why)
{
    return KorvexError(KorvexError::ProtocolViolation, u"Ungültige Antwort des Servers auf PosLesenBlock: "_s + why);
}

} // namespace

QString FilterEntryReader::singleReadMethod(const QString& typ)
{
    if (typ == u"K"_s)
        return u"KundPosLesen"_s;
    if (typ == u"L"_s)
        return u"LiefPosLesen"_s;
    return u"ArtPosLesen"_s;
}

QList<FilterEntryReader::Answer> FilterEntryReader::parseBlock(const QString& block, int count)
{
    // An empty answer, as an empty single read's, ends the filter.
    if (block.isEmpty())
        return {Answer{}};
    // Every entry's answer holds exactly one "|" (rows never do): the fields alternate
    // cursor and row.
    const QList<QStringView> fields = QStringView(block).split(u'|');
    if (fields.size() % 2 != 0)
        throw badBlock(u"ungerade Feldzahl %1"_s.arg(fields.size()));
    QList<Answer> answers;
    answers.reserve(fields.size() / 2);
    for (qsizetype i = 0; i < fields.size(); i += 2) {
        if (!answers.isEmpty() && answers.constLast().cursor.isEmpty())
            throw badBlock(u"Einträge nach dem Ende des Filters"_s);
        answers.append({fields.at(i).toString(), fields.at(i + 1).toString()});
    }
    if (answers.size() > count)
        throw badBlock(u"%1 Einträge statt höchstens %2"_s.arg(answers.size()).arg(count));
    return answers;
}

QList<FilterEntryReader::Answer> FilterEntryReader::read(DbObject& filter, const QString& firma,
                                                         const QString& number, const QString& typ,
                                                         const QString& cursor, int count)
{
    if (count < 1)
        return {};
    if (m_blocksRefused)
        return readOneByOne(filter, firma, number, typ, cursor, count);
    QString block;
    try {
        block = filter.call(u"PosLesenBlock"_s, {firma, number, typ, cursor, qint64(count)}).toString();
    } catch (const KorvexError& error) {
        if (error.number() != UnknownMethod)
            throw;
        // A korvexd from before blocks: one call per entry, as long as this reader lives.
        m_blocksRefused = true;
        return readOneByOne(filter, firma, number, typ, cursor, count);
    }
    return parseBlock(block, count);
}

QList<FilterEntryReader::Answer> FilterEntryReader::readOneByOne(DbObject& filter, const QString& firma,
                                                                 const QString& number, const QString& typ,
                                                                 const QString& cursor, int count)
{
    const QString method = singleReadMethod(typ);
    QList<Answer> answers;
    QString at = cursor;
    while (answers.size() < count) {
        const QString answer = filter.call(method, {firma, number, at}).toString();
        const qsizetype bar = answer.indexOf(u'|');
        Answer entry{bar < 0 ? answer : answer.left(bar), bar < 0 ? QString() : answer.mid(bar + 1)};
        at = entry.cursor;
        answers.append(std::move(entry));
        if (at.isEmpty())
            break;
    }
    return answers;
}

} // namespace korvex
