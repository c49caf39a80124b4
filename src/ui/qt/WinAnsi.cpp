#include "WinAnsi.h"

#include "HelveticaWidths.h"

namespace korvex {

int winAnsiCode(char16_t character)
{
    if ((character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff))
        return character;
    // The codes 0x80 to 0x9f hold typographic characters from all over Unicode.
    for (int code = 0x80; code < 0xa0; ++code)
        if (helvetica::WinAnsiToUnicode[code] == character && character != 0)
            return code;
    return -1;
}

} // namespace korvex
