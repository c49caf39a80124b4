#include "EventGuard.h"

#include "cacheapi.h"
#include "db/core/KorvexError.h"

#include <QtGlobal>

#include <exception>

namespace korvex {

void EventGuard::run(const QString& operation, const std::function<void()>& handler) const
{
    try {
        handler();
    } catch (const KorvexError& error) {
        m_api.ShowServerError(operation, error);
    } catch (const std::exception& error) {
        m_api.ShowServerError(operation, KorvexError(0, QString::fromLocal8Bit(error.what())));
    }
}

std::function<void()> EventGuard::wrap(QString operation, std::function<void()> handler) const
{
    return [this, operation = std::move(operation), handler = std::move(handler)] { run(operation, handler); };
}

} // namespace korvex
