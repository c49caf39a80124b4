/*
 * Opens the import's input, rejects UTF-16 and binary files, and picks UTF-8 or Windows-1252 by
 * reading the whole input once through scan before the parser sees any of it. Standard input
 * cannot be rewound, so scan copies its bytes into a temporary file during that pass, and device()
 * hands out the copy. A named file is rewound with seek instead. Callers must check error() first:
 * the constructor stops at the first failure, and the device is not ready to read then.
 */
#include "masterdata/InputFile.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {

InputFile::InputFile(const QString& name)
    : m_file(std::make_unique<QFile>())
    , m_name(name == u"-"_s ? u"Standardeingabe"_s : name)
{
    if (name == u"-"_s) {
        if (!m_file->open(stdin, QIODevice::ReadOnly)) {
            m_error = u"Die Standardeingabe lässt sich nicht lesen: "_s + m_file->errorString();
            return;
        }
        m_copy = std::make_unique<QTemporaryFile>();
        if (!m_copy->open()) {
            m_error = u"Für die Standardeingabe lässt sich keine temporäre Datei anlegen: "_s +
                      m_copy->errorString();
            return;
        }
        // scan returns false after setting its own message, so the rewind runs only after a good
        // scan, and it rewinds the copy, not stdin.
        if (scan(*m_file, m_copy.get()) && !m_copy->seek(0))
            m_error = m_copy->errorString();
        return;
    }
    m_file->setFileName(name);
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_error = u"%1 lässt sich nicht lesen: %2"_s.arg(name, m_file->errorString());
        return;
    }
    // A pipe given by name passes scan but fails this seek, hence the hint to pass it as "-".
    if (scan(*m_file, nullptr) && !m_file->seek(0))
        m_error =
            u"%1 lässt sich nicht ein zweites Mal lesen (eine Pipe? dann mit - über die Standardeingabe)"_s
                .arg(name);
}

InputFile::~InputFile() = default;

QFile& InputFile::device()
{
    // m_copy exists only on the standard-input path, where it holds every byte read, so it is read
    // instead of the consumed stdin.
    return m_copy ? *m_copy : *m_file;
}

bool InputFile::scan(QFile& file, QFile* copy)
{
    csv::Utf8Check check;
    // Fixed 64 KiB reads keep memory flat however large the file is.
    QByteArray block(64 * 1024, Qt::Uninitialized);
    bool first = true;
    for (;;) {
        const qint64 got = file.read(block.data(), block.size());
        if (got < 0) {
            m_error = u"Die Datei lässt sich nicht lesen: "_s + file.errorString();
            return false;
        }
        if (got == 0)
            break;
        const QByteArrayView bytes(block.constData(), got);
        // Only the first block is tested for these leading signatures and for a zero byte; later
        // blocks go straight to the check and the copy.
        if (first && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
            m_error =
                u"Die Datei ist in UTF-16 gespeichert; bitte als \"CSV (Trennzeichen-getrennt)\" in UTF-8 "
                "oder Windows-1252 speichern"_s;
            return false;
        }
        // A workbook saved as such (xlsx and ods are zip files, xls an OLE2 file) or any other
        // binary file: its bytes would only make a screen full of errors.
        if (first && (bytes.startsWith("PK\x03\x04") || bytes.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") ||
                      bytes.contains('\0'))) {
            m_error = u"%1: keine CSV-Datei (Tabellenformat?) – bitte als CSV speichern"_s.arg(m_name);
            return false;
        }
        first = false;
        check.feed(bytes);
        if (copy && copy->write(block.constData(), got) != got) {
            m_error = u"Die Standardeingabe lässt sich nicht zwischenspeichern: "_s + copy->errorString();
            return false;
        }
    }
    check.finish();
    // Example: a file of plain ASCII is valid, giving Utf8; a file whose non-ASCII bytes never
    // form a UTF-8 sequence is invalid but saw no multibyte, giving Windows-1252; only the mix
    // reaches the error below.
    if (check.valid() || !check.sawMultibyte()) {
        m_encoding = check.valid() ? csv::Encoding::Utf8 : csv::Encoding::Windows1252;
        return true;
    }
    // UTF-8 with a byte that is not: read as Windows-1252, every umlaut would be stored
    // as two wrong characters ("GieÃŸkanne").
    m_error = u"Zeile %1, Spalte %2: das Byte 0x%3 ist kein UTF-8, die übrige Datei aber schon; bitte die Stelle "
              "berichtigen oder die Datei als UTF-8 speichern"_s.arg(check.badLine())
                  .arg(check.badColumn())
                  .arg(check.badByte(), 2, 16, QChar(u'0'));
    return false;
}

} // namespace korvexd::masterdata
