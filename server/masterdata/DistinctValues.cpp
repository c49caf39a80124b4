#include "masterdata/DistinctValues.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {
namespace {

// A number of the file is digits, never below 0: -1 stands for NULL among numbers.
constexpr qint64 kNullNumber = -1;

bool isEmpty(const QVariant& value)
{
    if (value.isNull())
        return true;
    return value.typeId() == QMetaType::QString && static_cast<const QString*>(value.constData())->isEmpty();
}

} // namespace

void DistinctValues::add(const QVariantList& tuple, bool skipEmpty)
{
    if (m_overflowed)
        return;
    // Tuples of one or two numbers (or NULLs), the usual, are told apart without a text.
    bool numbers = tuple.size() <= 2;
    std::pair<qint64, qint64> pair{kNullNumber, kNullNumber};
    for (qsizetype i = 0; i < tuple.size(); ++i) {
        const QVariant& value = tuple.at(i);
        if (isEmpty(value) && skipEmpty)
            return;
        if (value.typeId() == QMetaType::LongLong)
            (i == 0 ? pair.first : pair.second) = value.toLongLong();
        else if (!value.isNull())
            numbers = false;
    }
    QString signature;
    if (!numbers) {
        for (const QVariant& value : tuple) // each value ends in a character no value holds
            signature += value.isNull() ? u"\u0001"_s : value.toString() + u'\u0000';
    }
    if (numbers ? m_numbers.contains(pair) : m_texts.contains(signature))
        return;
    if (m_tuples.size() == kLimit) {
        m_overflowed = true;
        m_numbers = {};
        m_texts = {};
        m_tuples = {};
        return;
    }
    if (numbers)
        m_numbers.insert(pair);
    else
        m_texts.insert(signature);
    m_tuples.append(tuple);
}

} // namespace korvexd::masterdata
