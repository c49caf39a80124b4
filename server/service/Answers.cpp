/*
 * Converts stored 7-bit texts to display form and keeps the client's split characters out of them,
 * so one value can never be cut into several entries or fields.
 */
#include "service/Answers.h"

#include "store/TextForm.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::answers {

QString displayPiece(const QString& sevenBit)
{
    // The pieces of a "`" / char-255 list must contain neither separator; a filter field only has
    // to avoid "|".
    return textform::withoutSeparators(textform::toDisplay(sevenBit), QString(kEntrySeparator) + kFieldSeparator);
}

QString displayField(const QString& sevenBit)
{
    return textform::withoutSeparators(textform::toDisplay(sevenBit), u"|"_s);
}

QString codeList(const QList<CodeText>& list)
{
    QStringList entries;
    entries.reserve(list.size());
    for (const CodeText& item : list)
        entries.append(displayPiece(item.code) + kFieldSeparator + displayPiece(item.text));
    return entries.join(kEntrySeparator);
}

} // namespace korvexd::answers
