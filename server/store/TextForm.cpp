#include "store/TextForm.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd::textform {
namespace {

// The national variant of ISO 646 that the suite stores: 7-bit character, umlaut.
constexpr char16_t kSevenBit[] = u"{|}~[\\]\u00f5";
constexpr char16_t kDisplay[] = u"\u00e4\u00f6\u00fc\u00df\u00c4\u00d6\u00dc\u00a7";
constexpr qsizetype kPairs = 8;

QString mapped(const QString& text, const char16_t* from, const char16_t* to)
{
    QString out = text;
    for (QChar& c : out) {
        for (qsizetype i = 0; i < kPairs; ++i) {
            if (c.unicode() == from[i]) {
                c = QChar(to[i]);
                break;
            }
        }
    }
    return out;
}

} // namespace

QString toDisplay(const QString& sevenBit)
{
    return mapped(sevenBit, kSevenBit, kDisplay);
}

QString toSevenBit(const QString& display)
{
    return mapped(display, kDisplay, kSevenBit);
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
    QString out = text;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || separators.contains(c))
            c = u' ';
    }
    return out;
}

} // namespace korvexd::textform
