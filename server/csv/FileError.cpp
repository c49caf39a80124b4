/*
 * Turns an errno value into a short German phrase through a single switch. Pairs that a reader
 * need not tell apart share one phrase: EACCES with EPERM, and EMFILE with ENFILE.
 */
#include "csv/FileError.h"

#include <cerrno>
#include <cstring>

using namespace Qt::Literals::StringLiterals;

namespace korvexd::csv {

QString fileError(int errorNumber)
{
    switch (errorNumber) {
    case ENOSPC:
        return u"kein Platz mehr auf dem Datenträger"_s;
    case EDQUOT:
        return u"das Speicherkontingent ist erschöpft"_s;
    case EACCES:
    case EPERM:
        return u"keine Berechtigung"_s;
    case EROFS:
        return u"das Dateisystem ist nur lesbar eingehängt"_s;
    case ENOENT:
        return u"nicht vorhanden"_s;
    case ENOTDIR:
        return u"ist kein Ordner"_s;
    case EISDIR:
        return u"ist ein Ordner"_s;
    case ELOOP:
        return u"ist ein symbolischer Link"_s;
    case EIO:
        return u"Ein-/Ausgabefehler des Datenträgers"_s;
    case EMFILE:
    case ENFILE:
        return u"zu viele offene Dateien"_s;
    case ENAMETOOLONG:
        return u"der Name ist zu lang"_s;
    case EBUSY:
        return u"wird gerade benutzt"_s;
    default:
        // strerror returns its text in the encoding of the process locale, which is why
        // fromLocal8Bit is used; the result reads as "Systemfehler N (text)".
        return u"Systemfehler %1 (%2)"_s.arg(errorNumber)
            .arg(QString::fromLocal8Bit(std::strerror(errorNumber)));
    }
}

} // namespace korvexd::csv
