/*
 * Builds the error from a number and a description, and keeps a UTF-8 what() text of the form
 * "number description".
 */
#include "KorvexError.h"

#include <QCoreApplication>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

KorvexError::KorvexError(int number, QString description)
    : m_number(number)
    , m_description(std::move(description))
    , m_what(QString(QString::number(m_number) + u' ' + m_description).toUtf8())
{
}

KorvexError KorvexError::overflow()
{
    // Uses number Overflow (6) and translates the description in the "KorvexError" context.
    return KorvexError(Overflow, QCoreApplication::translate("KorvexError", "Überlauf"));
}

} // namespace korvex
