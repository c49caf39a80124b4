#pragma once

#include "service/Service.h"

#include <QMutex>

#include <atomic>
#include <condition_variable>
#include <mutex>

// A small stand-in for korvexd's service, so the network layer and the TCP client can be
// tested without the store. Namespaces "KORVEX" and "TEST". Classes:
//
// - "Test.Echo" (newObject): properties are whatever was set (others: UnknownProperty);
//   methods "Echo"(v) returns v; "Describe"(args...) returns "text:a,int:1,bool:true,null";
//   "Fail"(number, text) throws ServiceError(number, text); "Crash"() throws a non-service
//   exception; "Double"() returns 2.5, which cannot travel; "Sleep"(ms) blocks the
//   worker running it; "Block"() blocks its worker until the test opens the gate
//   (openGate) and returns true; "Big"(n) returns n times "x"; "Calls"() returns the
//   number of method calls served so far, this one included; "SetVar"(name, v) /
//   "GetVar"(name) keep values in the session; "Quick"(v) returns v and is the one quick
//   call (ServiceSession::isQuickCall: answered on the network thread), counted in
//   quickCalls when it ran on one; "Quick"() without an argument throws BadArguments.
//   save() counts, or fails with StoreFailure when the property "fail" is true.
// - "Test.Stored" (openObject): ids "1" and "2||ä"; property "id". Others: UnknownObject.
// - "Test.Rows" query "Range": execute(n) gives rows i = 1..n of (i, "Zeile i", i even, null).
// - signon never succeeds (SignOnRefused); it counts in passwordChecks when it ran in the
//   password checks' lane, and with the password "gate" it waits at the gate first.
//
// Sessions may run at the same time on the server's workers, as the real service's do;
// the counters and the gate may be used from any thread.
namespace korvex::test {

class FakeService final : public korvexd::Service {
public:
    bool hasNamespace(const QString& name) const override;
    std::unique_ptr<korvexd::ServiceSession> openSession(const QString& nameSpace) override;

    // "Block" calls wait until the gate opens; it starts closed and stays open once opened
    // (closeGate shuts it again). A blocked call gives up after 20 s, so that a failing
    // test cannot hang the server for good.
    void openGate();
    void closeGate();
    // Waits until count calls are blocked at the gate; true when they were in time.
    bool waitForBlocked(int count, int timeoutMs = 5000);
    void passGate(); // the blocking call of "Block"

    std::atomic<int> liveSessions{0};
    std::atomic<int> openedSessions{0};
    std::atomic<int> liveObjects{0};
    std::atomic<int> saves{0};
    std::atomic<int> calls{0};    // method calls on Test.Echo objects (see "Calls")
    std::atomic<int> blocked{0};  // "Block" calls waiting at the gate now
    std::atomic<int> quickCalls{0}; // "Quick" calls answered on a network thread
    std::atomic<int> passwordChecks{0}; // sign-ons that ran in the password checks' lane
    // Method calls that started while another call of the same session still ran: the
    // server runs a session's requests one at a time, so this stays 0.
    std::atomic<int> overlaps{0};

private:
    std::mutex m_gateMutex;
    std::condition_variable m_gateChanged;
    bool m_gateOpen = false;
};

} // namespace korvex::test
