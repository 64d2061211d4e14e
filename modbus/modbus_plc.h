#pragma once
// The PLC on a Modbus TCP server: every read and write of a mapped variable
// is one request made at once, nothing kept in between, so the control sees
// the PLC's present value. A failed connection is tried again after a
// back-off; until then calls fail at once, so that a pass is not held up.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "modbus/backoff.h"
#include "modbus/link_status.h"
#include "modbus/plc_map.h"
#include "sim/plc_store.h"

namespace kw::modbus {

struct Endpoint {
  std::string host;
  int port = 502;
  int unit = 1;
  int timeoutMs = 300;  // for connecting and for each request
};
inline constexpr int kDefaultPort = 502;
inline constexpr int kDefaultTimeoutMs = 300;
inline constexpr int kMaxTimeoutMs = 5000;

// Milliseconds on a clock that never goes back.
using Clock = std::function<std::int64_t()>;
std::int64_t steadyMs();

class ModbusPlc : public PlcStore {
 public:
  // The back-off runs on the clock given; the time-outs are real time.
  ModbusPlc(Endpoint endpoint, Map map, Clock clock = steadyMs);
  ~ModbusPlc() override;
  ModbusPlc(const ModbusPlc&) = delete;
  ModbusPlc& operator=(const ModbusPlc&) = delete;

  // int16 as a 16-bit integer, bool as the Boolean true or false, string as
  // text. PlcFailure for an unmapped name and for every failed request.
  Variant read(const String& name) override;
  // int16 and bool from anything that converts to a 16-bit integer (bool:
  // 0 off, else on); string from a text that fits, else nothing is written.
  void write(const String& name, const Variant& value) override;
  // The same for a write of the user's own (an edit, a key), whose refusal
  // is not the control's.
  void writeEdit(const String& name, const Variant& value);

  // The reads since the last call become the last pass of the status.
  void beginPass();
  LinkStatus status() const;
  // The next call connects at once, without waiting for the back-off.
  void retryNow();
  const Map& map() const { return map_; }

 private:
  struct Connection;
  const Entry& entry(const String& name);
  // Connects when needed; returns the time left of this call's time-out.
  int connect();
  // Runs one request; a failure closes the link unless the PLC answered
  // with an exception.
  void request(const Entry& e, const char* what, const std::function<int(Connection&)>& call);
  [[noreturn]] void fail(const std::string& reason);
  // Closes the link and starts the wait before the next attempt.
  [[noreturn]] void linkFailed(const std::string& reason);

  Endpoint endpoint_;
  Map map_;
  Clock clock_;
  Backoff backoff_;
  std::unique_ptr<Connection> connection_;
  std::string lastError_;  // of any call
  std::string linkError_;  // why the link was closed last
  std::optional<double> roundTripMs_;
  std::vector<ReadValue> pass_, lastPass_;
  std::map<String, std::string> refusedTexts_, refusedEdits_;
  std::map<String, Variant> lastKnown_;
  bool editing_ = false;
  std::vector<String> unmapped_;
};

}  // namespace kw::modbus
