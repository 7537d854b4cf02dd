#pragma once
// What the client relies on of the application server: where it is and the fixed paths.
#include <QString>
#include <QUrl>
#include <optional>

namespace core {

namespace server {

// Requests go to the base address, then this prefix, then the path ...
inline constexpr char apiPrefix[] = "/api/v1";
// ... except paths that already begin with this one (stored files and photos), used as they are.
inline constexpr char ownPathPrefix[] = "/api/";
// The WebSocket, on the same host and port.
inline constexpr char wsPath[] = "/ws/";
// Token renewal; paths under authPrefix are never renewed on 401.
inline constexpr char refreshPath[] = "/auth/refresh/";
inline constexpr char authPrefix[] = "/auth/";

// The built-in base address.
inline constexpr char defaultBase[] = "https://app.velmo.example";
// The environment variable that overrides it.
inline constexpr char baseVariable[] = "VELMO_SERVER";

// The base address in its normal form ("scheme://host[:port]", no trailing "/"), or nothing when
// the text is not an acceptable one: it must be https with a host and nothing else (no path,
// query, fragment or user), except a loopback host (127.0.0.1, ::1, localhost), which may be http.
std::optional<QString> normalBase(const QString& text);

// The base address of this run: $VELMO_SERVER when it is acceptable, else the built-in one.
// An unacceptable override is ignored with a warning, so tokens never travel in the clear.
QString baseAddress();

// The WebSocket's address for a base address: wss for https, ws for http, same host and port.
QUrl webSocketAddress(const QString& base);

} // namespace server

} // namespace core
