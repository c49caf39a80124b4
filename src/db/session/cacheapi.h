#pragma once

#include "SessionState.h"
#include "db/client/DbClient.h"

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace korvex {

class Clock;
class ConnectProgress;
class KorvexError;
class MessageBox;
class MousePointer;
class PendingEvents;
class ProgramControl;
class ProgressDialog;
class ServerDialogPort;
class SettingsStore;
class SignInDialogPort;
class TraceLog;

// The database layer: session lifecycle, server calls, error box and sign-on.
// Every procedure writes its Start/Ende trace entries.
class cacheapi {
    Q_DECLARE_TR_FUNCTIONS(cacheapi)

public:
    // The company/branch/user command that Connect and SignOn send to the server session.
    static QString CompanyBranchUserCommand(const SessionState& session);

    struct Platform {
        DbFactoryMaker makeFactory;
        SettingsStore& settings;
        const TraceLog& trace;
        MessageBox& messages;
        MousePointer& pointer;
        PendingEvents& events;
        const Clock& clock;
        ProgramControl& program;
        // The process command line without the program name, blank-separated.
        std::function<QString()> processCommandLine;
    };

    cacheapi(SessionState& session, Platform platform);
    ~cacheapi();
    cacheapi(const cacheapi&) = delete;
    cacheapi& operator=(const cacheapi&) = delete;

    // The windows register themselves once they exist.
    void setDialogs(SignInDialogPort* signIn, ServerDialogPort* server);
    // The window a series of connection attempts shows while it waits (see
    // ConnectProgress); none: the series waits without showing anything.
    void setConnectProgress(ProgressDialog* progress) { m_connectProgress = progress; }

    SessionState& session() { return m_session; }
    const TraceLog& trace() const { return m_platform.trace; }
    SettingsStore& settings() { return m_platform.settings; }
    MessageBox& messages() { return m_platform.messages; }
    MousePointer& pointer() { return m_platform.pointer; }
    PendingEvents& events() { return m_platform.events; }
    // The current factory; Connect() makes sure there is a connected one.
    DbFactory& factory();

    // Connection lifecycle.
    void PrepareSession();
    void ReadLoginSettings(bool skipUser);
    void Connect(bool quiet);
    void BeginDbAccess(bool showHourglass, bool quiet);
    void EndDbAccess(bool showHourglass);
    void Disconnect();
    [[noreturn]] void EndProgram();
    // True once EndProgram runs: windows it unloads must not end the program again.
    bool isEnding() const { return m_ending; }
    // True while Connect runs its series of attempts (and shows its messages and the
    // server dialog): work reached from there gets one attempt, not a series of its own.
    bool isConnecting() const { return m_connecting; }
    // Counts the connections made: work that the server keeps per connection (an article
    // search's cursor) is gone once this has changed.
    int connectionNumber() const { return m_connections; }
    void Wait(qint32 hundredths, qint32& elapsedSeconds);
    void TakeOverDialogValues();

    // Server commands and errors.
    QString ServerCall(const QString& command);
    // fields[0] is unused; fields.size() - 1 is the upper bound (10, 20, ...). Returns the count.
    int ServerCallSplit(const QString& command, const QString& delimiter, QStringList& fields);
    void ShowServerError(const QString& operation, const KorvexError& error);

    // Sign-on.
    bool SignOn();
    QString UserViaPasswort(const QString& password);

private:
    void trace(const QString& procedure, const QString& kind, const QString& extra = {}) const;
    bool factoryConnected();
    bool attemptConnection();
    void connectInSeries(bool quiet);
    [[noreturn]] void giveUpConnecting();
    void setUpServerSession();
    void showSignInUnlessVisible();
    void fillDialogBoxes();
    // The session's connection data into the server dialog's boxes, and back (with the
    // picked entry).
    void fillConnectionBoxes();
    void takeOverConnectionBoxes();
    void hideDialogs();
    void selectPasswordForRetyping();
    // Runs one command on a KX.Windows object; on an error shows the box and gives nothing.
    std::optional<QString> xecuteTrapped(const QString& command, const QString& operation);

    SessionState& m_session;
    Platform m_platform;
    std::unique_ptr<DbFactory> m_factory;
    SignInDialogPort* m_signIn = nullptr;
    ServerDialogPort* m_server = nullptr;
    ProgressDialog* m_connectProgress = nullptr;
    ConnectProgress* m_progress = nullptr; // while a retry series runs
    bool m_connecting = false; // a retry series is running
    bool m_attempting = false; // a connection attempt waits for the server
    int m_connections = 0;
    bool m_ending = false;
};

} // namespace korvex
