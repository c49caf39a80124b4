#pragma once

#include <QString>

namespace korvex {

// A text box with an input mask: ">" first upper-cases every character on its own
// ("ß" stays "ß"), then one letter a position: "C" any character, "9" a digit. The
// number of positions is the longest text: ">CCCCCCCCCCCCCCCCCC" takes 18 characters,
// "999999" six digits. Whatever does not fit is dropped, typed or set.
class MaskedTextBox {
public:
    virtual ~MaskedTextBox() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
    // False when the box cannot take the focus (window not shown).
    virtual bool setFocus() = 0;

    // The text as the mask lets it stand.
    static QString masked(const QString& mask, const QString& text)
    {
        const bool upper = mask.startsWith(u'>');
        const QString positions = upper ? mask.mid(1) : mask;
        QString result;
        for (QChar c : text) {
            if (result.size() >= positions.size())
                break;
            if (positions.at(result.size()) == u'9' && (c < u'0' || c > u'9'))
                continue;
            result.append(upper ? c.toUpper() : c);
        }
        return result;
    }
};

} // namespace korvex
