#pragma once

#include "ConnectionData.h"

#include <QString>

namespace korvex {

// The signed-on user as the server's sign-on answers it, set as a whole.
struct UserIdentity {
    QString UserDisplay; // UserCode "|" name; empty while nobody is signed on
    QString UserName;
    QString PersonnelNumber;
    QString DepartmentNumber;
    QString DepartmentName;
    QString MainDepartmentNumber;
    QString UserDW;
    QString UserGroup;
    QString UserFax;
    QString UserEmail;
};

// The process-wide session: connection data and the signed-on user's identity.
// The program owns one and hands it to the windows.
struct SessionState {
    QString LoginProfile = QStringLiteral("Login");
    QString Firma = QString::fromUtf16(DefaultFirma);
    QString Filiale = QString::fromUtf16(DefaultFiliale);
    QString UserCode;
    QString EnteredPassword;
    QString ServerAddress = QString::fromUtf16(DefaultServerAddress);
    QString ServerPort = QString::fromUtf16(DefaultServerPort);
    QString Namespace = QString::fromUtf16(DefaultNamespace);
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

    // Filled by a successful sign-on.
    UserIdentity identity;

    // "cn_iptcp:" host "[" port "]:" namespace, always from the current parts.
    QString ConnectionString() const { return connection().connectionString(); }

    // The connection data as one value, and back.
    ConnectionData connection() const { return {Firma, Filiale, ServerAddress, ServerPort, Namespace, WJ}; }
    void setConnection(const ConnectionData& data)
    {
        Firma = data.firma;
        Filiale = data.filiale;
        ServerAddress = data.serverAddress;
        ServerPort = data.serverPort;
        Namespace = data.nameSpace;
        WJ = data.wj;
    }
};

} // namespace korvex
