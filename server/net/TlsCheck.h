#pragma once

#include <QSslConfiguration>
#include <QString>

namespace korvexd {

// Empty when a server with this TLS set-up can finish a handshake (tried once on
// loopback, in this thread), else the reason it cannot: above all a private key that
// does not belong to the certificate, which would otherwise only show as every client's
// handshake failing.
QString tlsHandshakeProblem(const QSslConfiguration& configuration);

} // namespace korvexd
