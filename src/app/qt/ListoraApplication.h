#pragma once

#include <QApplication>

#include <functional>

namespace korvex {

class KorvexError;

// The program's QApplication. An error that escapes any event handler of any window
// ends here instead of ending the program: it goes to the error handler (the database
// layer's error box) and the event counts as handled.
class ListoraApplication final : public QApplication {
    Q_OBJECT

public:
    ListoraApplication(int& argc, char** argv);

    void setErrorHandler(std::function<void(const KorvexError&)> handler);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    void report(const KorvexError& error);

    std::function<void(const KorvexError&)> m_errorHandler;
};

} // namespace korvex
