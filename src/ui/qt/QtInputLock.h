#pragma once

#include <QObject>

class QWidget;

namespace korvex {

// Keeps the user's input from the program's windows while some window is busy: keys,
// clicks, the wheel, shortcuts and close boxes are dropped, except for the modal dialog on
// top (an error box shown meanwhile). Painting, timers and the network go on. Counted:
// the input comes back when the last holder releases it.
class QtInputLock final : public QObject {
public:
    static void acquire();
    static void release();
    static bool isLocked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QtInputLock() = default;
    static bool isInput(const QEvent* event);
    static QWidget* widgetOf(QObject* watched);
};

} // namespace korvex
