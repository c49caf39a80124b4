#include "store/TextForm.h"

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::textform {
namespace {

// The national variant of ISO 646 that the suite stores: 7-bit character, umlaut.
constexpr char16_t kSevenBit[] = u"{|}~[\\]\u00f5";
constexpr char16_t kDisplay[] = u"\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc\u00a7";
constexpr qsizetype kPairs = 8;

// For each character below 256 the one it becomes, 0 where it stays: one look-up per
// character, as every description answered and every row imported passes through here.
using Mapping = std::array<char16_t, 256>;

constexpr Mapping mappingOf(const char16_t* from, const char16_t* to)
{
    Mapping mapping{};
    for (qsizetype i = 0; i < kPairs; ++i)
        mapping[from[i]] = to[i];
    return mapping;
}

constexpr Mapping kToDisplay = mappingOf(kSevenBit, kDisplay);
constexpr Mapping kToSevenBit = mappingOf(kDisplay, kSevenBit);

// The text with its characters replaced as mapping says; it stays shared (no copy) when
// nothing is to be replaced, as with most texts.
QString mapped(const QString& text, const Mapping& mapping)
{
    QString out = text;
    for (qsizetype at = 0; at < text.size(); ++at) {
        const char16_t c = text.at(at).unicode();
        if (c < mapping.size() && mapping[c] != 0)
            out[at] = QChar(mapping[c]);
    }
    return out;
}

} // namespace

QString toDisplay(const QString& sevenBit)
{
    return mapped(sevenBit, kToDisplay);
}

QString toSevenBit(const QString& display)
{
    return mapped(display, kToSevenBit);
}

QString searchKey(const QString& display)
{
    QString key;
    key.reserve(display.size() + 4);
    for (const QChar c : display.toUpper()) {
        switch (c.unicode()) {
        case u'\u00c4': key += u"AE"_s; break;
        case u'\u00d6': key += u"OE"_s; break;
        case u'\u00dc': key += u"UE"_s; break;
        case u'\u00df': key += u"SS"_s; break;
        default: key += c;
        }
    }
    return key;
}

QString withoutSeparators(const QString& text, const QString& separators)
{
    QString out = text; // shared until a character is replaced
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar c = text.at(at);
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || std::find(separators.cbegin(), separators.cend(), c) != separators.cend())
            out[at] = u' ';
    }
    return out;
}

void appendDisplay(QString& out, QStringView sevenBit, QChar separator)
{
    const qsizetype start = out.size();
    out.append(sevenBit);
    QChar* c = out.data() + start;
    for (QChar* const end = out.data() + out.size(); c != end; ++c) {
        const char16_t u = c->unicode();
        if (u < kToDisplay.size() && kToDisplay[u] != 0)
            *c = QChar(kToDisplay[u]);
        if (c->unicode() < 0x20 || c->unicode() == 0x7f || *c == separator)
            *c = u' ';
    }
}

} // namespace korvexd::textform
