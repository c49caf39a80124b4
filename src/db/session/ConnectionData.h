#pragma once

#include <QString>

namespace korvex {

class SettingsStore;

inline constexpr char16_t DefaultServerAddress[] = u"127.0.0.1";
inline constexpr char16_t DefaultServerPort[] = u"1973";
inline constexpr char16_t DefaultNamespace[] = u"KORVEX";
inline constexpr char16_t DefaultFirma[] = u"1";
inline constexpr char16_t DefaultFiliale[] = u"0";
// The per-user settings store keeps the connection data and the last user under this
// application name, one section per login profile.
inline constexpr char16_t SettingsApplication[] = u"Cache Login";

// Where the server is and which company and branch the session serves, as the user
// sees and edits them (texts, as typed), with WJ, which the server dialog shows beside
// them. One value: the session, the settings, the command line and the server dialog
// hand it over whole.
struct ConnectionData {
    QString firma = QString::fromUtf16(DefaultFirma);
    QString filiale = QString::fromUtf16(DefaultFiliale);
    QString serverAddress = QString::fromUtf16(DefaultServerAddress);
    QString serverPort = QString::fromUtf16(DefaultServerPort);
    QString nameSpace = QString::fromUtf16(DefaultNamespace);
    QString wj;

    bool operator==(const ConnectionData&) const = default;

    // "cn_iptcp:" host "[" port "]:" namespace.
    QString connectionString() const;

    // The stored standard server of a section (keys "Firma", "Filiale", "Server", "Port",
    // "Namespace"); a missing key reads as its default. WJ is not stored and stays empty.
    static ConnectionData fromSettings(const SettingsStore& settings, const QString& section);
    // Writes the five stored keys in the order "Firma", "Filiale", "Server", "Port", "Namespace".
    void toSettings(SettingsStore& settings, const QString& section) const;
};

} // namespace korvex
