#pragma once

namespace korvex {

// The WinAnsiEncoding code of a character (the encoding of the PDF standard fonts that
// our PDF writer uses), or -1 when the encoding has none for it: control characters and
// everything outside Latin-1 but the few Windows-1252 adds (€, „, “, –, … and so on).
int winAnsiCode(char16_t character);

} // namespace korvex
