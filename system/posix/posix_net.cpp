// Name lookups and connection probes, for the Modbus link.
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "system/system.h"

namespace kw::os {

// Returns nothing when the name resolves and the resolver's own error text when it does not. No
// connection is tried.
std::optional<std::string> resolveFailure(const std::string& host, int port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
  if (rc == 0) {
    ::freeaddrinfo(found);
    return std::nullopt;
  }
  return std::string(::gai_strerror(rc));
}

// True only when one of the host's addresses actively refuses the connection. A failed lookup, a
// successful connection and a timeout all give false. The timeout holds for each address in turn,
// so two silent addresses with 500 ms can take about a second.
bool connectionRefused(const std::string& host, int port, int timeoutMs) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  bool refused = false;
  for (addrinfo* a = found; a && !refused; a = a->ai_next) {
    int s = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
    if (s < 0) continue;
    if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
      ::close(s);
      continue;
    }
    if (errno == ECONNREFUSED) {
      refused = true;
    } else if (errno == EINPROGRESS) {
      // A non-blocking connect reports its end by making the socket writable, whether it succeeded
      // or failed; SO_ERROR then tells which.
      pollfd p{s, POLLOUT, 0};
      int error = 0;
      socklen_t size = sizeof error;
      if (::poll(&p, 1, timeoutMs) > 0 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size) == 0)
        refused = error == ECONNREFUSED;
    }
    ::close(s);
  }
  ::freeaddrinfo(found);
  return refused;
}

}  // namespace kw::os
