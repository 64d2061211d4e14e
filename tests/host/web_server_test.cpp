// The bench's web server against bad input: requests and messages that are
// malformed, too large, or from the wrong place, each answered or closed;
// nothing of them reaches the loop, and the server goes on serving.
#include "host/web/web_server.h"

#include <gtest/gtest.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <nlohmann/json.hpp>

#include <chrono>
#include <string>

namespace kw::web {
namespace {

namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// Upper limit for each wait of a client on the server's answer, so that a server that hangs fails
// the test instead of stopping the run. A wait that runs out counts as an error: status 0 in
// answer, an empty string in next.
constexpr auto kBound = std::chrono::seconds(15);

// Gives each test a running server on loopback and two kinds of client: answer sends raw bytes on
// a fresh connection, page opens a WebSocket. The clients block the test's thread on an io_context
// of their own, so the server has to answer without being called meanwhile. What it accepts is
// fetched by the test with take, in the place of the bench's loop.
class WebServer : public ::testing::Test {
 protected:
  void SetUp() override { start({}); }

  // A test may call this again for other settings: the assignment destroys the server from SetUp,
  // and host_ then names the new port. Pages have to be opened after that call, since they take
  // address and Origin from the current server.
  void start(std::string token, int requestSeconds = kRequestSeconds, int pingSeconds = kPingSeconds) {
    server_ = std::make_unique<Server>();
    ServerOptions o;
    o.listen.address = "127.0.0.1";
    // Port 0 lets the system choose a free port, so test runs do not collide. The real number is
    // read back from the server once it has started.
    o.listen.port = 0;
    o.token = std::move(token);
    o.page = "<!DOCTYPE html><title>the page</title>";
    o.requestSeconds = requestSeconds;
    o.pingSeconds = pingSeconds;
    std::string reason;
    ASSERT_TRUE(server_->start(o, reason)) << reason;
    host_ = "127.0.0.1:" + std::to_string(server_->port());
  }

  // The status of the answer to the bytes, or 0 when the server closed without one.
  int answer(const std::string& bytes, bool halfClose = false) {
    // Plain bytes are written because an HTTP client library would not build most of the malformed
    // requests.
    net::io_context io;
    beast::tcp_stream stream(io);
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
    net::write(stream.socket(), net::buffer(bytes));
    // Closes just the sending direction: the server sees the end of the input in the middle of a
    // request, while its answer can still be read.
    if (halfClose) stream.socket().shutdown(tcp::socket::shutdown_send);
    beast::flat_buffer buffer;
    http::response_parser<http::string_body> parser;
    parser.body_limit(1 << 20);
    int status = -1;
    // The time limit of a Beast stream covers asynchronous operations only. That is why the read
    // is asynchronous and driven by run, although the test has nothing else to do.
    stream.expires_after(kBound);
    http::async_read(stream, buffer, parser, [&](beast::error_code ec, std::size_t) {
      status = ec ? 0 : static_cast<int>(parser.get().result_int());
    });
    io.run();
    return status;
  }

  // Each line in extra has to bring its own CR LF; the last pair added here is the blank line that
  // ends the header.
  std::string get(const std::string& target, const std::string& host, const std::string& extra = "") {
    return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n" + extra + "\r\n";
  }

  // A WebSocket with the page's Origin.
  struct Page {
    // Declared before the stream, which refers to it: members are built in this order and
    // destroyed in reverse.
    net::io_context io;
    websocket::stream<beast::tcp_stream> ws{io};
    // The next message, or "" once the server closed.
    std::string next() {
      beast::flat_buffer b;
      std::string got;
      beast::get_lowest_layer(ws).expires_after(kBound);
      ws.async_read(b, [&](beast::error_code ec, std::size_t) { got = ec ? std::string() : beast::buffers_to_string(b.data()); });
      // A context whose run has returned stays stopped. Without the restart, the second call of
      // next would return at once with an empty string, which reads as a closed page.
      io.restart();
      io.run();
      return got;
    }
    // The next answer to an action, states skipped.
    nlohmann::json result() {
      // Ends with a JSON null when the connection is closed, so a caller can tell a missing answer
      // from a refusal.
      for (;;) {
        std::string text = next();
        if (text.empty()) return nullptr;
        auto m = nlohmann::json::parse(text);
        if (m["type"] == "result") return m;
      }
    }
  };

  // Held by pointer because the stream is bound to the context beside it and the pair cannot be
  // moved.
  std::unique_ptr<Page> page() {
    auto p = std::make_unique<Page>();
    beast::get_lowest_layer(p->ws).connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
    // Has to be set before the handshake, as it alters the upgrade request. The handshake overload
    // used here throws if the server refuses, which fails the test at that point.
    p->ws.set_option(websocket::stream_base::decorator(
        [this](websocket::request_type& r) { r.set(http::field::origin, "http://" + host_); }));
    p->ws.handshake(host_, "/ws");
    return p;
  }

  std::unique_ptr<Server> server_;
  std::string host_;
};

TEST_F(WebServer, EveryMalformedRequestGetsItsRefusalAndTheServerGoesOn) {
  struct Case {
    const char* what;
    std::string bytes;
    int status;  // 0: closed without an answer
    bool halfClose = false;
  };
  const std::string h = host_;
  // The value alone is 100 bytes over the limit, whatever the other header lines add.
  const std::string big(kMaxHeaderBytes + 100, 'a');
  const std::string upgrade =
      "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
  // The three foreign sockets send a complete upgrade and differ only in Origin, so their 403
  // comes from that check. For the body over the limit no body is sent: the declared length is
  // enough for 413. The bytes that are not HTTP contain zeros, so their length of 15 is passed
  // explicitly.
  const Case cases[] = {
      {"the page itself", get("/", h), 200},
      {"a header over 8 KiB", get("/", h, "X-Big: " + big + "\r\n"), 431},
      {"a request cut short", "GET / HTTP/1.1\r\nHost: " + h + "\r\nX-Cut", 400, true},
      {"POST", "POST / HTTP/1.1\r\nHost: " + h + "\r\nContent-Length: 2\r\n\r\n{}", 405},
      {"PUT", "PUT /index.html HTTP/1.1\r\nHost: " + h + "\r\nContent-Length: 0\r\n\r\n", 405},
      {"DELETE", "DELETE / HTTP/1.1\r\nHost: " + h + "\r\n\r\n", 405},
      {"an unknown method", "BREW / HTTP/1.1\r\nHost: " + h + "\r\n\r\n", 405},
      {"a file's path", get("/etc/passwd", h), 404},
      {"a path up and out", get("/../../KW_OCR.ini", h), 404},
      {"the log by name", get("/OCR-M1_1.log", h), 404},
      {"the socket without its upgrade", get("/ws", h), 426},
      {"an absolute target", get("http://" + h + "/", h), 400},
      {"a foreign Host", get("/", "evil.example:" + std::to_string(server_->port())), 403},
      {"the right host on another port", get("/", "127.0.0.1:1"), 403},
      {"no Host at all", "GET / HTTP/1.1\r\n\r\n", 403},
      {"a body on GET", get("/", h, "Content-Length: 5\r\n") + "hello", 400},
      {"a body over the limit", get("/", h, "Content-Length: 100000\r\n"), 413},
      {"bytes that are not HTTP", std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15), 400},
      {"the socket from a foreign page", get("/ws", h, upgrade + "Origin: http://evil.example\r\n"), 403},
      {"the socket with no Origin", get("/ws", h, upgrade), 403},
      {"the socket from https", get("/ws", h, upgrade + "Origin: https://" + h + "\r\n"), 403},
  };
  for (const auto& c : cases) EXPECT_EQ(answer(c.bytes, c.halfClose), c.status) << c.what;
  // None of the refused requests may have left anything for the loop, and the next line shows that
  // a normal request is still served.
  EXPECT_TRUE(server_->take().empty());
  EXPECT_EQ(answer(get("/", h)), 200) << "after them all";
}

TEST_F(WebServer, LoopbackNamesAreTakenAsHosts) {
  std::string port = std::to_string(server_->port());
  for (const std::string& host : {"localhost:" + port, "LOCALHOST:" + port, "[::1]:" + port, "127.0.0.1:" + port})
    EXPECT_EQ(answer(get("/", host)), 200) << host;
}

TEST_F(WebServer, BadMessagesAreAnsweredAndOnlyAGoodActionReachesTheLoop) {
  auto p = page();
  struct Case {
    const char* what;
    std::string text;
    int status;
  };
  // In a raw string \n is a backslash and a letter, so the edit of two lines is valid JSON whose
  // decoded text contains the line break.
  const Case cases[] = {
      {"not JSON", "{", 400},
      {"not an object", "[1,2]", 400},
      {"no type", R"({"do":"reset"})", 400},
      {"an unknown type", R"({"type":"quit"})", 400},
      {"an unknown action", R"({"type":"action","id":3,"do":"quit"})", 400},
      {"a status out of range", R"({"type":"action","do":"station-status","status":10})", 400},
      {"a status that is text", R"({"type":"action","do":"station-status","status":"1"})", 400},
      {"an edit of two lines", R"({"type":"action","do":"edit","line":"send true\nread true"})", 400},
      {"an edit that is no string", R"({"type":"action","do":"edit","line":5})", 400},
      {"a negative id", R"({"type":"action","id":-1,"do":"reset"})", 400},
  };
  // All cases use the same socket, so each 400 also shows that the refusal before it left the page
  // open.
  for (const auto& c : cases) {
    p->ws.text(true);
    p->ws.write(net::buffer(c.text));
    nlohmann::json r = p->result();
    ASSERT_FALSE(r.is_null()) << c.what << ": the server closed";
    EXPECT_EQ(r["status"], c.status) << c.what << ": " << r.dump();
  }
  // The message kind is a setting of the stream and stays until changed, so it is put back to text
  // before the good action.
  p->ws.binary(true);
  p->ws.write(net::buffer(std::string("\x01\x02")));
  EXPECT_EQ(p->result()["status"], 400) << "a binary message";
  EXPECT_TRUE(server_->take().empty());

  p->ws.text(true);
  p->ws.write(net::buffer(std::string(R"({"type":"action","id":9,"do":"station-status","status":4})")));
  std::vector<Inbound> in;
  // The write returns before the server has necessarily handled the message, so the test polls.
  // The loop stops at the first batch that is not empty, since take hands over what has arrived.
  for (int i = 0; i < 1500 && in.empty(); ++i) {
    server_->waitForInbound(10);
    in = server_->take();
  }
  // Asserted first because the element is read below. Exactly one entry means that none of the
  // refused messages came through late.
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].action.what, Do::StationStatus);
  EXPECT_EQ(in[0].action.status, 4);
  EXPECT_EQ(in[0].action.id, 9u);
}

TEST_F(WebServer, AMessageOverFourKibibytesOrNotUtf8ClosesThePage) {
  {
    auto p = page();
    p->ws.text(true);
    // C3 opens a two-byte UTF-8 sequence, but 28 is no continuation byte, so a text message must
    // not contain the pair.
    p->ws.write(net::buffer(std::string("{\"type\":\"action\",\"do\":\"edit\",\"line\":\"\xC3\x28\"}")));
    // The read has to come first: the close code is known to the client only once it has received
    // the close frame.
    EXPECT_EQ(p->next(), "");
    EXPECT_EQ(p->ws.reason().code, websocket::close_code::bad_payload);
  }
  auto p = page();
  p->ws.text(true);
  // The filler alone has the permitted size, so the JSON around it takes the message over the
  // limit.
  std::string big = R"({"type":"action","do":"edit","line":")" + std::string(kMaxMessageBytes, 'x') + "\"}";
  beast::error_code ec;
  // The server may close while the message is still being sent. With the error code the write
  // reports this without throwing, and the test goes on to the close reason.
  p->ws.write(net::buffer(big), ec);
  EXPECT_EQ(p->next(), "");
  EXPECT_EQ(p->ws.reason().code, websocket::close_code::too_big);
  EXPECT_TRUE(server_->take().empty());
  EXPECT_EQ(answer(get("/", host_)), 200);
}

TEST_F(WebServer, WithATokenAnActionWithoutItIsRefusedWith403) {
  start("the-token-0123456789");
  auto p = page();
  p->ws.text(true);
  p->ws.write(net::buffer(std::string(R"({"type":"hello"})")));
  auto hello = nlohmann::json::parse(p->next());
  EXPECT_EQ(hello["needsToken"], true);
  EXPECT_EQ(hello["tokenHolds"], false);
  // Empty, one character short, one too many, and the right letters in another case: the token has
  // to match exactly and in full. All four refusals leave the socket open, and the right token is
  // then accepted on it.
  for (const char* token : {"", "the-token-012345678", "the-token-0123456789x", "THE-TOKEN-0123456789"}) {
    nlohmann::json m{{"type", "action"}, {"id", 1}, {"do", "reset"}, {"token", token}};
    p->ws.write(net::buffer(m.dump()));
    EXPECT_EQ(p->result()["status"], 403) << token;
  }
  EXPECT_TRUE(server_->take().empty());
  p->ws.write(net::buffer(std::string(R"({"type":"action","id":2,"do":"reset","token":"the-token-0123456789"})")));
  std::vector<Inbound> in;
  for (int i = 0; i < 1500 && in.empty(); ++i) {
    server_->waitForInbound(10);
    in = server_->take();
  }
  EXPECT_EQ(in.size(), 1u);
}

TEST_F(WebServer, ARequestNotCompleteInTimeAndAPageThatAnswersNoPingAreClosed) {
  // One second for a request and two for the pings, so that both limits are reached within the
  // test. The request below lacks the blank line that ends its header and so never becomes
  // complete.
  start("", 1, 2);
  // Its first bytes, then nothing: closed once the request's time is up.
  EXPECT_EQ(answer("GET / HTTP/1.1\r\nHost: " + host_ + "\r\n"), 0);

  // A socket that never reads cannot answer the pings.
  net::io_context io;
  // A bare socket with a handwritten upgrade, because a Beast stream answers pings by itself while
  // it reads. Here nothing is ever read.
  tcp::socket raw(io);
  raw.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), server_->port()));
  net::write(raw, net::buffer(get("/ws", host_,
                                  "Connection: Upgrade\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                  "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: http://" + host_ + "\r\n")));
  // The server counts the page some time after the bytes were written, so the test first waits for
  // it to appear. Otherwise the later count of 0 could mean that it never opened.
  for (int i = 0; i < 1000 && server_->pages() == 0; ++i) server_->waitForInbound(5);
  EXPECT_EQ(server_->pages(), 1u);
  for (int i = 0; i < 3000 && server_->pages() == 1; ++i) server_->waitForInbound(5);
  EXPECT_EQ(server_->pages(), 0u) << "the silent page is still open";

  // A page that reads answers the pings and stays, quiet as it is.
  auto p = page();
  for (int i = 0; i < 1000 && server_->pages() == 0; ++i) server_->waitForInbound(5);
  std::string got = "no end";
  beast::flat_buffer b;
  // Switches off the client's own time limit, so that a lost connection can only be the server's
  // doing.
  beast::get_lowest_layer(p->ws).expires_never();
  // Beast answers pings only while a read is in progress, so this one is left pending. The text
  // stays "no end" as long as it is; if the page is dropped, it holds the reason for the failure
  // message.
  p->ws.async_read(b, [&](beast::error_code ec, std::size_t) { got = ec.message(); });
  p->io.restart();
  // Three seconds exceed the ping time of two, so a page that failed to answer would be noticed.
  // The limit is needed because the pending read would keep a plain run from returning.
  p->io.run_for(std::chrono::seconds(3));
  EXPECT_EQ(server_->pages(), 1u) << "a quiet page that answers its pings was dropped: " << got;
}

TEST_F(WebServer, TheSeventeenthPageIsToldThereAreTooManyViewers) {
  std::vector<std::unique_ptr<Page>> pages;
  // The vector keeps the pages open to the end of the test; the last checks need the server to be
  // full.
  for (std::size_t i = 0; i < kMaxPages; ++i) pages.push_back(page());
  for (int i = 0; i < 1000 && server_->pages() < kMaxPages; ++i) server_->waitForInbound(5);
  EXPECT_EQ(server_->pages(), kMaxPages);
  // The handshake of the extra page still succeeds. The refusal comes as a message the page can
  // show, followed by a close with a code that asks it to try later.
  auto extra = page();
  auto full = nlohmann::json::parse(extra->next());
  EXPECT_EQ(full["type"], "full");
  EXPECT_NE(full["text"].get<std::string>().find("too many viewers"), std::string::npos);
  EXPECT_EQ(extra->next(), "");
  EXPECT_EQ(extra->ws.reason().code, websocket::close_code::try_again_later);
  EXPECT_EQ(answer(get("/", host_)), 503) << "the page itself says so too";
}

TEST_F(WebServer, APortInUseIsRefusedWithTheAddressAndTheSystemsReason) {
  Server second;
  ServerOptions o;
  o.listen.port = server_->port();
  std::string reason;
  EXPECT_FALSE(second.start(o, reason));
  // The address is not set here, so the prefix also shows that the default is 127.0.0.1. The size
  // check then requires some text after the colon and space.
  EXPECT_EQ(reason.rfind(host_ + ": ", 0), 0u) << reason;
  EXPECT_GT(reason.size(), host_.size() + 2);
}

TEST(ListenAddress, TheFormsOfWebAndTheirRefusals) {
  struct Case {
    const char* text;
    const char* address;  // nullptr: refused
    int port;
  };
  // A port alone means loopback, and 0 is valid while 65536 exceeds 16 bits. IPv6 needs brackets
  // and IPv4 must not have them. Shortened addresses, leading zeros, zone names and host names
  // other than localhost are refused.
  const Case cases[] = {
      {"8080", "127.0.0.1", 8080},        {"0.0.0.0:8080", "0.0.0.0", 8080}, {"[::1]:8080", "::1", 8080},
      {"[::]:80", "::", 80},              {"localhost:9", "127.0.0.1", 9},   {"0", "127.0.0.1", 0},
      {"65536", nullptr, 0},              {"-1", nullptr, 0},                {"80a", nullptr, 0},
      {"", nullptr, 0},                   {"::1:8080", nullptr, 0},          {"[::1]8080", nullptr, 0},
      {"example.com:80", nullptr, 0},     {"1.2.3:80", nullptr, 0},          {"[127.0.0.1]:80", nullptr, 0},
      {"[fe80::1%eth0]:80", nullptr, 0}, {"127.1:80", nullptr, 0},         {"010.0.0.1:80", nullptr, 0},
  };
  for (const auto& c : cases) {
    std::string error;
    auto l = parseListenAddress(c.text, error);
    // A refusal has to give a reason as well as no address.
    if (!c.address) {
      EXPECT_FALSE(l) << c.text;
      EXPECT_FALSE(error.empty()) << c.text;
      continue;
    }
    ASSERT_TRUE(l) << c.text << ": " << error;
    EXPECT_EQ(l->address, c.address) << c.text;
    EXPECT_EQ(l->port, c.port) << c.text;
  }
}

TEST(ListenAddress, HostAndOriginMustNameTheBenchAsListenedOn) {
  ListenAddress any{"0.0.0.0", 8080};
  auto hosts = allowedHosts(any, {"192.168.1.5", "fd00::5"});
  EXPECT_TRUE(hostAllowed("192.168.1.5:8080", hosts, 8080));
  EXPECT_TRUE(hostAllowed("[fd00::5]:8080", hosts, 8080));
  EXPECT_FALSE(hostAllowed("192.168.1.6:8080", hosts, 8080));
  EXPECT_FALSE(hostAllowed("192.168.1.5", hosts, 8080));
  EXPECT_FALSE(hostAllowed("rebound.example:8080", hosts, 8080)) << "a name that resolves here by DNS rebinding";
  EXPECT_FALSE(hostAllowed("192.168.1.5:8080:8080", hosts, 8080));
  ListenAddress one{"192.168.1.5", 80};
  auto only = allowedHosts(one, {});
  // Port 80 is the default of HTTP and may be left out, unlike 8080 above. A colon with no number
  // after it is still refused.
  EXPECT_TRUE(hostAllowed("192.168.1.5", only, 80));
  EXPECT_FALSE(hostAllowed("192.168.1.5:", only, 80));
  EXPECT_TRUE(originAllowed("http://192.168.1.5:8080", "192.168.1.5:8080"));
  // The allowed origin is a prefix of this one, so a comparison of the beginning would accept it.
  // Browsers send "null" for a page without an origin of its own, and it is refused like an empty
  // one.
  EXPECT_FALSE(originAllowed("http://192.168.1.5:8080.evil.example", "192.168.1.5:8080"));
  EXPECT_FALSE(originAllowed("null", "192.168.1.5:8080"));
  EXPECT_FALSE(originAllowed("", "192.168.1.5:8080"));
}

}  // namespace
}  // namespace kw::web
