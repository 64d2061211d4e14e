#include "host/web/listen_address.h"

#include <boost/asio/ip/address.hpp>
#include <boost/asio/ip/host_name.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/io_context.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>

#ifndef _WIN32
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace kw::web {

namespace {

namespace ip = boost::asio::ip;

bool sameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           // tolower is undefined for negative values other than EOF, so a plain char has to go
           // through unsigned char first.
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

void addUnique(std::vector<std::string>& to, const std::string& what) {
  if (std::find(to.begin(), to.end(), what) == to.end()) to.push_back(what);
}

}  // namespace

std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error) {
  ListenAddress l;
  std::string_view port = text;
  bool bracketed = !text.empty() && text.front() == '[';
  if (bracketed) {
    std::size_t close = text.find(']');
    // In "[::1]:8080" close is 4: the address is the 3 characters from index 1 and the port starts
    // at index 6. A text that ends at the bracket has no port and is refused.
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      error = "'" + std::string(text) + "' is not [IPV6]:PORT";
      return std::nullopt;
    }
    l.address = std::string(text.substr(1, close - 1));
    port = text.substr(close + 2);
  } else if (std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    l.address = std::string(text.substr(0, colon));
    port = text.substr(colon + 1);
    // "::1" splits at its last colon into ":" and "1"; the colon still left in the address shows
    // that the brackets are missing.
    if (l.address.find(':') != std::string::npos) {
      error = "'" + std::string(text) + "': an IPv6 address goes in brackets, as [::1]:8080";
      return std::nullopt;
    }
  }
  unsigned value = 0;
  auto r = std::from_chars(port.data(), port.data() + port.size(), value);
  // from_chars stops at the first character that is not a digit, so "80x" leaves r.ptr short of
  // the end. 65536 fits in value and is caught by the range check.
  if (port.empty() || r.ec != std::errc() || r.ptr != port.data() + port.size() || value > 65535) {
    error = "'" + std::string(port) + "' is not a port from 0 (any free one) to 65535";
    return std::nullopt;
  }
  l.port = static_cast<std::uint16_t>(value);
  // The one name taken: it is the same machine on every system.
  if (l.address == "localhost") l.address = "127.0.0.1";
  boost::system::error_code ec;
  ip::address a = ip::make_address(l.address, ec);
  // make_address would accept an IPv6 scope id after a '%', so that form has to be refused
  // separately.
  if (ec || l.address.find('%') != std::string::npos) {
    error = "'" + l.address + "' is not an IP address (a name is not taken: give the address to listen on)";
    return std::nullopt;
  }
  // Windows also takes the old short forms ("1.2.3" for 1.2.0.3): only the four numbers are meant.
  if (bracketed != a.is_v6() || l.ipv6() != a.is_v6() || (a.is_v4() && a.to_string() != l.address)) {
    error = "'" + l.address + "' is not an IP address (IPv4 as four numbers, 192.168.0.10)";
    return std::nullopt;
  }
  // "0:0:0:0:0:0:0:1" becomes "::1" here, the spelling a browser uses in its Host header.
  l.address = a.to_string();
  return l;
}

bool isLoopback(const std::string& address) {
  boost::system::error_code ec;
  ip::address a = ip::make_address(address, ec);
  return !ec && a.is_loopback();
}

bool isAnyAddress(const std::string& address) {
  boost::system::error_code ec;
  ip::address a = ip::make_address(address, ec);
  return !ec && a.is_unspecified();
}

std::vector<std::string> allowedHosts(const ListenAddress& l, const std::vector<std::string>& machine) {
  std::vector<std::string> hosts{"localhost", "127.0.0.1", "[::1]"};
  if (isAnyAddress(l.address)) {
    for (const auto& a : machine) addUnique(hosts, a.find(':') != std::string::npos ? "[" + a + "]" : a);
  } else {
    addUnique(hosts, l.hostText());
  }
  return hosts;
}

bool hostAllowed(std::string_view header, const std::vector<std::string>& hosts, std::uint16_t port) {
  std::string_view name = header;
  std::string_view portText;
  std::size_t colon = header.rfind(':');
  std::size_t bracket = header.rfind(']');
  // A colon inside the brackets belongs to the IPv6 address. "[::1]:8080" has its last colon after
  // the bracket and splits into "[::1]" and "8080".
  if (colon != std::string_view::npos && (bracket == std::string_view::npos || colon > bracket)) {
    name = header.substr(0, colon);
    portText = header.substr(colon + 1);
  }
  if (portText.empty()) {
    if (port != 80 || colon != std::string_view::npos) return false;
  } else if (portText != std::to_string(port)) {
    return false;
  }
  return std::any_of(hosts.begin(), hosts.end(), [&](const std::string& h) { return sameText(h, name); });
}

bool originAllowed(std::string_view origin, std::string_view host) {
  constexpr std::string_view scheme = "http://";
  return origin.size() == scheme.size() + host.size() && sameText(origin.substr(0, scheme.size()), scheme) &&
         sameText(origin.substr(scheme.size()), host);
}

std::vector<std::string> machineAddresses(bool ipv6) {
  std::vector<std::string> out;
  auto take = [&](const ip::address& a) {
    if (a.is_loopback() || a.is_unspecified()) return;
    // A link-local IPv6 address is reached only together with a scope id, which the bare address
    // does not carry.
    if (a.is_v6() && (!ipv6 || a.to_v6().is_link_local())) return;
    addUnique(out, a.to_string());
  };
#ifndef _WIN32
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) == 0) {
    for (ifaddrs* i = list; i; i = i->ifa_next) {
      // getifaddrs may list an interface without an address, so ifa_addr is tested before its
      // family is read.
      if (!i->ifa_addr || !(i->ifa_flags & IFF_UP)) continue;
      if (i->ifa_addr->sa_family == AF_INET) {
        const auto* s = reinterpret_cast<const sockaddr_in*>(i->ifa_addr);
        // address_v4 takes its number in host byte order, while sin_addr is in network order. The
        // IPv6 bytes below are copied unswapped, because bytes_type is in network order as well.
        take(ip::address_v4(ntohl(s->sin_addr.s_addr)));
      } else if (i->ifa_addr->sa_family == AF_INET6) {
        const auto* s = reinterpret_cast<const sockaddr_in6*>(i->ifa_addr);
        ip::address_v6::bytes_type b;
        std::copy(std::begin(s->sin6_addr.s6_addr), std::end(s->sin6_addr.s6_addr), b.begin());
        take(ip::address_v6(b));
      }
    }
    freeifaddrs(list);
  }
#else
  // Windows gives its own name every address of its adapters; nothing leaves the machine.
  boost::asio::io_context io;
  ip::tcp::resolver resolver(io);
  boost::system::error_code ec;
  auto results = resolver.resolve(ip::host_name(ec), "", ec);
  if (!ec)
    for (const auto& r : results) take(r.endpoint().address());
#endif
  return out;
}

}  // namespace kw::web
