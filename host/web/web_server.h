#pragma once
// The bench's web server: the page over HTTP and its live state and
// actions over a WebSocket, on a thread of its own. The loop hands it the
// newest state and takes the pages' actions; neither side waits for the
// other, and the server never touches the control or the world.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/web/listen_address.h"
#include "host/web/page_message.h"

namespace kw::web {

inline constexpr std::size_t kMaxPages = 16;
inline constexpr std::size_t kMaxHeaderBytes = 8 * 1024;
inline constexpr int kRequestSeconds = 10;
inline constexpr int kPingSeconds = 30;

struct ServerOptions {
  ListenAddress listen;
  std::string token;  // empty: actions need none
  std::string page;   // the HTML the server answers "/" with
  int requestSeconds = kRequestSeconds;
  int pingSeconds = kPingSeconds;
};

// An action that passed the server's checks (Host, Origin, token), for the loop.
struct Inbound {
  std::uint64_t page = 0;
  Action action;
};

class Server {
 public:
  Server();
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens and starts the thread; false with "ADDRESS: the system's reason" when it cannot.
  bool start(ServerOptions options, std::string& reason);
  // The port listened on (the one given, or the system's choice for 0).
  std::uint16_t port() const;
  // Every address a page can be opened at, with the token.
  std::vector<std::string> urls() const;

  // The loop's side: the actions that came, oldest first.
  std::vector<Inbound> take();
  // Waits at most ms for an action (the loop's sleep when no terminal wakes it).
  void waitForInbound(long ms);
  // The newest state, sent to every page and to each page that comes later.
  void publish(std::string state);
  // An answer to one page.
  void reply(std::uint64_t page, std::string message);
  std::size_t pages() const;

  // Tells the pages the bench stops, closes their connections and joins the thread (a second at most).
  void stop();

 private:
  struct Impl;
  std::shared_ptr<Impl> impl_;
};

// A random token of 32 hexadecimal digits.
std::string randomToken();

// The JSON text of one answer: {"type":"result","id":..,"status":..,"text":..}.
std::string resultMessage(std::uint64_t id, int status, const std::string& text);

}  // namespace kw::web
