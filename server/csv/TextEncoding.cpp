/*
 * Checks UTF-8 piece by piece and decodes Windows-1252. Utf8Check::feed keeps a half-read sequence
 * in its members between calls, so a lead byte at the end of one piece is completed by the next.
 * Only finish, called after the last feed, flags a tail cut short. fromWindows1252 maps each byte
 * on its own, and decode only chooses a decoder without checking anything.
 */
#include "csv/TextEncoding.h"

namespace korvexd::csv {
namespace {

// 0x80 to 0x9f; the rest of Windows-1252 is Latin-1.
constexpr char16_t kHighControls[32] = {0x20ac, 0x0081, 0x201a, 0x0192, 0x201e, 0x2026, 0x2020, 0x2021,
                                        0x02c6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008d, 0x017d, 0x008f,
                                        0x0090, 0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                        0x02dc, 0x2122, 0x0161, 0x203a, 0x0153, 0x009d, 0x017e, 0x0178};

} // namespace

// Only the first fault is kept; later calls leave the recorded position unchanged.
void Utf8Check::broken(unsigned byte, qint64 column)
{
    if (m_badLine == 0) {
        m_badLine = m_line;
        m_badColumn = column;
        m_badByte = byte;
    }
}

void Utf8Check::finish()
{
    if (m_pending > 0)
        broken(m_lead, m_leadColumn);
}

void Utf8Check::feed(QByteArrayView bytes)
{
    for (const char c : bytes) {
        const unsigned b = static_cast<unsigned char>(c);
        if (m_pending > 0) {
            // Example: "é" as c3 a9 is valid, since c3 expects one byte in 80–bf, a9 fits, and the
            // multibyte character is complete. Windows-1252 "é" is the single byte e9, which
            // expects two more bytes, so a following ASCII byte breaks the sequence.
            if (b >= m_lowest && b <= m_highest) {
                m_lowest = 0x80;
                m_highest = 0xbf;
                if (--m_pending == 0)
                    m_multibyte = true;
                continue;
            }
            // The sequence broke off: its lead byte was no UTF-8; this byte starts afresh.
            broken(m_lead, m_leadColumn);
            m_pending = 0;
            m_lowest = 0x80;
            m_highest = 0xbf;
        }
        // Only bytes that start a character move the column forward; continuation bytes already
        // left the loop above.
        ++m_column;
        if (b < 0x80) {
            if (b == '\n') {
                ++m_line;
                m_column = 0;
            }
            continue;
        }
        m_lead = b;
        m_leadColumn = m_column;
        // Lead bytes and the range their first continuation byte may take (RFC 3629, table 3-7).
        if (b >= 0xc2 && b <= 0xdf) {
            m_pending = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            m_pending = 2;
            if (b == 0xe0)
                m_lowest = 0xa0; // no overlong three-byte forms
            else if (b == 0xed)
                m_highest = 0x9f; // no surrogates
        } else if (b >= 0xf0 && b <= 0xf4) {
            m_pending = 3;
            if (b == 0xf0)
                m_lowest = 0x90;
            else if (b == 0xf4)
                m_highest = 0x8f; // nothing above U+10FFFF
        } else {
            // This branch catches stray continuation bytes 80–bf, the overlong leads c0 and c1,
            // and f5–ff.
            broken(b, m_column);
        }
    }
}

QString fromWindows1252(QByteArrayView bytes)
{
    // Each byte yields exactly one UTF-16 unit, so the size is known in advance and every slot
    // gets written.
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        const unsigned b = static_cast<unsigned char>(c);
        *out++ = QChar(b >= 0x80 && b < 0xa0 ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text;
}

QString decode(QByteArrayView bytes, Encoding encoding)
{
    return encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : fromWindows1252(bytes);
}

} // namespace korvexd::csv
