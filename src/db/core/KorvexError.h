#pragma once

#include <QString>

#include <exception>

namespace korvex {

// The one error type the client traps: a number and a description, as the server
// and the text helpers report them. Handlers catch it, show the error box and go on.
class KorvexError : public std::exception {
public:
    KorvexError(int number, QString description);

    int number() const { return m_number; }
    const QString& description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

    // Raised by the text helpers for texts beyond their 255-character limit.
    static KorvexError overflow();

    enum : int {
        Overflow = 6,
        // Errors the client itself raises when talking to korvexd (see docs/protocol.md).
        NotConnected = 9001,
        Timeout = 9002,
        ConnectionLost = 9003,
        ProtocolViolation = 9004,
        TlsRejected = 9005, // the server's certificate was refused or the TLS handshake failed
    };

private:
    int m_number;
    QString m_description;
    QByteArray m_what;
};

} // namespace korvex
