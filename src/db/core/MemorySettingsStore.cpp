/*
 * Keeps settings in memory in m_values, keyed by the triple of application, section and key.
 */
#include "MemorySettingsStore.h"

namespace korvex {

QString MemorySettingsStore::value(const QString& application, const QString& section, const QString& key,
                                   const QString& defaultValue) const
{
    const auto it = m_values.find(Key{application, section, key});
    // A missing triple returns the caller's default, and the read stores nothing.
    return it == m_values.end() ? defaultValue : it->second;
}

void MemorySettingsStore::setValue(const QString& application, const QString& section, const QString& key,
                                   const QString& value)
{
    // operator[] inserts or overwrites, so the last write wins.
    m_values[Key{application, section, key}] = value;
}

bool MemorySettingsStore::contains(const QString& application, const QString& section, const QString& key) const
{
    // Counts presence, not content, so a key set to an empty string still counts.
    return m_values.count(Key{application, section, key}) > 0;
}

} // namespace korvex
