#pragma once
// Where the bench's page listens: `--web [ADDR:]PORT`, and the names a
// browser may give it in its Host header.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kw::web {

struct ListenAddress {
  std::string address = "127.0.0.1";  // IPv6 without brackets
  std::uint16_t port = 0;
  bool ipv6() const { return address.find(':') != std::string::npos; }
  // As a URL or a Host header writes it: brackets around IPv6.
  std::string hostText() const { return ipv6() ? "[" + address + "]" : address; }
};

// "8080", "127.0.0.1:8080", "[::1]:8080"; port 0 lets the system choose (the
// printed address tells it). The reason in error otherwise.
std::optional<ListenAddress> parseListenAddress(std::string_view text, std::string& error);

bool isLoopback(const std::string& address);
bool isAnyAddress(const std::string& address);  // 0.0.0.0 or ::

// The hosts (without port) that the Host header may name: the loopback
// names, and the address listened on or, for 0.0.0.0 and ::, the machine's.
std::vector<std::string> allowedHosts(const ListenAddress& l, const std::vector<std::string>& machineAddresses);

// Host header "NAME:PORT" (or "NAME" for port 80) with NAME one of hosts.
bool hostAllowed(std::string_view hostHeader, const std::vector<std::string>& hosts, std::uint16_t port);
// The Origin of a page served by that host: exactly "http://" and the Host header.
bool originAllowed(std::string_view origin, std::string_view hostHeader);

// The machine's own IPv4 and IPv6 addresses (IPv6 without brackets), loopback ones left out.
std::vector<std::string> machineAddresses(bool ipv6);

}  // namespace kw::web
