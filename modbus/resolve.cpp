#include "modbus/resolve.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

namespace kw::modbus {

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
  // Windows' text ends in a full stop and a blank, which would stand in the
  // middle of the panel's line ("Host not found. ; next attempt").
  std::string text = ::gai_strerror(rc);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  return text;
}

}  // namespace kw::modbus
