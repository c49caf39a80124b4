#include "SearchWindowParts.h"

#include "db/core/KorvexError.h"
#include "db/session/cacheapi.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cmath>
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
        return KorvexError(0, QString::fromLocal8Bit(error.what()));
    }
    return std::nullopt;
}

} // namespace

TwipPlacer::TwipPlacer(const QWidget* window, const QList<Caption>& captions)
    : m_scale(window->logicalDpiX() / 96.0)
{
    const QFontMetrics metrics = window->fontMetrics();
    constexpr int Margin = 6; // pixels a caption keeps free at its end
    for (const Caption& caption : captions) {
        const double needed = double(metrics.horizontalAdvance(caption.text) + Margin) / (caption.widthTwips / 15.0);
        m_scale = std::max(m_scale, needed);
    }
}

int TwipPlacer::pixels(int twips) const
{
    return int(std::lround(twips / 15.0 * m_scale));
}

void TwipPlacer::place(QWidget* widget, int left, int top, int width, int height) const
{
    widget->setGeometry(pixels(left), pixels(top), pixels(width), pixels(height));
}

void runGuarded(cacheapi& api, const QString& operation, const std::function<void()>& handler)
{
    if (const std::optional<KorvexError> error = escapedError(handler))
        api.ShowServerError(operation, *error);
}

void runGuardedLater(cacheapi& api, const QString& operation, const std::function<void()>& handler)
{
    if (const std::optional<KorvexError> error = escapedError(handler)) {
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [&api, operation, error = *error] { api.ShowServerError(operation, error); });
    }
}

} // namespace korvex
