/*
 * Upper-cases the text per code point unless upperCase is false. It then applies one fixed
 * replacement table chosen by the mode name. The tables map bracket characters to German umlauts
 * or back, expand umlauts into two letters, or turn them into RTF hex escapes.
 */
#include "ConvertText.h"

#include "TextUtil.h"

#include <initializer_list>
#include <utility>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

using Replacements = std::initializer_list<std::pair<QString, QString>>;

// Character by character, so "ß" stays one letter instead of becoming "SS".
QString upperPerCharacter(const QString& text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        // A surrogate pair is upper-cased as one code point. A lone surrogate goes through
        // QChar::toUpper as it stands.
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(ch, text.at(i + 1)));
            result += QString::fromUcs4(&upper, 1);
            ++i;
        } else {
            result += ch.toUpper();
        }
    }
    return result;
}

// Each pair runs over the whole text before the next one, in table order.
QString replaceAll(QString text, Replacements table)
{
    for (const auto& [find, replacement] : table)
        text = ReplaceText(text, find, replacement, true);
    return text;
}

} // namespace

QString ConvertText(const QString& text, const QString& mode, std::optional<bool> upperCase)
{
    // Upper-casing comes first, so in KORVEXSUCHE "straße" becomes "STRAßE" and then "STRASSE".
    // With upperCase false a lowercase "ä" stays, since only capitals are in that table.
    const QString source = upperCase.value_or(true) ? upperPerCharacter(text) : text;

    if (mode == u"KORVEX"_s)
        return replaceAll(source, {{u"{"_s, u"ä"_s}, {u"|"_s, u"ö"_s}, {u"}"_s, u"ü"_s}, {u"~"_s, u"ß"_s},
                                   {u"["_s, u"Ä"_s}, {u"\\"_s, u"Ö"_s}, {u"]"_s, u"Ü"_s}, {u"õ"_s, u"§"_s}});
    // The same as KORVEX without the "|" and "\\" pairs, so those two characters pass unchanged.
    if (mode == u"KORVEXSZ"_s)
        return replaceAll(source, {{u"{"_s, u"ä"_s}, {u"}"_s, u"ü"_s}, {u"~"_s, u"ß"_s},
                                   {u"["_s, u"Ä"_s}, {u"]"_s, u"Ü"_s}, {u"õ"_s, u"§"_s}});
    if (mode == u"GUIKORVEX"_s)
        return replaceAll(source, {{u"ä"_s, u"{"_s}, {u"ö"_s, u"|"_s}, {u"ü"_s, u"}"_s}, {u"ß"_s, u"~"_s},
                                   {u"Ä"_s, u"["_s}, {u"Ö"_s, u"\\"_s}, {u"Ü"_s, u"]"_s}, {u"§"_s, u"õ"_s}});
    if (mode == u"KORVEXSUCHE"_s)
        return replaceAll(source, {{u"ß"_s, u"SS"_s}, {u"Ä"_s, u"AE"_s}, {u"Ö"_s, u"OE"_s}, {u"Ü"_s, u"UE"_s}});
    // With the default upper-casing, no lowercase umlaut survives. Only the capital entries and
    // "ß", which stays "ß", can match then.
    if (mode == u"RTF"_s)
        return replaceAll(source, {{u"ä"_s, u"\\'e4"_s}, {u"ö"_s, u"\\'f6"_s}, {u"ü"_s, u"\\'fc"_s},
                                   {u"ß"_s, u"\\'df"_s}, {u"Ä"_s, u"\\'C4"_s}, {u"Ö"_s, u"\\'d6"_s},
                                   {u"Ü"_s, u"\\'dc"_s}});
    // An unknown mode gets the upper-cased text, or the text unchanged when upperCase is false.
    return source;
}

} // namespace korvex
