/*
 * Reads and writes settings through a QSettings in INI format opened anew for each call, either in
 * the user's configuration location under the application's name or as <folder>/<application>.ini
 * when a folder was given.
 */
#include "QtSettingsStore.h"

#include <QDir>
#include <QSettings>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace korvex {

namespace {

std::unique_ptr<QSettings> openSettings(const QString& folder, const QString& application)
{
    // The application serves as the QSettings organization name here.
    if (folder.isEmpty())
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, application);
    return std::make_unique<QSettings>(QDir(folder).filePath(application + u".ini"_s), QSettings::IniFormat);
}

} // namespace

QtSettingsStore::QtSettingsStore(QString folder)
    : m_folder(std::move(folder))
{
}

QString QtSettingsStore::value(const QString& application, const QString& section, const QString& key,
                               const QString& defaultValue) const
{
    // No QSettings is kept between calls; each read opens the file as it is then.
    const auto settings = openSettings(m_folder, application);
    settings->beginGroup(section);
    const QVariant stored = settings->value(key);
    // A hand-edited or damaged file can hold lists, byte arrays or other types here:
    // only a text is a usable value.
    if (stored.typeId() != QMetaType::QString)
        return defaultValue;
    return stored.toString();
}

void QtSettingsStore::setValue(const QString& application, const QString& section, const QString& key,
                               const QString& value)
{
    const auto settings = openSettings(m_folder, application);
    settings->beginGroup(section);
    settings->setValue(key, value);
    settings->endGroup();
    // sync() writes the file before the QSettings is destroyed, as SettingsStore requires of
    // setValue.
    settings->sync();
}

} // namespace korvex
