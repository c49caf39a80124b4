#pragma once

#include "service/Service.h"

#include <map>
#include <memory>

namespace korvexd {

// The objects and result sets one session has open, by handle. Handles count up from 1
// and are never reused within a session, so a stale handle cannot reach a newer object.
class HandleTable final {
public:
    explicit HandleTable(int maxHandles);
    Q_DISABLE_COPY_MOVE(HandleTable)

    // Throws ServiceError(TooManyObjects) when the session is at its limit; called
    // before asking the service, so a refused open does no work.
    void ensureRoom() const;

    qint64 addObject(const QString& className, std::unique_ptr<ServiceObject> object);
    qint64 addResultSet(std::unique_ptr<ServiceResultSet> resultSet);

    // Throw ServiceError(UnknownHandle) for a handle that is not open, or
    // ServiceError(BadRequest) when it is open but of the other kind.
    ServiceObject& object(qint64 handle);
    ServiceResultSet& resultSet(qint64 handle);
    // The class of the object open as handle; nullptr when handle is no open object.
    const QString* classOf(qint64 handle) const;
    // The result set open as handle; nullptr when handle is no open result set.
    const ServiceResultSet* findResultSet(qint64 handle) const;

    void close(qint64 handle); // throws ServiceError(UnknownHandle)
    void clear();
    // Forgets the handles whose object or result set the service has closed (their
    // sign-on ended); a request on one of them answers UnknownHandle even before.
    void dropClosed();
    int size() const { return int(m_entries.size()); }

    // Memory the open objects and result sets hold (for rows read ahead).
    qint64 heldBytes() const;

private:
    struct Entry {
        QString className; // of the object
        std::unique_ptr<ServiceObject> object;
        std::unique_ptr<ServiceResultSet> resultSet;
        bool isOpen() const { return resultSet ? resultSet->isOpen() : object->isOpen(); }
    };

    Entry& entry(qint64 handle);
    qint64 add(Entry entry);

    std::map<qint64, Entry> m_entries;
    qint64 m_nextHandle = 1;
    int m_maxHandles;
};

} // namespace korvexd
