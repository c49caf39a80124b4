#pragma once

#include "service/Service.h"

#include <QMutex>

#include <atomic>

// A small stand-in for korvexd's service, so the network layer and the TCP client can be
// tested without the store. Namespaces "KORVEX" and "TEST". Classes:
//
// - "Test.Echo" (newObject): properties are whatever was set (others: UnknownProperty);
//   methods "Echo"(v) returns v; "Describe"(args...) returns "text:a,int:1,bool:true,null";
//   "Fail"(number, text) throws ServiceError(number, text); "Crash"() throws a non-service
//   exception; "Double"() returns 2.5, which cannot travel; "Sleep"(ms) blocks the
//   server's thread; "Big"(n) returns n times "x"; "Calls"() returns the number of method
//   calls served so far, this one included; "SetVar"(name, v) / "GetVar"(name)
//   keep values in the session. save() counts, or fails with StoreFailure when the
//   property "fail" is true.
// - "Test.Stored" (openObject): ids "1" and "2||ä"; property "id". Others: UnknownObject.
// - "Test.Rows" query "Range": execute(n) gives rows i = 1..n of (i, "Zeile i", i even, null).
//
// Callable from the server's thread; the counters may be read from any thread.
namespace korvex::test {

class FakeService final : public korvexd::Service {
public:
    bool hasNamespace(const QString& name) const override;
    std::unique_ptr<korvexd::ServiceSession> openSession(const QString& nameSpace) override;

    std::atomic<int> liveSessions{0};
    std::atomic<int> openedSessions{0};
    std::atomic<int> liveObjects{0};
    std::atomic<int> saves{0};
    std::atomic<int> calls{0}; // method calls on Test.Echo objects (see "Calls")
};

} // namespace korvex::test
