/*
 * Reads and writes a PLC's variables over one Modbus TCP link, opened by the first request that
 * needs it. A read or write looks its name up in the map, then request() connects if need be,
 * makes the call and sorts the outcome. An answer, even a Modbus exception, keeps the link; any
 * other failure drops it and starts the backoff. Failures reach the caller as PlcFailure, and what
 * is recorded on the way is what status() shows.
 */
#include "modbus/modbus_plc.h"

#include <modbus/modbus.h>

#include <algorithm>
#include <cerrno>

#include "modbus/register_text.h"
#include "outside/com_error.h"
#include "system/system.h"

namespace kw::modbus {

// A change of the system's time does not move this clock. Its origin means nothing, only
// differences count.
std::int64_t steadyMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {

double elapsedMs(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - since).count();
}

void setTimeout(modbus_t* ctx, int ms) {
  // libmodbus takes whole seconds and the rest in microseconds: 1500 ms becomes 1 and 500000.
  modbus_set_response_timeout(ctx, static_cast<std::uint32_t>(ms / 1000), static_cast<std::uint32_t>(ms % 1000) * 1000);
}

std::string span(const Entry& e) {
  std::string s = areaName(e.area) + " " + std::to_string(e.address);
  // The last address is included: address 100 with a count of 4 gives "100-103".
  if (e.count > 1) s += "-" + std::to_string(e.address + e.count - 1);
  return s;
}

constexpr std::size_t kPassLimit = 256;
constexpr std::size_t kUnmappedLimit = 16;

// Rounded up, so that a wait of 1 ms reads "1 s" and not "0 s".
std::string seconds(std::int64_t ms) { return std::to_string((ms + 999) / 1000) + " s"; }

}  // namespace

struct ModbusPlc::Connection {
  modbus_t* ctx = nullptr;
  bool open = false;
  bool answered = false;  // a request on it has had its answer
  // The context is freed even when connecting failed, but closed only if it was opened.
  ~Connection() {
    if (!ctx) return;
    if (open) modbus_close(ctx);
    modbus_free(ctx);
  }
};

ModbusPlc::ModbusPlc(Endpoint endpoint, Map map, Clock clock)
    : endpoint_(std::move(endpoint)), map_(std::move(map)), clock_(std::move(clock)) {}

ModbusPlc::~ModbusPlc() = default;

// Does not return: callers rely on the throw to end their own work.
void ModbusPlc::fail(const std::string& reason) {
  lastError_ = reason;
  throw PlcFailure(reason);
}

void ModbusPlc::linkFailed(const std::string& reason) {
  // Dropped first, so that the next request has to go through connect() and its waiting time.
  connection_.reset();
  backoff_.failed(clock_());
  // Kept apart from lastError_, which a refused text or a Modbus exception overwrites; the message
  // during a wait still names why the link failed.
  linkError_ = reason;
  fail(reason);
}

const Entry& ModbusPlc::entry(const String& name) {
  const Entry* e = map_.find(name);
  if (e) return *e;
  // Not the link's failure: the panel names the variable instead.
  if (unmapped_.size() < kUnmappedLimit && std::find(unmapped_.begin(), unmapped_.end(), name) == unmapped_.end())
    unmapped_.push_back(name);
  throw PlcFailure("no such variable in the map");
}

// Returns the milliseconds left for the request that follows. With a time-out of 1000 and 300
// spent connecting that is 700; on an open link it is the full time-out. The result is at least 1,
// as libmodbus refuses a response time-out of zero.
int ModbusPlc::connect() {
  if (connection_) return endpoint_.timeoutMs;
  const std::string address = endpoint_.host + ":" + std::to_string(endpoint_.port);
  // Thrown without linkFailed(), so that asking during the wait does not lengthen it.
  if (std::int64_t wait = backoff_.waitMs(clock_()); wait > 0)
    throw PlcFailure("no connection to " + address + " (" + linkError_ + "); next attempt in " + seconds(wait));

  auto started = std::chrono::steady_clock::now();
  auto c = std::make_unique<Connection>();
  c->ctx = modbus_new_tcp_pi(endpoint_.host.c_str(), std::to_string(endpoint_.port).c_str());
  if (!c->ctx) linkFailed("cannot set up a link to " + address + ": " + modbus_strerror(errno));
  modbus_set_slave(c->ctx, endpoint_.unit);
  setTimeout(c->ctx, endpoint_.timeoutMs);
  // The whole answer must come within the time-out, not each byte anew.
  modbus_set_byte_timeout(c->ctx, 0, 0);
  // Cleared, so that an older error is not taken for the reason of this connect.
  errno = 0;
  if (modbus_connect(c->ctx) == -1) {
    int err = errno;
    bool slow = err == 0 || err == ETIMEDOUT || err == EINPROGRESS || elapsedMs(started) >= endpoint_.timeoutMs;
    // Asked before the other reasons, because a host name that does not resolve also shows up only
    // as a failed connect.
    if (auto unknown = os::resolveFailure(endpoint_.host, endpoint_.port))
      linkFailed("cannot resolve " + endpoint_.host + ": " + *unknown);
    // A system may give a refused connect no reason (Windows' select does).
    if (err == 0 && os::connectionRefused(endpoint_.host, endpoint_.port, endpoint_.timeoutMs))
      linkFailed("cannot connect to " + address + ": Connection refused");
    linkFailed("cannot connect to " + address + ": " +
               (slow ? "no answer within " + std::to_string(endpoint_.timeoutMs) + " ms" : modbus_strerror(err)));
  }
  c->open = true;
  // Stored only once connected, so a non-null connection_ means an open link, which status()
  // relies on.
  connection_ = std::move(c);
  // A pass waits at most one time-out in all, connecting included.
  return std::max(1, endpoint_.timeoutMs - static_cast<int>(elapsedMs(started)));
}

void ModbusPlc::request(const Entry& e, const char* what, const std::function<int(Connection&)>& call) {
  int budget = connect();
  // Set for each request, as the context would otherwise keep the shortened budget of the one that
  // connected.
  setTimeout(connection_->ctx, budget);
  auto started = std::chrono::steady_clock::now();
  errno = 0;
  int rc = call(*connection_);
  double ms = elapsedMs(started);
  // Saved before the strings below are built, which may change errno.
  int err = errno;
  const std::string where = std::string(what) + " " + span(e);
  const bool fresh = !connection_->answered;
  if (rc >= 0) {
    connection_->answered = true;
    roundTripMs_ = ms;
    backoff_.succeeded();
    return;
  }
  // libmodbus reports an exception as its base number plus the exception code, so the subtraction
  // below gives the code back: an illegal data address becomes 2.
  if (err >= EMBXILFUN && err <= EMBXGTAR) {
    // The PLC answered: the link stands.
    connection_->answered = true;
    roundTripMs_ = ms;
    backoff_.succeeded();
    fail("Modbus exception " + std::to_string(err - MODBUS_ENOBASE) + " (" + modbus_strerror(err) + ") " + where);
  }
  // The elapsed time also catches a time-out that comes with another errno. The message names the
  // configured time-out, even if connecting used up part of it.
  if (err == ETIMEDOUT || ms >= budget) linkFailed("no answer within " + std::to_string(endpoint_.timeoutMs) + " ms " + where);
  // The system's text for these is "Unknown error" on Windows. A PLC that
  // closes before its first answer usually has no room for another client.
  if (err == ECONNRESET || err == EPIPE || err == ECONNABORTED)
    linkFailed(std::string(fresh ? "the PLC closed the connection at once (is its connection table full?) "
                                 : "the PLC closed the connection ") +
               where);
  linkFailed(std::string(modbus_strerror(err)) + " " + where);
}

Variant ModbusPlc::read(const String& name) {
  // Bounded, for a run that never asks for its passes.
  if (pass_.size() >= kPassLimit) pass_.erase(pass_.begin());
  // Entered before the lookup and the request, so a read that throws stays in the pass without a
  // value.
  pass_.push_back(ReadValue{name, std::nullopt});
  const Entry& e = entry(name);
  Variant value;
  if (e.area == Area::Coil) {
    std::uint8_t bit = 0;
    request(e, "reading", [&](Connection& c) { return modbus_read_bits(c.ctx, e.address, 1, &bit); });
    value = Variant::boolean(bit != 0);
  } else {
    // The call fills e.count registers, so the map must keep the count within kMaxTextRegisters.
    std::uint16_t regs[kMaxTextRegisters] = {};
    request(e, "reading", [&](Connection& c) { return modbus_read_registers(c.ctx, e.address, e.count, regs); });
    if (e.type == Type::Text) value = Variant::str(decodeText(regs, e.count));
    else if (e.type == Type::Bool) value = Variant::boolean(regs[0] != 0);
    else value = Variant::i2(static_cast<std::int16_t>(regs[0]));
  }
  // Reached only after an answer; a failed read leaves the last known value as it was.
  pass_.back().value = value;
  lastKnown_[name] = value;
  return value;
}

// The flag only decides which list a refused text goes to: the user's edits or the control's
// writes.
void ModbusPlc::writeEdit(const String& name, const Variant& value) {
  editing_ = true;
  try {
    write(name, value);
  } catch (...) {
    // Reset on failure too, or the control's next refused text would be listed as an edit.
    editing_ = false;
    throw;
  }
  editing_ = false;
}

void ModbusPlc::write(const String& name, const Variant& value) {
  const Entry& e = entry(name);
  if (e.type == Type::Text) {
    String text;
    std::vector<std::uint16_t> regs;
    try {
      text = value.toString();
    } catch (const ComError&) {
      fail("the value " + value.describe() + " is no text");
    }
    // A refused text is recorded and thrown before any request, so it neither opens the link nor
    // affects the backoff.
    if (auto reason = encodeText(text, e.count, regs)) {
      (editing_ ? refusedEdits_ : refusedTexts_)[name] = *reason;
      fail(*reason + ": nothing written to " + span(e));
    }
    request(e, "writing", [&](Connection& c) { return modbus_write_registers(c.ctx, e.address, e.count, regs.data()); });
    // The PLC holds the new text: neither refusal's cause stands any longer.
    refusedTexts_.erase(name);
    refusedEdits_.erase(name);
    // Decoded from the registers sent, so the value matches what a read would return, not the text
    // as passed in.
    lastKnown_[name] = Variant::str(decodeText(regs.data(), e.count));
    return;
  }
  std::int16_t number = 0;
  try {
    // A Boolean register holds 1 for true, as an INT handshake word does.
    if (e.type == Type::Bool && value.type() == Variant::Type::Bool) number = value.rawBool() ? 1 : 0;
    else number = value.toI2();
  } catch (const ComError&) {
    fail("the value " + value.describe() + " does not convert to a 16-bit integer");
  }
  if (e.area == Area::Coil)
    request(e, "writing", [&](Connection& c) { return modbus_write_bit(c.ctx, e.address, number != 0 ? 1 : 0); });
  else
    request(e, "writing",
            [&](Connection& c) { return modbus_write_register(c.ctx, e.address, static_cast<std::uint16_t>(number)); });
  // As a read would give it back.
  lastKnown_[name] = e.area == Area::Coil || e.type == Type::Bool ? Variant::boolean(number != 0) : Variant::i2(number);
}

void ModbusPlc::beginPass() {
  // A pass without reads leaves the previous one on show.
  if (pass_.empty()) return;
  lastPass_ = std::move(pass_);
  // A moved-from vector has no guaranteed content, so it is emptied explicitly.
  pass_.clear();
}

LinkStatus ModbusPlc::status() const {
  LinkStatus s;
  s.address = endpoint_.host + ":" + std::to_string(endpoint_.port);
  s.unit = endpoint_.unit;
  s.connected = connection_ != nullptr;
  s.lastError = lastError_;
  s.roundTripMs = roundTripMs_;
  s.retryInMs = connection_ ? 0 : backoff_.waitMs(clock_());
  s.lastPass = lastPass_;
  s.refusedTexts = refusedTexts_;
  s.refusedEdits = refusedEdits_;
  s.lastKnown = lastKnown_;
  s.unmapped = unmapped_;
  return s;
}

// Opens nothing itself; the next read or write makes the attempt.
void ModbusPlc::retryNow() { backoff_.tryNow(); }

}  // namespace kw::modbus
