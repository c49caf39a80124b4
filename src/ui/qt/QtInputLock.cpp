#include "QtInputLock.h"

#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace korvex {

namespace {

int holders = 0;
QPointer<QtInputLock> installed;

} // namespace

void QtInputLock::acquire()
{
    if (holders++ > 0 || !qApp)
        return;
    installed = new QtInputLock;
    installed->setParent(qApp);
    qApp->installEventFilter(installed);
}

void QtInputLock::release()
{
    if (holders == 0 || --holders > 0)
        return;
    delete installed.data(); // removes itself from the application's filters
}

bool QtInputLock::isLocked()
{
    return holders > 0;
}

bool QtInputLock::isInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::Drop:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

// The widget a platform window shows.
QWidget* QtInputLock::widgetOf(QObject* watched)
{
    auto* window = qobject_cast<QWindow*>(watched);
    if (!window)
        return nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window)
            return widget;
    }
    return nullptr;
}

bool QtInputLock::eventFilter(QObject* watched, QEvent* event)
{
    if (!isInput(event))
        return false;
    // The program closes its windows itself when it ends; only the user's close box waits.
    if (event->type() == QEvent::Close && !event->spontaneous())
        return false;
    // A dialog opened during the work (an error box, a question) is modal and on top: it,
    // its buttons, its pop-ups and their shortcuts take input as usual. Keys and clicks
    // reach a platform window before its widgets.
    if (QWidget* modal = QApplication::activeModalWidget()) {
        QObject* target = watched;
        if (QWidget* shown = widgetOf(watched))
            target = shown;
        for (QObject* object = target; object; object = object->parent()) {
            if (object == modal)
                return false;
        }
    }
    return true;
}

} // namespace korvex
