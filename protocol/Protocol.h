#pragma once

#include <QtGlobal>

// Fixed numbers of korvexd's wire protocol, shared by the client and the server.
// docs/protocol.md describes the protocol as a whole.
namespace korvex::protocol {

// Sent by the client in its hello; the server refuses other versions.
inline constexpr qint64 Version = 1;

inline constexpr quint16 DefaultPort = 1973;

// Every frame starts with the body length as 4 bytes, big-endian.
inline constexpr int HeaderSize = 4;

// Limits on a frame body. The server checks the header against them before it keeps
// any body bytes, so an announced length can never make it allocate.
inline constexpr quint32 MaxHandshakeBody = 1024;          // before the hello succeeded
inline constexpr quint32 MaxRequestBody = 1024 * 1024;     // requests after the hello
inline constexpr quint32 MaxAnswerBody = 64 * 1024 * 1024; // what the client accepts

// The most rows one "rows" answer carries, whatever "max" asks for.
inline constexpr qint64 MaxRowsPerAnswer = 10000;

} // namespace korvex::protocol
