#pragma once

#include <QtGlobal>
#include <array>

namespace korvex::helvetica {

// The metrics of the PDF standard fonts Helvetica and Helvetica-Bold by WinAnsiEncoding
// code (HelveticaWidths.cpp, generated from the fonts' AFM files).
extern const std::array<quint16, 256> RegularWidths;
extern const std::array<quint16, 256> BoldWidths;
extern const std::array<char16_t, 256> WinAnsiToUnicode;

// Height of a capital letter in 1/1000 em, from the same AFM files.
constexpr int CapHeight = 729;

} // namespace korvex::helvetica
