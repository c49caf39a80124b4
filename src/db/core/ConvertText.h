#pragma once

#include <QString>

#include <optional>

namespace korvex {

// Converts between the server's 7-bit German text and display text, by mode:
// "KORVEX", "KORVEXSZ", "GUIKORVEX", "KORVEXSUCHE", "RTF"; any other mode only upper-cases.
// upperCase missing counts as true. Upper-casing is per character ("ß" stays "ß").
QString ConvertText(const QString& text, const QString& mode, std::optional<bool> upperCase = std::nullopt);

} // namespace korvex
