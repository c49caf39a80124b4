/*
 * notify catches exceptions escaping event delivery and hands them to the installed error handler.
 * Without a handler they are printed to stderr.
 */
#include "ListoraApplication.h"

#include "db/core/KorvexError.h"

#include <cstdio>

namespace korvex {

ListoraApplication::ListoraApplication(int& argc, char** argv)
    : QApplication(argc, argv)
{
}

void ListoraApplication::setErrorHandler(std::function<void(const KorvexError&)> handler)
{
    m_errorHandler = std::move(handler);
}

bool ListoraApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const KorvexError& error) {
        report(error);
    } catch (const std::exception& error) {
        // Any other std::exception is wrapped with number 0, its what() text decoded from the
        // local 8-bit encoding.
        report(KorvexError(0, QString::fromLocal8Bit(error.what())));
    }
    // Returning true counts the failed event as handled.
    return true;
}

void ListoraApplication::report(const KorvexError& error)
{
    if (!m_errorHandler) {
        std::fprintf(stderr, "korvex-listora: %s\n", error.what());
        return;
    }
    try {
        m_errorHandler(error);
    } catch (...) {
        // The error box itself failed; there is nobody left to tell.
        std::fprintf(stderr, "korvex-listora: %s\n", error.what());
    }
}

} // namespace korvex
