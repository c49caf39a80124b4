#include "masterdata/InputFile.h"

#include <QFile>
#include <QTemporaryFile>
#include <cstdio>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::masterdata {

InputFile::InputFile(const QString& name)
    : m_file(std::make_unique<QFile>())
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
        if (scan(*m_file, m_copy.get()) && !m_copy->seek(0))
            m_error = m_copy->errorString();
        return;
    }
    m_file->setFileName(name);
    if (!m_file->open(QIODevice::ReadOnly)) {
        m_error = u"%1 lässt sich nicht lesen: %2"_s.arg(name, m_file->errorString());
        return;
    }
    if (scan(*m_file, nullptr) && !m_file->seek(0))
        m_error =
            u"%1 lässt sich nicht ein zweites Mal lesen (eine Pipe? dann mit - über die Standardeingabe)"_s
                .arg(name);
}

InputFile::~InputFile() = default;

QFile& InputFile::device()
{
    return m_copy ? *m_copy : *m_file;
}

bool InputFile::scan(QFile& file, QFile* copy)
{
    csv::Utf8Check check;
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
        if (first && (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))) {
            m_error =
                u"Die Datei ist in UTF-16 gespeichert; bitte als \"CSV (Trennzeichen-getrennt)\" in UTF-8 "
                "oder Windows-1252 speichern"_s;
            return false;
        }
        first = false;
        check.feed(bytes);
        if (copy && copy->write(block.constData(), got) != got) {
            m_error = u"Die Standardeingabe lässt sich nicht zwischenspeichern: "_s + copy->errorString();
            return false;
        }
    }
    m_encoding = check.valid() ? csv::Encoding::Utf8 : csv::Encoding::Windows1252;
    return true;
}

} // namespace korvexd::masterdata
