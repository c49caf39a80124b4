#pragma once

#include <QString>

#include <optional>

namespace korvex {

class TextBox;

// Field `index` (from 1) of `text` split at the one-character `delimiter`.
// An empty text gives ""; an empty or missing field gives `fallback`.
QString FieldOf(const QString& text, const QString& delimiter, int index, const QString& fallback = {});

// Field `index` (from 1) of `text` split at `delimiter`, as a view into the text: empty
// when the field is empty or missing. Costs no copy, for loops over many rows.
QStringView FieldView(QStringView text, QChar delimiter, int index);

// Replaces `find` by `replacement`, left to right, never re-reading replaced text.
// Without wholeStrings only the first character of find and replacement count.
// Throws KorvexError::overflow() for texts longer than 255 characters.
QString ReplaceText(const QString& text, const QString& find, const QString& replacement,
                    std::optional<bool> wholeStrings = std::nullopt);

// XOR 3 on every character code; applying it twice gives the text back.
// Throws KorvexError::overflow() for texts longer than 255 characters.
QString ScrambleText(const QString& text);

// Whether `text` is one or more of the digits 0-9 (no sign, no blanks, no digits of
// other scripts): the form of article, customer, supplier and group numbers.
bool IsDigits(const QString& text);

// Selects the box's whole text and, unless keepFocus, gives it the focus.
void SelectAllText(TextBox& box, bool keepFocus);

} // namespace korvex
