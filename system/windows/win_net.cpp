// Name lookups and connection probes through Winsock, for the Modbus link.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "system/system.h"
#include "system/windows/wide.h"

namespace kw::os {

namespace {

// Winsock counts its users: each call here is one.
struct Winsock {
  // MAKEWORD(2, 2) asks for Winsock 2.2. ok remembers whether this start counted, so that the
  // destructor gives back no use that was never taken.
  Winsock() { ok = WSAStartup(MAKEWORD(2, 2), &data) == 0; }
  ~Winsock() {
    if (ok) WSACleanup();
  }
  WSADATA data;
  bool ok;
};

}  // namespace

// nullopt means the name was resolved; otherwise the text says why not. getaddrinfo returns its
// error instead of leaving it to WSAGetLastError, and on Windows that value is a Winsock code.
std::optional<std::string> resolveFailure(const std::string& host, int port) {
  Winsock winsock;
  if (!winsock.ok) return win::systemMessage(static_cast<unsigned long>(WSAGetLastError()));
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc == 0) {
    freeaddrinfo(found);
    return std::nullopt;
  }
  return win::systemMessage(static_cast<unsigned long>(rc));
}

// One refusing address is enough for true. A failed lookup, an accepted connection and silence
// until the time limit all give false.
bool connectionRefused(const std::string& host, int port, int timeoutMs) {
  Winsock winsock;
  if (!winsock.ok) return false;
  bool refused = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  for (addrinfo* a = found; a && !refused; a = a->ai_next) {
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    u_long nonBlocking = 1;
    ioctlsocket(s, FIONBIO, &nonBlocking);
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == SOCKET_ERROR && WSAGetLastError() == WSAEWOULDBLOCK) {
      // A failed connect shows in the exception set on Windows.
      fd_set writable, failed;
      FD_ZERO(&writable);
      FD_ZERO(&failed);
      FD_SET(s, &writable);
      FD_SET(s, &failed);
      // 1500 ms becomes 1 s and 500000 microseconds. The limit holds for one address, so a name
      // with two silent addresses can take twice timeoutMs.
      timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
      if (select(0, nullptr, &writable, &failed, &limit) > 0 && FD_ISSET(s, &failed)) {
        // The exception set tells only that the connect failed; SO_ERROR holds the reason, which
        // separates a refusal from an unreachable host.
        int error = 0;
        int size = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&error), &size);
        refused = error == WSAECONNREFUSED;
      }
    } else if (WSAGetLastError() == WSAECONNREFUSED) {
      refused = true;
    }
    closesocket(s);
  }
  freeaddrinfo(found);
  return refused;
}

}  // namespace kw::os
