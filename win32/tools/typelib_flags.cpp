// Sets type flags on one type description of a compiled type library (the
// MSFT format that widl writes). widl accepts no [nonextensible] on a
// dispinterface; this gives the control's event interface that flag after
// the library has been compiled. A build tool for the build machine.
//
// Usage: typelib_flags <file.tlb> <GUID> <flags as hexadecimal, ORed in>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::int32_t readInt(const std::vector<unsigned char>& data, std::size_t at) {
  if (at + 4 > data.size()) throw std::runtime_error("offset beyond the file");
  return static_cast<std::int32_t>(data[at] | data[at + 1] << 8 | data[at + 2] << 16 |
                                   static_cast<std::uint32_t>(data[at + 3]) << 24);
}

void writeInt(std::vector<unsigned char>& data, std::size_t at, std::int32_t value) {
  auto v = static_cast<std::uint32_t>(value);
  for (int i = 0; i < 4; ++i) data[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(v >> (8 * i));
}

// A GUID in its registry form, as the 16 bytes it is stored as.
bool parseGuid(const std::string& text, unsigned char out[16]) {
  std::string hex;
  for (char c : text)
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += c;
  if (hex.size() != 32) return false;
  auto byteAt = [&](std::size_t i) { return static_cast<unsigned char>(std::stoul(hex.substr(i * 2, 2), nullptr, 16)); };
  // Data1 (4 bytes), Data2, Data3 (2 bytes each) are little-endian; Data4 as written.
  const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (int i = 0; i < 16; ++i) out[i] = byteAt(static_cast<std::size_t>(order[i]));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s file.tlb GUID hexflags\n", argv[0]);
    return 2;
  }
  unsigned char guid[16];
  if (!parseGuid(argv[2], guid)) {
    std::fprintf(stderr, "typelib_flags: not a GUID: %s\n", argv[2]);
    return 2;
  }
  auto flags = static_cast<std::int32_t>(std::strtoul(argv[3], nullptr, 16));
  try {
    std::ifstream in(argv[1], std::ios::binary);
    std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (data.size() < 0x54 || std::memcmp(data.data(), "MSFT", 4) != 0) {
      std::fprintf(stderr, "typelib_flags: %s is no MSFT type library\n", argv[1]);
      return 1;
    }
    // Header: type count at 0x20, flags at 0x14 (0x100: a help DLL name follows the header).
    std::int32_t count = readInt(data, 0x20);
    std::size_t offsets = 0x54 + ((readInt(data, 0x14) & 0x100) ? 4 : 0);
    // The segment directory follows the offsets: 16 bytes per segment, the
    // type descriptions first, the GUID table sixth.
    std::size_t segments = offsets + static_cast<std::size_t>(count) * 4;
    std::size_t typeTable = static_cast<std::size_t>(readInt(data, segments));
    std::size_t guidTable = static_cast<std::size_t>(readInt(data, segments + 5 * 16));
    for (std::int32_t i = 0; i < count; ++i) {
      std::size_t entry = typeTable + static_cast<std::size_t>(readInt(data, offsets + static_cast<std::size_t>(i) * 4));
      std::int32_t guidAt = readInt(data, entry + 0x2C);
      if (guidAt < 0) continue;
      std::size_t at = guidTable + static_cast<std::size_t>(guidAt);
      if (at + 16 > data.size() || std::memcmp(&data[at], guid, 16) != 0) continue;
      writeInt(data, entry + 0x30, readInt(data, entry + 0x30) | flags);
      std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
      out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
      return out ? 0 : 1;
    }
    std::fprintf(stderr, "typelib_flags: no type with GUID %s in %s\n", argv[2], argv[1]);
    return 1;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "typelib_flags: %s: %s\n", argv[1], e.what());
    return 1;
  }
}
