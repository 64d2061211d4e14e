/*
 * Finds out whether a host actively turns away a TCP connection, by looking up its name and trying
 * a non-blocking connect to one address after another until one refuses, all between its own start
 * and end of Winsock.
 */
#include "system/windows/winsock_probe.h"

#include <winsock2.h>
#include <ws2tcpip.h>

namespace kw::win {

bool connectionRefused(const std::string& host, int port, int timeoutMs) {
  WSADATA data;
  if (WSAStartup(MAKEWORD(2, 2), &data) != 0) return false;
  bool refused = false;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) == 0) {
    for (addrinfo* a = found; a && !refused; a = a->ai_next) {
      SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
      if (s == INVALID_SOCKET) continue;
      u_long nonBlocking = 1;
      // A blocking connect would wait for the system's own time-out; this way select sets the
      // limit.
      ioctlsocket(s, FIONBIO, &nonBlocking);
      if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == SOCKET_ERROR &&
          WSAGetLastError() == WSAEWOULDBLOCK) {
        // A failed connect shows in the exception set on Windows.
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(s, &writable);
        FD_SET(s, &failed);
        // 2500 ms becomes 2 s and 500000 microseconds, anew for each address.
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        if (select(0, nullptr, &writable, &failed, &limit) > 0 && FD_ISSET(s, &failed)) {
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
  }
  // Pairs with the successful WSAStartup above, also when the lookup failed.
  WSACleanup();
  return refused;
}

}  // namespace kw::win
