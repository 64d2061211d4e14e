#pragma once
// The PLC program of a test: a second Modbus client on the same server,
// which raises and watches the flags and fills and reads the texts the
// way a PLC would, with its own packing of two ASCII characters a register.
#include <modbus/modbus.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kw::testing {

class PlcSide {
 public:
  explicit PlcSide(int port) : ctx_(modbus_new_tcp("127.0.0.1", port)) {
    if (!ctx_) throw std::runtime_error("no libmodbus context");
    modbus_set_response_timeout(ctx_, 2, 0);
    reconnect();
  }
  // After the server dropped every connection.
  void reconnect() {
    modbus_close(ctx_);
    if (modbus_connect(ctx_) != 0) throw std::runtime_error(std::string("PLC side: ") + modbus_strerror(errno));
  }
  ~PlcSide() {
    modbus_close(ctx_);
    modbus_free(ctx_);
  }
  PlcSide(const PlcSide&) = delete;
  PlcSide& operator=(const PlcSide&) = delete;

  void setCoil(int address, bool on) { check(modbus_write_bit(ctx_, address, on ? 1 : 0)); }
  bool coil(int address) {
    std::uint8_t bit = 0;
    check(modbus_read_bits(ctx_, address, 1, &bit));
    return bit != 0;
  }
  void setRegister(int address, std::uint16_t value) { check(modbus_write_register(ctx_, address, value)); }
  std::uint16_t reg(int address) {
    std::uint16_t v = 0;
    check(modbus_read_registers(ctx_, address, 1, &v));
    return v;
  }
  std::vector<std::uint16_t> regs(int address, int count) {
    std::vector<std::uint16_t> v(static_cast<std::size_t>(count));
    check(modbus_read_registers(ctx_, address, count, v.data()));
    return v;
  }
  void setText(int address, int count, const std::string& ascii) {
    std::vector<std::uint16_t> v(static_cast<std::size_t>(count), 0);
    for (std::size_t i = 0; i < ascii.size() && i < v.size() * 2; ++i)
      v[i / 2] |= static_cast<std::uint16_t>(static_cast<unsigned char>(ascii[i]) << (i % 2 ? 0 : 8));
    check(modbus_write_registers(ctx_, address, count, v.data()));
  }
  std::string text(int address, int count) {
    std::string s;
    for (std::uint16_t r : regs(address, count))
      for (int shift : {8, 0}) {
        char c = static_cast<char>((r >> shift) & 0xFF);
        if (c == 0) return s;
        s.push_back(c);
      }
    return s;
  }

 private:
  static void check(int rc) {
    if (rc < 0) throw std::runtime_error(std::string("PLC side: ") + modbus_strerror(errno));
  }
  modbus_t* ctx_;
};

}  // namespace kw::testing
