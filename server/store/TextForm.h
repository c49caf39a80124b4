#pragma once

#include <QString>

// The store keeps German text in the suite's 7-bit form; these turn it into what the
// client shows and into search keys.
namespace korvexd::textform {

// 7-bit form to display form ("M}ller" -> "Müller"). No case change.
QString toDisplay(const QString& sevenBit);

// Display form to 7-bit form ("Müller" -> "M}ller"). No case change.
QString toSevenBit(const QString& display);

// Search key of a display text: upper case, then Ä Ö Ü ß spelled AE OE UE SS
// ("Gießkanne grün" -> "GIESSKANNE GRUEN"). Applying it twice changes nothing more.
QString searchKey(const QString& display);

// A display text made safe to travel inside a delimited answer: each of the given
// separator characters and every control character becomes a blank.
QString withoutSeparators(const QString& text, const QString& separators);

// Appends withoutSeparators(toDisplay(sevenBit), separator) in one pass, for answers built
// of many texts (a block of filter entries).
void appendDisplay(QString& out, QStringView sevenBit, QChar separator);

} // namespace korvexd::textform
