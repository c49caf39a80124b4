/*
 * Implements the test service: FakeService opens one FakeSession per session. Each session owns a
 * SessionState and hands it by reference to every FakeObject it opens or creates, while Range
 * result sets count rows without holding any. Sessions and objects update FakeService's atomic
 * counters on creation, destruction and use, and tests read them from their own thread. "Block"
 * calls and the "gate" sign-on wait in passGate until the test calls openGate. Objects keep
 * references to their session's state and to the service, so they must be destroyed before both.
 */
#include "FakeService.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QStringList>
#include <QThread>

#include <pthread.h>

#include <stdexcept>
#include <string_view>

using namespace korvexd;

namespace korvex::test {

namespace {

// Tags a value with its kind for "Describe". Only QString, LongLong and Bool carry their value;
// any other type shows its type name, and an invalid value shows "null".
QString describe(const QVariant& v)
{
    if (!v.isValid())
        return QStringLiteral("null");
    switch (v.typeId()) {
    case QMetaType::QString: return QStringLiteral("text:") + v.toString();
    case QMetaType::LongLong: return QStringLiteral("int:") + v.toString();
    case QMetaType::Bool: return QStringLiteral("bool:") + (v.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
    default: return QStringLiteral("other:") + QString::fromLatin1(v.typeName());
    }
}

// Whether the calling thread's name (as the system knows it) starts with prefix:
// "korvexd-net1" for "korvexd-net".
bool onThread(const char* prefix)
{
    // Zero-filled so the string_view below ends at a terminator within the buffer.
    char name[32] = {};
    ::pthread_getname_np(::pthread_self(), name, sizeof name);
    return std::string_view(name).starts_with(prefix);
}

QVariant arg(const QVariantList& args, int index)
{
    // A missing argument is a BadArguments error whose message counts from one: a missing index 0
    // reads as argument 1.
    if (index >= args.size())
        throw ServiceError(BadArguments, QStringLiteral("Argument %1 fehlt").arg(index + 1));
    return args.at(index);
}

// What the objects of one session share with it.
struct SessionState {
    QHash<QString, QVariant> vars;
    std::atomic<int> running{0}; // method calls of the session running now
};

class FakeObject final : public ServiceObject {
public:
    FakeObject(FakeService& service, SessionState& session, QHash<QString, QVariant> properties)
        : m_service(service)
        , m_session(session)
        , m_properties(std::move(properties))
    {
        // liveObjects counts every object from construction to destruction.
        ++m_service.liveObjects;
    }
    ~FakeObject() override { --m_service.liveObjects; }

    QVariant call(const QString& method, const QVariantList& args) override
    {
        // The session's counter goes up before the call runs. Any value above 1 means another call
        // of the same session is still inside, which counts as an overlap.
        if (++m_session.running > 1)
            ++m_service.overlaps;
        // The guard lowers the counter on every exit, including when run throws a ServiceError or
        // any other exception.
        struct Done {
            std::atomic<int>& running;
            ~Done() { --running; }
        } done{m_session.running};
        return run(method, args);
    }

    QVariant property(const QString& name) override
    {
        // Only properties that were set, or given at creation, exist; reading any other throws
        // UnknownProperty, while setProperty accepts any name.
        if (!m_properties.contains(name))
            throw ServiceError(UnknownProperty, QStringLiteral("Unbekannte Eigenschaft \"%1\"").arg(name));
        return m_properties.value(name);
    }

    void setProperty(const QString& name, const QVariant& value) override { m_properties.insert(name, value); }

private:
    QVariant run(const QString& method, const QVariantList& args)
    {
        // Quick is handled before the call counter, so it never adds to calls or to what "Calls"
        // returns. It counts in quickCalls only on a thread whose name starts with the network
        // prefix.
        if (method == u"Quick") {
            if (args.isEmpty())
                throw ServiceError(BadArguments, QStringLiteral("Quick: Argument fehlt"));
            if (onThread("korvexd-net"))
                ++m_service.quickCalls;
            return args.first();
        }
        // Every other method counts before dispatch, whether it is known or not and whether it
        // fails or not, so "Calls" includes itself. The counter is service-wide: the third such
        // call in any session returns 3.
        const int calls = ++m_service.calls;
        if (method == u"Echo")
            return arg(args, 0);
        if (method == u"Calls")
            return calls;
        if (method == u"Describe") {
            QStringList parts;
            for (const QVariant& v : args)
                parts << describe(v);
            return parts.join(u',');
        }
        // Fail takes its error number from the first argument, cut to int, and its text from the
        // second; a missing argument throws BadArguments instead.
        if (method == u"Fail")
            throw ServiceError(int(arg(args, 0).toLongLong()), arg(args, 1).toString());
        if (method == u"Crash")
            throw std::runtime_error("boom");
        if (method == u"Double")
            return 2.5;
        if (method == u"Sleep") {
            QThread::msleep(arg(args, 0).toULongLong());
            return true;
        }
        if (method == u"Block") {
            // Block returns true both when the gate opens and when the 20 s wait in passGate runs
            // out.
            m_service.passGate();
            return true;
        }
        if (method == u"Big")
            return QString(arg(args, 0).toLongLong(), u'x');
        if (method == u"SetVar") {
            // SetVar and GetVar use the session's shared map, so a value set through one object is
            // read through any other object of the same session. An unknown name gives an invalid
            // QVariant.
            m_session.vars.insert(arg(args, 0).toString(), arg(args, 1));
            return {};
        }
        if (method == u"GetVar")
            return m_session.vars.value(arg(args, 0).toString());
        throw ServiceError(UnknownMethod, QStringLiteral("Unbekannte Methode \"%1\"").arg(method));
    }

public:
    void save() override
    {
        // A save fails only when the property "fail" holds true; only successful saves count in
        // saves.
        if (m_properties.value(QStringLiteral("fail")).toBool())
            throw ServiceError(StoreFailure, QStringLiteral("Speichern fehlgeschlagen"));
        ++m_service.saves;
    }

private:
    FakeService& m_service;
    SessionState& m_session;
    QHash<QString, QVariant> m_properties;
};

class RangeResultSet final : public ServiceResultSet {
public:
    void execute(const QVariantList& params) override
    {
        const QVariant n = arg(params, 0);
        // The row count must be a LongLong, or BadArguments is thrown. Each execute moves back to
        // before the first row.
        if (n.typeId() != QMetaType::LongLong)
            throw ServiceError(BadArguments, QStringLiteral("Range erwartet eine Zahl"));
        m_rows = n.toLongLong();
        m_row = 0;
    }

    bool next() override
    {
        // The cursor stops one past the last row, so later calls keep returning false: with 2
        // rows, next gives true, true, false, false.
        if (m_row <= m_rows)
            ++m_row;
        return m_row <= m_rows;
    }

    QVariant column(int oneBased) override
    {
        // Before the first next and after the end there is no row to read.
        if (m_row < 1 || m_row > m_rows)
            throw ServiceError(NoCurrentRow, QStringLiteral("Keine aktuelle Zeile"));
        switch (oneBased) {
        case 1: return m_row;
        case 2: return QStringLiteral("Zeile %1").arg(m_row);
        case 3: return m_row % 2 == 0;
        case 4: return QVariant();
        default: throw ServiceError(BadArguments, QStringLiteral("Spalte %1 gibt es nicht").arg(oneBased));
        }
    }

    QVariantList currentRow() override { return {column(1), column(2), column(3), column(4)}; }
    // As if each row were held: 100 bytes a row, so tests can fill the memory budget.
    qint64 heldBytes() const override { return m_rows * 100; }

private:
    qint64 m_rows = 0;
    qint64 m_row = 0;
};

class FakeSession final : public ServiceSession {
public:
    // A sign-on that only counts where it ran: with the password "gate" it waits at the gate
    // first. It never succeeds (SignOnRefused).
    QVariantMap signOn(const QString&, const QString&, const QString& password, const QString&) override
    {
        // The check counts only on a thread whose name starts with the check prefix. Then, for
        // "gate", the call waits at the gate, and in every case it ends refused.
        if (onThread("korvexd-check"))
            ++m_service.passwordChecks;
        if (password == u"gate")
            m_service.passGate();
        throw ServiceError(SignOnRefused, QStringLiteral("Anmeldung abgelehnt"));
    }

    bool isQuickCall(const QString& className, const QString& method) const override
    {
        return className == u"Test.Echo" && method == u"Quick";
    }

    explicit FakeSession(FakeService& service)
        : m_service(service)
    {
        ++m_service.liveSessions;
        // openedSessions only grows, while liveSessions falls again in the destructor.
        ++m_service.openedSessions;
    }
    ~FakeSession() override { --m_service.liveSessions; }

    std::unique_ptr<ServiceObject> openObject(const QString& className, const QString& id) override
    {
        if (className != u"Test.Stored")
            throw unknownClass(className);
        if (id != u"1" && id != QStringLiteral("2||ä"))
            throw ServiceError(UnknownObject, QStringLiteral("Objekt \"%1\" gibt es nicht").arg(id));
        // Each opened object starts with the single property "id", holding its id, and shares this
        // session's m_state, so the session must outlive it.
        return std::make_unique<FakeObject>(m_service, m_state, QHash<QString, QVariant>{{QStringLiteral("id"), id}});
    }

    std::unique_ptr<ServiceObject> newObject(const QString& className) override
    {
        if (className != u"Test.Echo")
            throw unknownClass(className);
        return std::make_unique<FakeObject>(m_service, m_state, QHash<QString, QVariant>{});
    }

    std::unique_ptr<ServiceResultSet> createResultSet(const QString& className, const QString& query) override
    {
        if (className != u"Test.Rows")
            throw unknownClass(className);
        if (query != u"Range")
            throw ServiceError(UnknownQuery, QStringLiteral("Unbekannte Abfrage \"%1\"").arg(query));
        // Each result set is new and yields no row until execute is called.
        return std::make_unique<RangeResultSet>();
    }

private:
    static ServiceError unknownClass(const QString& name)
    {
        return ServiceError(UnknownClass, QStringLiteral("Unbekannte Klasse \"%1\"").arg(name));
    }

    FakeService& m_service;
    // Owned here and shared by reference with every object of this session.
    SessionState m_state;
};

} // namespace

bool FakeService::hasNamespace(const QString& name) const
{
    return name == u"KORVEX" || name == u"TEST";
}

std::unique_ptr<ServiceSession> FakeService::openSession(const QString&)
{
    return std::make_unique<FakeSession>(*this);
}

void FakeService::openGate()
{
    {
        // The flag is set under the mutex, and waiters are woken after the lock is released. A
        // call that enters passGate later sees the open flag and passes at once.
        const std::lock_guard lock(m_gateMutex);
        m_gateOpen = true;
    }
    m_gateChanged.notify_all();
}

void FakeService::closeGate()
{
    const std::lock_guard lock(m_gateMutex);
    // No notify is needed, because waiters only wait for the gate to open.
    m_gateOpen = false;
}

void FakeService::passGate()
{
    std::unique_lock lock(m_gateMutex);
    // blocked rises under the lock before the wait, so waitForBlocked counts the call as it starts
    // waiting. The wait ends when the gate is open or after 20 s, and blocked falls in both cases.
    ++blocked;
    m_gateChanged.wait_for(lock, std::chrono::seconds(20), [this] { return m_gateOpen; });
    --blocked;
}

bool FakeService::waitForBlocked(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    // Polls the counter every 2 ms rather than waiting on the condition variable; a count of 0 or
    // less returns true at once.
    while (blocked.load() < count) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(2);
    }
    return true;
}

} // namespace korvex::test
