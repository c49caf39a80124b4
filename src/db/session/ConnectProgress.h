#pragma once

#include <QCoreApplication>
#include <QString>

namespace korvex {

class ProgressDialog;
struct SessionState;

// What a series of connection attempts shows while it waits: the server and the attempt
// ("Verbindung zu SERVER:PORT … Versuch 2 von 3"), between attempts why the last one
// failed, and "Abbrechen". The progress window appears only when the wait takes
// noticeably long (the dialog decides), so a quick connect shows nothing.
class ConnectProgress final {
    Q_DECLARE_TR_FUNCTIONS(ConnectProgress)

public:
    // dialog may be null: then nothing is shown and nothing is cancelled.
    ConnectProgress(ProgressDialog* dialog, const SessionState& session);
    ~ConnectProgress();
    ConnectProgress(const ConnectProgress&) = delete;
    ConnectProgress& operator=(const ConnectProgress&) = delete;

    // Attempt number of total (0: no limit) starts.
    void attempt(int number, int total);
    // Attempt number of total failed (reason: why, may be empty); the next follows in
    // seconds.
    void pause(int number, int total, const QString& reason, int seconds);
    // Lets the window work; false once the user has pressed "Abbrechen".
    bool stillWanted();
    bool cancelled() const { return m_cancelled; }
    // Closes the window (before a message box, at the end).
    void finish();

    // What the caller is told when the user cancelled.
    QString cancelledText() const;

private:
    QString target() const;
    static QString attemptText(int number, int total);

    ProgressDialog* m_dialog;
    const SessionState& m_session;
    bool m_open = false;
    bool m_cancelled = false;
};

} // namespace korvex
