/*
 * Checks that exceptions thrown from an object's event handler end up in the handler given to
 * ListoraApplication::setErrorHandler. A KorvexError keeps its number and description, and a
 * std::runtime_error arrives with number 0 and its what() text. Both direct and posted events are
 * covered, and a handler that throws in turn must still let sendEvent return true.
 */
#include "app/qt/ListoraApplication.h"
#include "db/core/KorvexError.h"

#include <QEvent>
#include <QTest>

#include <stdexcept>

using namespace korvex;

namespace {

// Throws from its event handler, as a window's handler with an untrapped server call does.
class Thrower final : public QObject {
public:
    std::function<void()> onEvent;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            onEvent();
        return QObject::event(event);
    }
};

} // namespace

class TestListoraApplication : public QObject {
    Q_OBJECT

private slots:
    void escapedErrors_goToTheHandler();
};

void TestListoraApplication::escapedErrors_goToTheHandler()
{
    int argc = 1;
    char name[] = "tst_listoraapplication";
    char* argv[] = {name, nullptr};
    ListoraApplication app(argc, argv);
    QList<std::pair<int, QString>> reported;
    // Records each reported error as a (number, description) pair, so both are compared at once
    // below.
    app.setErrorHandler([&reported](const KorvexError& error) { reported.append({error.number(), error.description()}); });
    Thrower thrower;

    thrower.onEvent = [] { throw KorvexError(9003, QStringLiteral("Verbindung verloren")); };
    QEvent first(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&thrower, &first));
    thrower.onEvent = [] { throw std::runtime_error("kaputt"); };
    // Posted rather than sent, so the escape through the queued dispatch path is covered too.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents();

    // A plain std::runtime_error has no number, so it is expected as 0 with its what() text
    // "kaputt".
    QCOMPARE(reported, (QList<std::pair<int, QString>>{{9003, "Verbindung verloren"}, {0, "kaputt"}}));

    // A failing error box does not take the program down either.
    app.setErrorHandler([](const KorvexError&) { throw KorvexError(1, QStringLiteral("Kein Fenster")); });
    QEvent third(QEvent::User);
    QVERIFY(QCoreApplication::sendEvent(&thrower, &third));
}

QTEST_APPLESS_MAIN(TestListoraApplication)
#include "tst_listoraapplication.moc"
