/*
 * Converts connection data between the struct, the server's connection string and the per-user
 * settings store, where each field sits under a fixed key in one section of the shared application
 * name.
 */
#include "ConnectionData.h"

#include "db/core/SettingsStore.h"

using namespace Qt::Literals::StringLiterals;

namespace korvex {

QString ConnectionData::connectionString() const
{
    return u"cn_iptcp:"_s + serverAddress + u'[' + serverPort + u"]:"_s + nameSpace;
}

ConnectionData ConnectionData::fromSettings(const SettingsStore& settings, const QString& section)
{
    const QString application = QString::fromUtf16(SettingsApplication);
    // Default-built, so each missing key falls back to the header's constants.
    const ConnectionData defaults;
    ConnectionData data;
    data.firma = settings.value(application, section, u"Firma"_s, defaults.firma);
    data.filiale = settings.value(application, section, u"Filiale"_s, defaults.filiale);
    data.serverAddress = settings.value(application, section, u"Server"_s, defaults.serverAddress);
    data.serverPort = settings.value(application, section, u"Port"_s, defaults.serverPort);
    data.nameSpace = settings.value(application, section, u"Namespace"_s, defaults.nameSpace);
    return data;
}

void ConnectionData::toSettings(SettingsStore& settings, const QString& section) const
{
    const QString application = QString::fromUtf16(SettingsApplication);
    settings.setValue(application, section, u"Firma"_s, firma);
    settings.setValue(application, section, u"Filiale"_s, filiale);
    settings.setValue(application, section, u"Server"_s, serverAddress);
    settings.setValue(application, section, u"Port"_s, serverPort);
    settings.setValue(application, section, u"Namespace"_s, nameSpace);
}

} // namespace korvex
