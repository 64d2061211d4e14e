/*
 * Serves the bench's page over HTTP and exchanges messages with open pages over WebSocket, on a
 * thread of its own. Each accepted socket starts as an HttpSession; a valid upgrade at /ws moves
 * its stream into a WsSession. Sessions live through the shared pointers in their pending
 * handlers, while Impl keeps weak ones. Actions cross to the owner's thread through a queue under
 * a mutex, and publish, reply and stop cross the other way by posting to the io_context. publish
 * and reply do nothing before start has succeeded or after stop.
 */
#include "host/web/web_server.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/v6_only.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

namespace kw::web {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Request = http::request<http::string_body>;
using Response = http::response<http::string_body>;

// Requests of the page have no body; a small one is read and refused with the rest.
constexpr std::size_t kMaxBodyBytes = 4096;
// Connections at once of every kind: pages, requests, ones still reading their header.
constexpr std::size_t kMaxConnections = 64;
// Messages waiting for a page that does not read: beyond this it is closed.
constexpr std::size_t kMaxQueued = 64;
// Actions waiting for the loop: beyond this a page is told to slow down.
constexpr std::size_t kMaxInbound = 256;

bool sameToken(const std::string& a, const std::string& b) {
  // Every character compared, so that the time does not tell how much of a guess was right.
  unsigned diff = a.size() == b.size() ? 0u : 1u;
  // The loop runs over the given token, and characters past the end of b count as 0. For "ab"
  // against "abc" both characters match, but diff already starts at 1 because the lengths differ.
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(i < b.size() ? b[i] : 0);
  return diff == 0;
}

// Both strings go into the HTML unescaped, so they must already be valid markup.
std::string htmlPage(const std::string& title, const std::string& text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><meta name=\"viewport\" content=\"width=device-width\">"
         "<title>" + title + "</title></head><body style=\"font-family:sans-serif;font-size:1.2em;padding:1em\"><h1>" +
         title + "</h1><p>" + text + "</p></body></html>";
}

}  // namespace

// The sessions hold a plain reference to this object, so it has to outlive them. The options,
// hosts and port are set by start before the thread exists and are read without a lock afterwards.
struct Server::Impl {
  class HttpSession;
  class WsSession;

  ServerOptions options;
  std::vector<std::string> hosts;
  std::vector<std::string> urls;
  std::uint16_t port = 0;
  std::thread thread;
  // Used by the owner's side, not by the server's thread: publish, reply and stop return at once
  // while it is false.
  bool started = false;

  // Shared with the loop.
  std::mutex mutex;
  std::condition_variable arrived;
  std::vector<Inbound> inbound;
  // Follows pages.size(), so that the owner's thread can read the number without touching the map.
  std::atomic<std::size_t> pageCount{0};

  // The server's thread only.
  std::shared_ptr<const std::string> latest;
  // Holds the admitted pages by number. The pointers are weak, so an entry does not keep a closed
  // page alive; ~WsSession removes it.
  std::map<std::uint64_t, std::weak_ptr<WsSession>> pages;
  std::vector<std::weak_ptr<HttpSession>> requests;
  std::uint64_t nextPage = 1;
  // Counts HttpSession and WsSession objects together; each adds itself when constructed and
  // leaves through connectionGone.
  std::size_t connections = 0;
  bool stopping = false;

  // Destroyed first, in ~Impl, so that the sessions in its handlers go while the members above stay.
  std::unique_ptr<net::io_context> io = std::make_unique<net::io_context>(1);
  std::optional<tcp::acceptor> acceptor;
  std::optional<net::steady_timer> stopTimer, acceptRetry;

  // The acceptor and the timers use the io_context and must go before it. Destroying the context
  // then drops pending handlers, and with them sessions whose destructors still change pages and
  // connections.
  ~Impl() {
    acceptor.reset();
    stopTimer.reset();
    acceptRetry.reset();
    io.reset();
  }

  // With an empty configured token every caller passes.
  bool tokenHolds(const std::string& given) const { return options.token.empty() || sameToken(given, options.token); }

  void push(Inbound in, const std::shared_ptr<WsSession>& from);
  void accept();
  void connectionGone() {
    --connections;
    // The last session to go ends the one-second wait of stop early, so that run() has no work
    // left and returns. stopTimer is tested because ~Impl resets it before the remaining sessions
    // are destroyed.
    if (stopping && connections == 0 && stopTimer) stopTimer->cancel();
  }
};

class Server::Impl::WsSession : public std::enable_shared_from_this<WsSession> {
 public:
  WsSession(beast::tcp_stream&& stream, Impl& server) : ws_(std::move(stream)), server_(server) {
    // During an upgrade this happens while the HttpSession still counts, so connections cannot
    // touch 0 in between and end a stop too soon.
    ++server_.connections;
  }
  ~WsSession() {
    // id_ stays 0 for a session that was never admitted, after a failed handshake for example;
    // such a session has no entry to remove.
    if (id_) {
      server_.pages.erase(id_);
      server_.pageCount = server_.pages.size();
    }
    server_.connectionGone();
  }

  void start(Request request) {
    // The deadline set for the HTTP request is still running on the stream. It has to be switched
    // off, because the WebSocket layer brings its own timeouts.
    beast::get_lowest_layer(ws_).expires_never();
    websocket::stream_base::timeout t;
    t.handshake_timeout = std::chrono::seconds(server_.options.requestSeconds);
    // A ping after half the time without a word from the page; closed when the rest passes too.
    t.idle_timeout = std::chrono::seconds(server_.options.pingSeconds);
    t.keep_alive_pings = true;
    ws_.set_option(t);
    // A longer message fails inside the read and ends the connection, so it does not reach
    // parsePageMessage.
    ws_.read_message_max(kMaxMessageBytes);
    ws_.async_accept(request, [self = shared_from_this()](beast::error_code ec) { self->accepted(ec); });
  }

  // A message to the page; a state not yet on its way is replaced by a newer one.
  void send(std::shared_ptr<const std::string> message, bool state = false) {
    if (closing_) return;
    // The front of the queue is already being written and its text must not change. With one
    // entry, back() is that front, hence the size test.
    if (state && queue_.size() > 1 && queue_.back().state) {
      queue_.back().text = std::move(message);
      return;
    }
    if (queue_.size() >= kMaxQueued) return closeWith(websocket::close_code::policy_error);
    queue_.push_back({std::move(message), state});
    // The stream allows one write at a time. A write starts here only if the queue was empty;
    // otherwise written() goes on with the next entry.
    if (queue_.size() == 1) write();
  }
  void send(std::string message) { send(std::make_shared<const std::string>(std::move(message))); }

  // Closes once what is queued has gone out.
  void closeWith(websocket::close_code code) {
    if (closing_) return;
    closing_ = true;
    closeCode_ = code;
    // With messages still queued, written() makes this call after the last one.
    if (queue_.empty()) close();
  }

 private:
  // The text is shared, so one published state serves all pages without a copy for each.
  struct Queued {
    std::shared_ptr<const std::string> text;
    bool state;
  };

  void accepted(beast::error_code ec) {
    if (ec) return;
    // A session still in its handshake when stop runs is in neither requests nor pages, so it
    // learns of the stop here.
    if (server_.stopping) {
      send(R"({"type":"stopping"})");
      return closeWith(websocket::close_code::going_away);
    }
    // The limit was tested before the page was served, but other pages may have connected since. A
    // refused session never starts reading; its write and close handlers keep it alive until it is
    // done.
    if (server_.pages.size() >= kMaxPages) {
      send(R"({"type":"full","text":"too many viewers: )" + std::to_string(kMaxPages) +
           R"( pages are open on this bench; close one and reload"})");
      return closeWith(websocket::close_code::try_again_later);
    }
    id_ = server_.nextPage++;
    server_.pages[id_] = weak_from_this();
    server_.pageCount = server_.pages.size();
    // A new page gets the last published state at once instead of waiting for the next publish.
    if (server_.latest) send(server_.latest, true);
    read();
  }

  void read() {
    // The captured pointer keeps the session alive. After an error no new read starts, and the
    // session goes when its other handlers have finished.
    ws_.async_read(buffer_, [self = shared_from_this()](beast::error_code ec, std::size_t) { self->received(ec); });
  }

  void received(beast::error_code ec) {
    if (ec) return;  // closed, silent for too long, or a message over the limit
    std::string text = beast::buffers_to_string(buffer_.data());
    // Without this the next message would be appended to the one just read.
    buffer_.consume(buffer_.size());
    if (!ws_.got_text())
      send(resultMessage(0, 400, "the message is not text"));
    else
      handle(text);
    read();
  }

  void handle(const std::string& text) {
    PageMessage m = parsePageMessage(text);
    if (auto* r = std::get_if<Refusal>(&m)) return send(resultMessage(r->id, r->status, r->reason));
    // A hello is answered whether or not its token is right. tokenHolds is reported false when the
    // bench needs no token, so the page has to look at needsToken first.
    if (auto* h = std::get_if<Hello>(&m)) {
      nlohmann::json answer{{"type", "hello"},
                            {"needsToken", !server_.options.token.empty()},
                            {"tokenHolds", !server_.options.token.empty() && server_.tokenHolds(h->token)},
                            {"page", id_}};
      return send(answer.dump());
    }
    Action& a = std::get<Action>(m);
    // The token is checked for each action, not once for the connection; a wrong one is answered
    // with 403 and the page stays connected.
    if (!server_.tokenHolds(a.token))
      return send(resultMessage(a.id, 403, "refused: this page has no valid token (open the address the bench printed)"));
    server_.push(Inbound{id_, std::move(a)}, shared_from_this());
  }

  void write() {
    ws_.text(true);
    // async_write does not copy its buffer. The entry therefore stays at the front until written()
    // removes it.
    ws_.async_write(net::buffer(*queue_.front().text),
                    [self = shared_from_this()](beast::error_code ec, std::size_t) { self->written(ec); });
  }

  void written(beast::error_code ec) {
    if (ec) {
      queue_.clear();
      return;
    }
    queue_.pop_front();
    if (!queue_.empty()) return write();
    if (closing_) close();
  }

  void close() {
    ws_.async_close(closeCode_, [self = shared_from_this()](beast::error_code) {});
  }

  websocket::stream<beast::tcp_stream> ws_;
  Impl& server_;
  beast::flat_buffer buffer_;
  std::deque<Queued> queue_;
  std::uint64_t id_ = 0;
  bool closing_ = false;
  websocket::close_code closeCode_ = websocket::close_code::normal;
};

class Server::Impl::HttpSession : public std::enable_shared_from_this<HttpSession> {
 public:
  HttpSession(tcp::socket socket, Impl& server) : stream_(std::move(socket)), server_(server) { ++server_.connections; }
  ~HttpSession() { server_.connectionGone(); }

  void run() { read(); }
  // Closing the stream cancels a pending read or write; its handler then runs with an error and
  // releases the session. stop relies on this for idle connections.
  void close() {
    beast::error_code ec;
    stream_.socket().shutdown(tcp::socket::shutdown_both, ec);
    stream_.close();
  }

 private:
  void read() {
    if (server_.stopping) return close();
    // A Beast parser takes a single message, so each request on a kept connection needs a fresh
    // one.
    parser_.emplace();
    parser_->header_limit(kMaxHeaderBytes);
    parser_->body_limit(kMaxBodyBytes);
    // The whole request within the time, however slowly its bytes come.
    stream_.expires_after(std::chrono::seconds(server_.options.requestSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     [self = shared_from_this()](beast::error_code ec, std::size_t) { self->received(ec); });
  }

  void received(beast::error_code ec) {
    // The other side has gone, the time is up or the stream was closed here, so no answer is
    // tried. The errors below still get one, and since keepAlive_ is false at that point the
    // connection closes after it.
    if (ec == http::error::end_of_stream || ec == beast::error::timeout || ec == net::error::operation_aborted ||
        ec == net::error::connection_reset || ec == net::error::eof)
      return close();
    if (ec == http::error::header_limit) return answer(431, "Request Header Fields Too Large", "the request's header is longer than 8 KiB");
    if (ec == http::error::body_limit) return answer(413, "Payload Too Large", "the request's body is too long");
    if (ec) return answer(400, "Bad Request", "the request is not HTTP/1.1: " + ec.message());
    handle(parser_->release());
  }

  void handle(Request request) {
    keepAlive_ = request.keep_alive();
    version_ = request.version();
    std::string host(request[http::field::host]);
    std::string_view target(request.target().data(), request.target().size());
    // "/?token=abc" gives "/". Without a '?' find returns npos, and substr keeps the whole target.
    std::string_view path = target.substr(0, target.find('?'));
    if (target.empty() || target.front() != '/') return answer(400, "Bad Request", "the target is not a path");
    if (request.method() != http::verb::get) return answer(405, "Method Not Allowed", "only GET is served here");
    if (!request.body().empty()) return answer(400, "Bad Request", "a GET request has no body here");
    if (!hostAllowed(host, server_.hosts, server_.port))
      return answer(403, "Forbidden", "the Host header names no address of this bench");
    if (path == "/ws") {
      if (!websocket::is_upgrade(request)) return answer(426, "Upgrade Required", "/ws is the page's WebSocket");
      auto origin = request[http::field::origin];
      if (!originAllowed(std::string_view(origin.data(), origin.size()), host))
        return answer(403, "Forbidden", "the page's Origin is not this bench");
      if (server_.stopping) return answer(503, "Service Unavailable", "the bench stops");
      // The stream moves out, and no new handler is started for this HttpSession, so it is
      // destroyed once the current one returns.
      std::make_shared<WsSession>(std::move(stream_), server_)->start(std::move(request));
      return;
    }
    if (path == "/" || path == "/index.html") {
      // Tested here as well as in WsSession::accepted, so that a viewer over the limit sees a
      // readable page instead of one that cannot connect.
      if (server_.pageCount >= kMaxPages)
        return answer(503, "Service Unavailable", "",
                      htmlPage("too many viewers", std::to_string(kMaxPages) +
                                                       " pages are open on this bench. Close one, then reload this page."));
      return answer(200, "OK", "", server_.options.page);
    }
    answer(404, "Not Found", "nothing is served at this path");
  }

  void answer(unsigned status, const char* words, const std::string& text, std::string html = std::string()) {
    auto res = std::make_shared<Response>(static_cast<http::status>(status), version_ ? version_ : 11);
    // Has to be read before html is moved into the body below.
    bool page = !html.empty();
    res->set(http::field::content_type, page ? "text/html; charset=utf-8" : "text/plain; charset=utf-8");
    res->set(http::field::cache_control, "no-store");
    res->set("X-Content-Type-Options", "nosniff");
    // No other page may frame the bench and steer a finger onto its buttons, nor learn its token.
    res->set("X-Frame-Options", "DENY");
    res->set("Referrer-Policy", "no-referrer");
    res->set("Content-Security-Policy",
             "default-src 'none'; script-src 'unsafe-inline'; style-src 'unsafe-inline'; img-src data:; "
             "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
    if (status == 405) res->set(http::field::allow, "GET");
    res->body() = page ? std::move(html) : std::to_string(status) + " " + words + ": " + text + "\n";
    // An error status closes the connection even if the client asked to keep it.
    bool keep = keepAlive_ && status < 400;
    res->keep_alive(keep);
    res->prepare_payload();
    stream_.expires_after(std::chrono::seconds(server_.options.requestSeconds));
    // The handler holds res because async_write works on the message by reference until it is
    // done. need_eof() is true when the response is not kept alive, and the connection is closed
    // then.
    http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code ec, std::size_t) {
      if (ec || res->need_eof()) return self->close();
      // Back to the defaults, so that a failure in the next read is not answered with the values
      // of this request.
      self->keepAlive_ = false;
      self->version_ = 0;
      self->read();
    });
  }

  beast::tcp_stream stream_;
  Impl& server_;
  beast::flat_buffer buffer_{kMaxHeaderBytes + kMaxBodyBytes};
  std::optional<http::request_parser<http::string_body>> parser_;
  bool keepAlive_ = false;
  unsigned version_ = 0;
};

void Server::Impl::push(Inbound in, const std::shared_ptr<WsSession>& from) {
  // Taken before the move, because the refusal at the end still needs it. That refusal is sent
  // after the lock has been released.
  std::uint64_t id = in.action.id;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (inbound.size() < kMaxInbound) {
      inbound.push_back(std::move(in));
      arrived.notify_one();
      return;
    }
  }
  from->send(resultMessage(id, 429, "too many actions at once; try again"));
}

void Server::Impl::accept() {
  // One accept is pending at a time, and each handler starts the next. When stopping it returns
  // without doing so, which lets run() come to an end.
  acceptor->async_accept([this](beast::error_code ec, tcp::socket socket) {
    if (stopping) return;
    if (ec) {
      // Out of sockets for a moment: try again a little later rather than spin.
      acceptRetry->expires_after(std::chrono::milliseconds(100));
      acceptRetry->async_wait([this](beast::error_code e) {
        if (!e && !stopping) accept();
      });
      return;
    }
    // Over the limit the socket is closed without an answer, and accepting goes on.
    if (connections >= kMaxConnections) {
      beast::error_code ignored;
      socket.close(ignored);
    } else {
      auto session = std::make_shared<HttpSession>(std::move(socket), *this);
      // Finished and upgraded sessions leave expired pointers behind; clearing them at each new
      // connection keeps the list from growing without end.
      requests.erase(std::remove_if(requests.begin(), requests.end(), [](const auto& w) { return w.expired(); }),
                     requests.end());
      requests.push_back(session);
      session->run();
    }
    accept();
  });
}

Server::Server() : impl_(std::make_shared<Impl>()) {}

Server::~Server() { stop(); }

// Opens, binds and listens before the thread starts, so that a failure can be reported through
// reason and the return value. started is set only after these steps have succeeded.
bool Server::start(ServerOptions options, std::string& reason) {
  Impl& s = *impl_;
  s.options = std::move(options);
  const ListenAddress& l = s.options.listen;
  auto fail = [&](const beast::error_code& ec) {
    std::string why = ec.message();
    // System messages may end in a period or a line break, which would spoil a reason printed on
    // one line.
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == ' ' || why.back() == '.'))
      why.pop_back();
    reason = l.hostText() + ":" + std::to_string(l.port) + ": " + why;
    s.acceptor.reset();
    return false;
  };
  beast::error_code ec;
  tcp::endpoint endpoint(net::ip::make_address(l.address, ec), l.port);
  if (ec) return fail(ec);
  s.acceptor.emplace(*s.io);
  s.acceptor->open(endpoint.protocol(), ec);
  if (ec) return fail(ec);
  // [::] takes IPv4 too, where the system allows it.
  if (endpoint.address().is_v6() && endpoint.address().is_unspecified()) s.acceptor->set_option(net::ip::v6_only(false), ec);
#ifndef _WIN32
  // On Windows the same option would let a second program take the port from the first.
  s.acceptor->set_option(net::socket_base::reuse_address(true), ec);
#endif
  s.acceptor->bind(endpoint, ec);
  if (ec) return fail(ec);
  s.acceptor->listen(net::socket_base::max_listen_connections, ec);
  if (ec) return fail(ec);
  // With port 0 the system has chosen one at bind, so the real number is read back; the Host check
  // and the URLs need it.
  s.port = s.acceptor->local_endpoint().port();

  std::vector<std::string> machine = isAnyAddress(l.address) ? machineAddresses(l.ipv6()) : std::vector<std::string>{};
  s.hosts = allowedHosts(l, machine);
  std::string query = s.options.token.empty() ? std::string() : "?token=" + s.options.token;
  std::string port = ":" + std::to_string(s.port) + "/" + query;
  if (isAnyAddress(l.address)) {
    for (const auto& a : machine) s.urls.push_back("http://" + (a.find(':') != std::string::npos ? "[" + a + "]" : a) + port);
    // machineAddresses leaves loopback out, so its URL is added last, and the list has an entry
    // even if no other address was found.
    s.urls.push_back("http://" + std::string(l.ipv6() ? "[::1]" : "127.0.0.1") + port);
  } else {
    s.urls.push_back("http://" + l.hostText() + port);
  }

  s.stopTimer.emplace(*s.io);
  s.acceptRetry.emplace(*s.io);
  // The accept must be pending before the thread calls run(), which returns at once when there is
  // no work.
  s.accept();
  s.started = true;
  s.thread = std::thread([&s] { s.io->run(); });
  return true;
}

std::uint16_t Server::port() const { return impl_->port; }
std::vector<std::string> Server::urls() const { return impl_->urls; }
std::size_t Server::pages() const { return impl_->pageCount; }

std::vector<Inbound> Server::take() {
  std::lock_guard<std::mutex> lock(impl_->mutex);
  // Hands over the whole queue and leaves an empty one, which also makes room again under
  // kMaxInbound.
  return std::exchange(impl_->inbound, {});
}

void Server::waitForInbound(long ms) {
  std::unique_lock<std::mutex> lock(impl_->mutex);
  // The condition covers actions that arrived before the wait as well as spurious wakeups. Nothing
  // is taken out here; that is for take().
  impl_->arrived.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !impl_->inbound.empty(); });
}

void Server::publish(std::string state) {
  if (!impl_->started) return;
  auto text = std::make_shared<const std::string>(std::move(state));
  Impl* s = impl_.get();
  // The pages belong to the server's thread, so the work is posted to it. The plain pointer stays
  // valid because stop joins that thread before Impl is destroyed.
  net::post(*s->io, [s, text] {
    s->latest = text;
    for (auto& [id, page] : s->pages)
      if (auto p = page.lock()) p->send(text, true);
  });
}

void Server::reply(std::uint64_t page, std::string message) {
  if (!impl_->started) return;
  auto text = std::make_shared<const std::string>(std::move(message));
  Impl* s = impl_.get();
  net::post(*s->io, [s, page, text] {
    // The page may have closed since its action was queued; the reply is then dropped.
    auto it = s->pages.find(page);
    if (it != s->pages.end())
      if (auto p = it->second.lock()) p->send(text);
  });
}

// A second call returns at once, so the destructor may follow an explicit stop. The posted handler
// ends the sources of work one by one, and run() returns when the last is gone.
void Server::stop() {
  Impl& s = *impl_;
  if (!s.started) return;
  s.started = false;
  net::post(*s.io, [&s] {
    s.stopping = true;
    beast::error_code ignored;
    s.acceptor->close(ignored);
    s.acceptRetry->cancel();
    for (auto& r : s.requests)
      if (auto p = r.lock()) p->close();
    auto stopping = std::make_shared<const std::string>(R"({"type":"stopping"})");
    for (auto& [id, page] : s.pages)
      if (auto p = page.lock()) {
        p->send(stopping);
        p->closeWith(websocket::close_code::going_away);
      }
    // No session is left to cancel the timer, so it is not armed and run() can return right away.
    if (s.connections == 0) return;
    // A page that does not answer its close is not waited for long.
    s.stopTimer->expires_after(std::chrono::seconds(1));
    s.stopTimer->async_wait([&s](beast::error_code ec) {
      // An error means that connectionGone cancelled the wait. Otherwise the context is stopped,
      // and sessions still open are destroyed with it in ~Impl.
      if (!ec) s.io->stop();
    });
  });
  s.thread.join();
}

std::string randomToken() {
  std::random_device device;
  std::string token;
  const char* digits = "0123456789abcdef";
  // Four values of 32 bits give 8 hex digits each, 32 in total. The lowest digit comes first:
  // 0x1234abcd is written as "dcba4321".
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = device();
    for (int d = 0; d < 8; ++d, v >>= 4) token += digits[v & 15];
  }
  return token;
}

std::string resultMessage(std::uint64_t id, int status, const std::string& text) {
  nlohmann::json m{{"type", "result"}, {"id", id}, {"status", status}, {"text", text}};
  // dump throws on invalid UTF-8 by default; with replace, a text holding such bytes still becomes
  // a valid message.
  return m.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace kw::web
