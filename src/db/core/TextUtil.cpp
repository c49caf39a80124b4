#include "TextUtil.h"

#include "KorvexError.h"
#include "ui/TextBox.h"

#include <algorithm>

namespace korvex {

namespace {

// The replacement and scrambling walks count positions in a byte.
constexpr qsizetype MaxWalkLength = 255;

void checkWalkLength(const QString& text)
{
    if (text.size() > MaxWalkLength)
        throw KorvexError::overflow();
}

} // namespace

QString FieldOf(const QString& text, const QString& delimiter, int index, const QString& fallback)
{
    if (text.isEmpty())
        return {};
    if (index < 1)
        return fallback;

    // Only a one-character delimiter can ever match; any other leaves the text one field.
    if (delimiter.size() != 1)
        return index == 1 ? text : fallback;

    const QStringView field = FieldView(text, delimiter.front(), index);
    return field.isEmpty() ? fallback : field.toString();
}

QStringView FieldView(QStringView text, QChar delimiter, int index)
{
    if (index < 1)
        return {};
    // std::find rather than indexOf: the fields are short, and indexOf's set-up costs more
    // than the search itself there.
    const char16_t* const end = text.utf16() + text.size();
    const char16_t* start = text.utf16();
    for (int field = 1; field < index; ++field) {
        start = std::find(start, end, delimiter.unicode());
        if (start == end)
            return {};
        ++start;
    }
    return QStringView(start, std::find(start, end, delimiter.unicode()));
}

QString ReplaceText(const QString& text, const QString& find, const QString& replacement,
                    std::optional<bool> wholeStrings)
{
    checkWalkLength(text);

    const bool whole = wholeStrings.value_or(false);
    const QString pattern = whole ? find : find.left(1);
    const QString insert = whole ? replacement : replacement.left(1);
    // An empty pattern would match everywhere without advancing; nothing to replace.
    if (pattern.isEmpty())
        return text;

    QString result;
    result.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (QStringView(text).mid(pos).startsWith(pattern)) {
            result += insert;
            pos += pattern.size();
        } else {
            result += text.at(pos);
            ++pos;
        }
    }
    return result;
}

QString ScrambleText(const QString& text)
{
    checkWalkLength(text);

    QString result = text;
    for (QChar& ch : result)
        ch = QChar(char16_t(ch.unicode() ^ 3u));
    return result;
}

bool IsDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

void SelectAllText(TextBox& box, bool keepFocus)
{
    box.setSelection(0, int(box.text().size()));
    if (keepFocus)
        return;
    // A box that cannot take the focus yet (window not shown) is no reason to fail the caller.
    (void)box.setFocus();
}

} // namespace korvex
