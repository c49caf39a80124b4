#pragma once

#include <QString>

#include <optional>

namespace korvex {

// Converts between the server's 7-bit German text and display text, by mode:
// "KORVEX", "KORVEXSZ", "GUIKORVEX", "KORVEXSUCHE", "RTF"; any other mode only upper-cases.
// upperCase missing counts as true. Upper-casing is per character ("ß" stays "ß").
// Replacements run in a fixed order, each over the whole text, so a text longer than
// 255 characters (before or after an expanding step such as "ß" -> "SS") throws
// KorvexError::overflow() like ReplaceText does; other modes never throw.
QString ConvertText(const QString& text, const QString& mode, std::optional<bool> upperCase = std::nullopt);

} // namespace korvex
