/*
 * Keeps one session's open objects and result sets in a map keyed by handle. add checks for room,
 * then takes the next value of an ever-growing counter. Lookups go through entry, which erases an
 * entry the service has closed as soon as it is seen.
 */
#include "HandleTable.h"

using namespace Qt::Literals::StringLiterals;

namespace korvexd {

HandleTable::HandleTable(int maxHandles)
    : m_maxHandles(maxHandles)
{
}

void HandleTable::ensureRoom() const
{
    // Entries closed by the service but not yet removed still count; with maxHandles 100 and 100
    // entries, the next open throws.
    if (size() >= m_maxHandles) {
        throw ServiceError(TooManyObjects,
                           u"Zu viele offene Objekte in dieser Sitzung (höchstens %1)"_s.arg(m_maxHandles));
    }
}

qint64 HandleTable::add(Entry entry)
{
    ensureRoom();
    // The handle is taken only after ensureRoom passes, so a refused add uses up no number.
    const qint64 handle = m_nextHandle++;
    m_entries.emplace(handle, std::move(entry));
    return handle;
}

qint64 HandleTable::addObject(const QString& className, std::unique_ptr<ServiceObject> object)
{
    return add(Entry{className, std::move(object), nullptr});
}

qint64 HandleTable::addResultSet(std::unique_ptr<ServiceResultSet> resultSet)
{
    return add(Entry{QString(), nullptr, std::move(resultSet)});
}

HandleTable::Entry& HandleTable::entry(qint64 handle)
{
    const auto it = m_entries.find(handle);
    // Erasing here means the closed entry is also missing for every later lookup.
    if (it == m_entries.end() || !it->second.isOpen()) {
        if (it != m_entries.end())
            m_entries.erase(it);
        throw ServiceError(UnknownHandle, u"Handle %1 ist nicht geöffnet"_s.arg(handle));
    }
    return it->second;
}

ServiceObject& HandleTable::object(qint64 handle)
{
    Entry& e = entry(handle);
    if (!e.object)
        throw ServiceError(BadRequest, u"Handle %1 ist eine Ergebnismenge, kein Objekt"_s.arg(handle));
    return *e.object;
}

ServiceResultSet& HandleTable::resultSet(qint64 handle)
{
    Entry& e = entry(handle);
    if (!e.resultSet)
        throw ServiceError(BadRequest, u"Handle %1 ist ein Objekt, keine Ergebnismenge"_s.arg(handle));
    return *e.resultSet;
}

const QString* HandleTable::classOf(qint64 handle) const
{
    const auto it = m_entries.find(handle);
    // Reads the map directly, without checking isOpen, and never throws or erases.
    return it != m_entries.end() && it->second.object ? &it->second.className : nullptr;
}

const ServiceResultSet* HandleTable::findResultSet(qint64 handle) const
{
    const auto it = m_entries.find(handle);
    return it != m_entries.end() ? it->second.resultSet.get() : nullptr;
}

void HandleTable::close(qint64 handle)
{
    // Going through entry makes closing an unknown or already closed handle throw UnknownHandle.
    entry(handle); // throws for an unknown handle
    m_entries.erase(handle);
}

void HandleTable::clear()
{
    m_entries.clear();
}

void HandleTable::dropClosed()
{
    std::erase_if(m_entries, [](const auto& item) { return !item.second.isOpen(); });
}

qint64 HandleTable::heldBytes() const
{
    qint64 bytes = 0;
    for (const auto& [handle, entry] : m_entries) {
        // add is reached only from addObject or addResultSet, and each fills just one of the two
        // pointers, so the object branch runs only when resultSet is null.
        bytes += entry.resultSet ? entry.resultSet->heldBytes() : entry.object->heldBytes();
    }
    return bytes;
}

} // namespace korvexd
