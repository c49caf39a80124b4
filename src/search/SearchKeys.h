#pragma once

#include "db/core/ConvertText.h"

#include <QString>
#include <QtGlobal>

namespace korvex {

// Key codes as the dialogs' key handlers receive them.
enum SearchKey : int { KeyEnter = 13, KeyEscape = 27, KeyHome = 36 };

// Row colours of the hit lists (0x00BBGGRR): odd rows light yellow, even rows white.
inline quint32 hitRowColor(int row)
{
    return row % 2 != 0 ? 0x00B4FFFFu : 0x00FFFFFFu;
}

// A typed search text as the search fields keep it: upper case, umlauts and "ß" written
// out ("AE" ... "SS"), at most 18 characters.
inline QString searchFieldKey(const QString& typed)
{
    return ConvertText(typed, QStringLiteral("KORVEXSUCHE"), true).left(18);
}

} // namespace korvex
