/*
 * Finds a character's WinAnsiEncoding code by a linear search of the table's codes 0x80 to 0x9f.
 */
#include "WinAnsi.h"

#include "HelveticaWidths.h"

namespace korvex {

int typographicWinAnsiCode(char16_t character)
{
    for (int code = 0x80; code < 0xa0; ++code)
        if (helvetica::WinAnsiToUnicode[code] == character && character != 0)
            return code;
    return -1;
}

} // namespace korvex
