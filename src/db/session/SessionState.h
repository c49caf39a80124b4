#pragma once

#include <QString>

namespace korvex {

inline constexpr char16_t DefaultServerAddress[] = u"127.0.0.1";

// The process-wide session: connection data and the signed-on user's identity.
// The program owns one and hands it to the windows.
struct SessionState {
    QString LoginProfile = QStringLiteral("Login");
    QString Firma = QStringLiteral("1");
    QString Filiale = QStringLiteral("0");
    QString UserCode;
    QString EnteredPassword;
    QString ServerAddress = QString::fromUtf16(DefaultServerAddress);
    QString ServerPort = QStringLiteral("1973");
    QString Namespace = QStringLiteral("KORVEX");
    QString ServerObjekt;
    QString WJ;
    QString NinthField; // stored from the command line, read by nobody yet
    QString CommandLine;
    bool CommandLineRead = false; // the process command line is read once per process
    // The blank-separated command line supplied the connection data: later sign-ons keep
    // them and ask in the sign-in dialog instead of reading the stored settings.
    bool CommandLineUsed = false;
    qint32 AccessDepth = 0;
    bool SignOnFailed = false;
    bool SkipStoredPassword = false;

    // Identity, filled by a successful sign-on.
    QString UserDisplay; // UserCode "|" name
    QString UserName;
    QString PersonnelNumber;
    QString DepartmentNumber;
    QString DepartmentName;
    QString MainDepartmentNumber;
    QString UserDW;
    QString UserGroup;
    QString UserFax;
    QString UserEmail;

    // "cn_iptcp:" host "[" port "]:" namespace, always from the current parts.
    QString ConnectionString() const
    {
        return QStringLiteral("cn_iptcp:") + ServerAddress + u'[' + ServerPort + QStringLiteral("]:") + Namespace;
    }
};

} // namespace korvex
