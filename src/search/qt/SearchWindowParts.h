#pragma once

#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QWidget;

namespace korvex {

class cacheapi;

// Places controls from twip positions: 15 twips a pixel at 96 dpi, scaled with the
// window's logical DPI, and further where the window's font needs more room than the
// positions give its captions, so that the whole window grows alike and nothing is cut.
class TwipPlacer final {
public:
    struct Caption {
        QString text;
        int widthTwips;
    };

    TwipPlacer(const QWidget* window, const QList<Caption>& captions);

    double scale() const { return m_scale; }
    int pixels(int twips) const;
    void place(QWidget* widget, int left, int top, int width, int height) const;

private:
    double m_scale;
};

// Runs one event handler of a search window: an error that escapes it goes to the
// error box under `operation` and never out of the Qt slot.
void runGuarded(cacheapi& api, const QString& operation, const std::function<void()>& handler);

// The same for a handler that runs while the window paints (a list's row request):
// the error box comes once painting is over.
void runGuardedLater(cacheapi& api, const QString& operation, const std::function<void()>& handler);

} // namespace korvex
