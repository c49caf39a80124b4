#pragma once

namespace korvex {

// The code among 0x80 to 0x9f of WinAnsiEncoding, which hold typographic characters from
// all over Unicode (€, „, “, –, … and so on), or -1.
int typographicWinAnsiCode(char16_t character);

// The WinAnsiEncoding code of a character (the encoding of the PDF standard fonts that
// our PDF writer uses), or -1 when the encoding has none for it: control characters and
// everything outside Latin-1 but the typographic characters above. Inline for printable
// Latin-1, which is nearly every character of a German print.
inline int winAnsiCode(char16_t character)
{
    if ((character >= 0x20 && character < 0x7f) || (character >= 0xa0 && character <= 0xff))
        return character;
    return typographicWinAnsiCode(character);
}

} // namespace korvex
