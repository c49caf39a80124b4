#pragma once

#include "FakeClock.h"
#include "FakeDbServer.h"
#include "FakeMessageBox.h"
#include "FakeMousePointer.h"
#include "FakePendingEvents.h"
#include "FakeProgressDialog.h"
#include "FakeProgramControl.h"
#include "FakeServerDialog.h"
#include "FakeSignInDialog.h"
#include "TraceCapture.h"
#include "db/core/MemorySettingsStore.h"
#include "db/session/SessionState.h"
#include "db/session/cacheapi.h"

namespace korvex::test {

// A cacheapi on fakes, with both fake dialogs registered:
//
//   SessionHarness h;
//   h.addUser(u"ABC"_s, u"geheim"_s);        // personnel, department and base records
//   h.commandLine = u"1 0 ABC geheim"_s;
//   QVERIFY(h.api.SignOn());
//
// With a maker of a real client (TcpDbFactory) the same harness talks to korvexd.
// The fake server answers at once, every wait runs instantly (the clock moves with each
// event pass), connection attempts show their progress in connectProgress, the sign-in
// dialog's exit action runs EndProgram, which throws
// ProgramEnded, and the trace goes to a temporary file (trace.entries()).
class SessionHarness {
public:
    // makeFactory: the database client to use; empty for FakeDbServer `db`.
    explicit SessionHarness(DbFactoryMaker makeFactory = {});
    Q_DISABLE_COPY_MOVE(SessionHarness)

    // A user of company "1": personnel record "1||<code>" (name "Name <code>", personnel
    // number "9<code>", department "10"), department "1||10" and base record
    // "1||9<code>", and the password query that finds the code by its password.
    void addUser(const QString& code, const QString& password, const QString& aktiv = QStringLiteral("J"));

    SessionState session;
    FakeDbServer db;
    MemorySettingsStore settings;
    TraceCapture trace;
    FakeMessageBox messages;
    FakeMousePointer pointer;
    FakeClock clock;
    FakePendingEvents events{&clock};
    FakeProgramControl program;
    QString commandLine; // what the process command line says
    int commandLineReads = 0;
    FakeSignInDialog signIn;
    FakeServerDialog server;
    FakeProgressDialog connectProgress; // what a series of connection attempts shows
    cacheapi api;
};

} // namespace korvex::test
