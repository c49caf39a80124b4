/*
 * Runs window event handlers so that an escaping KorvexError or standard exception is caught here
 * and shown in the database layer's error box, at once or after the current event.
 */
#include "EventGuard.h"

#include "cacheapi.h"
#include "db/core/KorvexError.h"

#include <QCoreApplication>
#include <QTimer>
#include <QtGlobal>

#include <exception>
#include <optional>

namespace korvex {

namespace {

std::optional<KorvexError> escapedError(const std::function<void()>& handler)
{
    try {
        handler();
    } catch (const KorvexError& error) {
        return error;
    } catch (const std::exception& error) {
        // Standard exceptions carry no number, so they show as 0 with their what() text.
        return KorvexError(0, QString::fromLocal8Bit(error.what()));
    }
    return std::nullopt;
}

} // namespace

void EventGuard::run(const QString& operation, const std::function<void()>& handler) const
{
    if (const std::optional<KorvexError> error = escapedError(handler))
        m_api.ShowServerError(operation, *error);
}

void EventGuard::runLater(const QString& operation, const std::function<void()>& handler) const
{
    if (const std::optional<KorvexError> error = escapedError(handler)) {
        // The zero-delay shot fires once control is back in the event loop; the copies of
        // operation and error outlive this call.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [&api = m_api, operation, error = *error] { api.ShowServerError(operation, error); });
    }
}

std::function<void()> EventGuard::wrap(QString operation, std::function<void()> handler) const
{
    return [this, operation = std::move(operation), handler = std::move(handler)] { run(operation, handler); };
}

} // namespace korvex
