#pragma once

#include <QChar>
#include <QString>

#include "store/StoreRecords.h"

#include <QList>

// Separators of the delimited answers the client splits, and the text form they carry.
namespace korvexd {

inline constexpr QChar kEntrySeparator = QChar(0xff); // between list entries
inline constexpr QChar kFieldSeparator = QChar(u'`'); // between fields of an entry

namespace answers {

// A stored 7-bit text in display form, safe inside an entry of a "`" / char-255 list.
QString displayPiece(const QString& sevenBit);

// A stored 7-bit text in display form, safe between the "|" of a filter answer.
QString displayField(const QString& sevenBit);

// "code`description" entries joined by char 255, descriptions in display form.
QString codeList(const QList<CodeText>& list);

} // namespace answers
} // namespace korvexd
