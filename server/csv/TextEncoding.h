#pragma once

#include <QByteArrayView>
#include <QString>

// The two encodings a CSV file of master data may come in: UTF-8 (with or without a byte
// order mark), and Windows-1252, which German spreadsheet programs write when told to
// save "CSV" without more. A file that is valid UTF-8 is taken as UTF-8; any other as
// Windows-1252, whose every byte is a character.
namespace korvexd::csv {

enum class Encoding { Utf8, Windows1252 };

// Checks bytes given in pieces of any size for valid UTF-8 (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF); a sequence may be split between pieces.
class Utf8Check final {
public:
    void feed(QByteArrayView bytes);
    // Whether everything fed so far is valid UTF-8 and ends with a whole character.
    bool valid() const { return !m_broken && m_pending == 0; }

private:
    bool m_broken = false;
    int m_pending = 0;        // continuation bytes still expected
    unsigned m_lowest = 0x80; // lowest allowed value of the next continuation byte
    unsigned m_highest = 0xbf;
};

// Windows-1252 to text. The five bytes that code page leaves undefined become the
// control characters of the same value, which the checks of texts refuse.
QString fromWindows1252(QByteArrayView bytes);

QString decode(QByteArrayView bytes, Encoding encoding);

} // namespace korvexd::csv
