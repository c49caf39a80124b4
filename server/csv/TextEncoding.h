#pragma once

#include <QByteArrayView>
#include <QString>

// The two encodings a CSV file of master data may come in: UTF-8 (with or without a byte
// order mark), and Windows-1252, which German spreadsheet programs write when told to
// save "CSV" without more. A file that is valid UTF-8 is taken as UTF-8; one that holds no
// valid UTF-8 sequence beyond ASCII as Windows-1252, whose every byte is a character; one
// that holds both (a UTF-8 file with a stray byte) is neither.
namespace korvexd::csv {

enum class Encoding { Utf8, Windows1252 };

// Checks bytes given in pieces of any size for valid UTF-8 (RFC 3629: no overlong forms,
// no surrogates, nothing above U+10FFFF); a sequence may be split between pieces. It reads
// on past a bad byte, to learn whether the rest holds valid sequences beyond ASCII.
class Utf8Check final {
public:
    void feed(QByteArrayView bytes);
    // After the last piece: a character cut short at the end is a bad byte too.
    void finish();
    // Whether everything fed so far is valid UTF-8 and ends with a whole character.
    bool valid() const { return m_badLine == 0 && m_pending == 0; }
    // Whether a whole character beyond ASCII came (two to four bytes).
    bool sawMultibyte() const { return m_multibyte; }
    // Where the first byte that is not UTF-8 stands: its line (from 1; 0 while there is
    // none), its column in characters (from 1), and the byte.
    qint64 badLine() const { return m_badLine; }
    qint64 badColumn() const { return m_badColumn; }
    unsigned badByte() const { return m_badByte; }

private:
    void broken(unsigned byte, qint64 column);

    int m_pending = 0;        // continuation bytes still expected
    unsigned m_lowest = 0x80; // lowest allowed value of the next continuation byte
    unsigned m_highest = 0xbf;
    bool m_multibyte = false;
    unsigned m_lead = 0; // the lead byte of the sequence begun, and its column
    qint64 m_leadColumn = 0;
    qint64 m_line = 1;
    qint64 m_column = 0; // characters begun in the line so far
    qint64 m_badLine = 0;
    qint64 m_badColumn = 0;
    unsigned m_badByte = 0;
};

// Windows-1252 to text. The five bytes that code page leaves undefined become the
// control characters of the same value, which the checks of texts refuse.
QString fromWindows1252(QByteArrayView bytes);

QString decode(QByteArrayView bytes, Encoding encoding);

} // namespace korvexd::csv
